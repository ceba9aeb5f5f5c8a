/*
 * Tests for the round button at two levels. The free helpers are checked on their own:
 * RoundButtonGeometry::For, RimColour's blend by angle and RimPixels' two-pixel outline. The
 * CRoundButton widget is then shown inside a window and checked for its mask, for hover, which
 * only entering, leaving and enabling change, for the one-pixel icon shift while down, and for
 * clicks, which count only inside the oval.
 */
#include "mainwindow/round_button.h"

#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

namespace kuren {
namespace {

TEST(RoundButtonGeometryTest, WideIsAnOvalAndTallBecomesACircleOfTheWidth) {
    // A 90x36 button is wider than tall. The expectations fit radius = height / 2 - 1 = 17,
    // leftCapX = radius = 17 and rightCapX = width - 1 - radius = 72.
    RoundButtonGeometry wide = RoundButtonGeometry::For(90, 36);
    EXPECT_TRUE(wide.wide);
    EXPECT_EQ(wide.height, 36);
    EXPECT_EQ(wide.centreX, 45);
    EXPECT_EQ(wide.centreY, 18);
    EXPECT_EQ(wide.radius, 17);
    EXPECT_EQ(wide.leftCapX, 17);
    EXPECT_EQ(wide.rightCapX, 72);

    // A 40x44 button is taller than wide, so height is clamped to the width 40. The same formulas
    // give radius 19, leftCapX 19 and rightCapX 40 - 1 - 19 = 20.
    RoundButtonGeometry tall = RoundButtonGeometry::For(40, 44);
    EXPECT_FALSE(tall.wide);
    EXPECT_EQ(tall.height, 40);
    EXPECT_EQ(tall.radius, 19);
    EXPECT_EQ(tall.leftCapX, 19);
    EXPECT_EQ(tall.rightCapX, 20);
}

TEST(RoundButtonRimTest, FirstColourFullAtUpperLeftSecondOpposite) {
    QColor first(250, 250, 250);
    QColor second(10, 20, 30);
    // At angle -1.88 the weight of the first colour is 1. Half a turn later the weight is 0 and
    // only the second colour remains.
    EXPECT_EQ(RimColour(-1.88, first, second), first);
    EXPECT_EQ(RimColour(-1.88 + 3.14159265, first, second), QColor(10, 20, 30));
    QColor side = RimColour(-1.88 + 3.14159265 / 2, first, second);
    // At a quarter turn the weight is 0.5: (250+10)/2 = 130, (250+20)/2 = 135 and (250+30)/2 =
    // 140.
    EXPECT_EQ(side, QColor(130, 135, 140));  // truncated halfway
    // Channels are truncated, never rounded up.
    QColor mix = RimColour(-1.88 + 1.0, QColor(255, 255, 255), QColor(0, 0, 0));
    // The weight of the first colour is (1 + cos of the offset from -1.88) / 2. With an offset of
    // 1.0 that is about 0.770, and 255 * 0.770 = 196.4 truncates to 196.
    double w = (1 + std::cos(-1.0)) / 2;
    EXPECT_EQ(mix.red(), static_cast<int>(255 * w));
}

TEST(RoundButtonRimTest, TwoPixelRimAroundTheCapsWithStraightLinesBetween) {
    RoundButtonGeometry g = RoundButtonGeometry::For(90, 36);
    RimColours colours{Qt::white, Qt::lightGray, Qt::black, Qt::darkGray};
    std::vector<RimPixel> raised = RimPixels(g, false, colours);
    std::vector<RimPixel> sunken = RimPixels(g, true, colours);
    // Raised and sunken differ only in which colour each pixel gets, so both lists hold the same
    // number of pixels.
    ASSERT_EQ(raised.size(), sunken.size());
    // Returns an invalid QColor when no pixel sits at (x, y), so isValid() below doubles as a
    // membership test.
    auto at = [](const std::vector<RimPixel>& pixels, int x, int y) {
        for (const RimPixel& p : pixels) {
            if (p.x == x && p.y == y) {
                return p.colour;
            }
        }
        return QColor();
    };
    // Top lines: highlight over light when raised, dark shadow over shadow when sunken.
    EXPECT_EQ(at(raised, 40, 1), QColor(Qt::white));
    EXPECT_EQ(at(raised, 40, 2), QColor(Qt::lightGray));
    // The bottom line lies at y = centreY + radius = 35 and takes the dark colour when raised. The
    // sunken case swaps this, so white appears there instead.
    EXPECT_EQ(at(raised, 40, g.centreY + g.radius), QColor(Qt::black));
    EXPECT_EQ(at(sunken, 40, 1), QColor(Qt::black));
    EXPECT_EQ(at(sunken, 40, g.centreY + g.radius), QColor(Qt::white));
    // The lines run from the left cap up to the right cap.
    int onTopLine = 0;
    for (const RimPixel& p : raised) {
        onTopLine += p.y == 1 && p.x > g.leftCapX && p.x < g.rightCapX ? 1 : 0;
    }
    // Only the points strictly between the caps count: 72 - 17 - 1 = 54 pixels on row 1.
    EXPECT_EQ(onTopLine, g.rightCapX - g.leftCapX - 1);
    // The outermost points of the half circles.
    EXPECT_TRUE(at(raised, g.leftCapX - g.radius, g.centreY).isValid());
    EXPECT_TRUE(at(raised, g.rightCapX + g.radius, g.centreY).isValid());
    EXPECT_TRUE(at(raised, g.rightCapX + g.radius - 1, g.centreY).isValid());
}

class RoundButtonWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(200, 100);
        // Same 90x36 size as the geometry test, so the oval's centre is (45, 18).
        button.setGeometry(10, 10, 90, 36);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // Renders the button into an image, so two states can be compared pixel for pixel.
    QImage Shot() { return button.grab().toImage(); }

