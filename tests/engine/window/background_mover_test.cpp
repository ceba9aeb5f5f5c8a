#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <thread>
#include <vector>

#include "engine/window/background_mover.h"
#include "qt_wait.h"

namespace kuren {
namespace {

struct Report {
    int row;
    std::string path;
    bool moved;
    bool operator==(const Report&) const = default;
};

TEST(BackgroundMover, ReportsEveryMoveInOrderOnTheWindowThread) {
    CBackgroundMover mover;
    std::vector<Report> reports;
    std::vector<std::thread::id> moverThreads;
    int idles = 0;
    QObject::connect(&mover, &CBackgroundMover::moveFinished,
                     [&](int row, const QString& path, bool moved) {
                         reports.push_back({row, path.toStdString(), moved});
                     });
    QObject::connect(&mover, &CBackgroundMover::idle, [&] { ++idles; });
    auto move = [&moverThreads](const std::string& path) {
        moverThreads.push_back(std::this_thread::get_id());
        return path.ends_with(".ok");
    };
    mover.Enqueue(4, "/s/a.ok", move);
    mover.Enqueue(2, "/s/b.bad", move);
    mover.Enqueue(7, "/s/c.ok", move);
    EXPECT_EQ(mover.Pending(), 3);
    ASSERT_TRUE(test::WaitFor([&] { return mover.Pending() == 0; }));
    EXPECT_EQ(reports, (std::vector<Report>{
                           {4, "/s/a.ok", true}, {2, "/s/b.bad", false}, {7, "/s/c.ok", true}}));
    EXPECT_GE(idles, 1);
    ASSERT_EQ(moverThreads.size(), 3u);
    EXPECT_NE(moverThreads[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace kuren
