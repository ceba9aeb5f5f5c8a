/*
 * Runs all gtest tests under one offscreen QApplication, scaled by KUREN_TEST_SCALE when defined.
 */
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KUREN_TEST_SCALE
    qputenv("QT_SCALE_FACTOR", KUREN_TEST_SCALE);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