    QWidget window;
    CRoundButton button{&window};
};

TEST_F(RoundButtonWidgetTest, OvalShapeAndCircleForATallButton) {
    // The centre lies inside the oval mask. The corner pixel (1, 1) lies outside the rounded end.
    EXPECT_TRUE(button.mask().contains(QPoint(45, 18)));
    EXPECT_FALSE(button.mask().contains(QPoint(1, 1)));
    CRoundButton tall(&window);
    tall.setGeometry(0, 0, 40, 60);
    tall.show();
    // Setting 40x60 leaves the button at 40x40, the circle of the width that For gives for tall
    // sizes.
    EXPECT_EQ(tall.size(), QSize(40, 40));
}

TEST_F(RoundButtonWidgetTest, RimOnlyWhileHoveredOrPressedAndNeverWhenDisabled) {
    QImage flat = Shot();
    // Local, window and screen positions. The screen position is the local one offset by the
    // button's (10, 10) geometry.
    QEnterEvent enter(QPointF(45, 18), QPointF(45, 18), QPointF(55, 28));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.Hover());
    QImage raised = Shot();
    // A hovered button draws its rim, so its image differs from the idle one.
    EXPECT_NE(flat, raised);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.Hover());
    // Leaving removes the rim completely, so the image matches the idle one exactly.
    EXPECT_EQ(Shot(), flat);

    QApplication::sendEvent(&button, &enter);
    // Disabling clears the hover set by the enter just before, and a later enter does not set it
    // again.
    button.setEnabled(false);
    EXPECT_FALSE(button.Hover());
    QApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.Hover());
}

TEST_F(RoundButtonWidgetTest, PressingShiftsTheIconAndClickReachesTheOwner) {
    QPoint rest = button.IconOrigin();
    // At rest the icon origin is the horizontal centre minus 15, at y 0.
    EXPECT_EQ(rest, QPoint(45 - 15, 0));
    button.setDown(true);
    // While down the icon moves one pixel right and one pixel down, then returns to rest.
    EXPECT_EQ(button.IconOrigin(), rest + QPoint(1, 1));
    button.setDown(false);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(45, 18));
    EXPECT_EQ(clicked.count(), 1);
    // Outside the oval the button is not hit.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace kuren
