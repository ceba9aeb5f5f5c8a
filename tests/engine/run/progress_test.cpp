#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/run/progress_figures.h"
#include "engine/run/status_lines.h"

namespace kuren {
namespace {

ProgressSnapshot Snap(int64_t e, int64_t r, int64_t rl, int64_t rr, double t) {
    ProgressSnapshot s;
    s.expectedTotal = e;
    s.received = r;
    s.responseLength = rl;
    s.responseReceived = rr;
    s.elapsed = t;
    return s;
}

struct FigureCase {
    const char* name;
    ProgressSnapshot progress;
    const char* received;
    const char* total;
    const char* percent;
    const char* time;
    int bar;
    bool busy = false;
};

TEST(ProgressFigures, TableOfRefreshes) {
    const FigureCase cases[] = {
        // No Content-Length: a busy bar, plain bytes, unknown total.
        {"no length", Snap(-1, 123456, -1, 123456, 3.0), "123456", "不明", "不明", "不明", 10000,
         true},
        // Half of 3000K after 10 s: 150K/s, 20 s estimated, 11 s left.
        {"half way", Snap(3000000, 1500000, 3000000, 1500000, 10.0), "1500.00K (150.00K/秒)",
         "3000.00Kﾊﾞｲﾄ", "50%", "0:00:11", 5000},
        // Resumed from 6000 of 10000: under 1 % of the remaining 4000 bytes shows only this
        // response's kilobytes and no time.
        {"resume start", Snap(10000, 6030, 4000, 30, 0.5), "0.03K", "10.00Kﾊﾞｲﾄ", "60%", "", 6030},
        {"resume on", Snap(10000, 6040, 4000, 40, 1.0), "6.04K (0.04K/秒)", "10.00Kﾊﾞｲﾄ", "60%",
         "0:01:40", 6040},
        // First chunk with no time elapsed yet: speed 0, not a division by zero.
        {"no time yet", Snap(1000, 500, 1000, 500, 0.0), "0.50K (0.00K/秒)", "1.00Kﾊﾞｲﾄ", "50%",
         "0:00:01", 5000},
        // Hours; and a file over 4 GiB.
        {"long", Snap(5000000000LL, 50000000, 5000000000LL, 50000000, 36.0),
         "50000.00K (1388.89K/秒)", "5000000.00Kﾊﾞｲﾄ", "1%", "0:59:25", 100},
        // More bytes than announced: the bar stays full.
        {"overrun", Snap(1000, 1500, 1000, 1500, 1.0), "1.50K (1.50K/秒)", "1.00Kﾊﾞｲﾄ", "150%",
         "0:00:00", 10000},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFigures f;
        ComputeFigures(f, c.progress);
        EXPECT_EQ(f.receivedText, c.received);
        EXPECT_EQ(f.totalText, c.total);
        EXPECT_EQ(f.percentText, c.percent);
        EXPECT_EQ(f.timeText, c.time);
        EXPECT_EQ(static_cast<int>(f.barPosition), c.bar);
        EXPECT_EQ(f.busyBar, c.busy);
        EXPECT_EQ(f.bytesLine, std::string(c.received) + " / " + c.total);
    }
}

// A new URL shows nothing of the file before it; its status line comes next and replaces the
// old one.
TEST(ProgressFigures, ResetClearsEveryFigureButTheStatusLine) {
    for (const ProgressSnapshot& before :
         {Snap(2000, 1000, 2000, 1000, 1.0), Snap(-1, 777, -1, 777, 1.0)}) {
        PanelFigures f;
        f.statusLine = "受信)a.zip";
        ComputeFigures(f, before);
        ResetFigures(f);
        EXPECT_EQ(f.statusLine, "受信)a.zip");
        EXPECT_EQ(f.bytesLine, "");
        EXPECT_EQ(f.receivedText, "");
        EXPECT_EQ(f.totalText, "");
        EXPECT_EQ(f.percentText, "");
        EXPECT_EQ(f.timeText, "");
        EXPECT_EQ(f.barPosition, 0);
        EXPECT_FALSE(f.busyBar);
    }
}

TEST(StatusLineQueue, LinesComeOutInOrderAcrossThreads) {
    CStatusLineQueue queue;
    EXPECT_FALSE(queue.TakeNext());
    constexpr int kLines = 500;
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) {
            queue.Append("line " + std::to_string(i));
        }
    });
    std::vector<std::string> seen;
    // A lost line must fail the test, not hang it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (static_cast<int>(seen.size()) < kLines && std::chrono::steady_clock::now() < deadline) {
        if (auto line = queue.TakeNext()) {
            seen.push_back(*line);
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    ASSERT_EQ(static_cast<int>(seen.size()), kLines);
    for (int i = 0; i < kLines; ++i) {
        ASSERT_EQ(seen[static_cast<size_t>(i)], "line " + std::to_string(i));
    }
    EXPECT_FALSE(queue.TakeNext());
}

TEST(StatusLineQueue, LineBreakInsideTextStaysOneLine) {
    CStatusLineQueue queue;
    queue.Append("受信)a\nb");
    queue.Append("");
    EXPECT_EQ(queue.TakeNext(), "受信)a b");
    EXPECT_EQ(queue.TakeNext(), "");
    EXPECT_FALSE(queue.TakeNext());
}

}  // namespace
}  // namespace kuren
