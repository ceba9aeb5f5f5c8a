/*
 * Tests for CRangeProber against a local test server. The fixture passes two callbacks to Start:
 * one records each progress count and the other records the final result. Both callbacks also
 * clear a flag if they ever run off the application's main thread. The first test probes a gallery
 * that answers from 1 to 97 and checks the result, the request counts and the thread. The second
 * cancels a probe whose server never answers, checks that nothing queued reaches the callbacks,
 * and then runs the same prober again.
 */
#include "mainwindow/range_prober.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/test_range_gallery.h"
#include "support/test_server.h"

namespace kuren {
namespace {

class RangeProberTest : public ::testing::Test {
  protected:
    RangeProberTest() {
        settings.timeoutSeconds = 5;
        options.waitMilliseconds = 0;
    }

    void Start(CRangeProber& prober, const test::TestServer& on) {
        prober.Start(
            RangeProbePattern{on.Url("/p"), 3, ".jpg", 1},
            [this](int requests) {
                progress.push_back(requests);
                onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
            },
            [this](const RangeProbeResult& ended) {
                result = ended;
                onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
            });
    }

    CAppSettings settings;
    RangeProbeOptions options;
    std::vector<int> progress;
    std::optional<RangeProbeResult> result;
    bool onWindowThread = true;
};

TEST_F(RangeProberTest, ProbesOffTheWindowThreadAndReportsOnIt) {
    test::TestServer server;
    server.SetFallback(test::RangeGallery{}.AsHandler());  // 1 to 97
    CRangeProber prober(settings, options);
    Start(prober, server);
    // Checked straight after Start: an empty result shows the result is not delivered
    // synchronously from inside Start.
    EXPECT_FALSE(result.has_value());  // it comes through the event loop
    ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }, 20000));
    EXPECT_EQ(result->end, RangeProbeEnd::Found);
    EXPECT_EQ(result->first, 1);
    EXPECT_EQ(result->last, 97);
    // Every request the prober counted reached the server, and no other request did.
    EXPECT_EQ(server.RequestCount(), static_cast<size_t>(result->requests));
    ASSERT_EQ(progress.size(), static_cast<size_t>(result->requests));
    // One progress report per request, numbered from 1: for three requests, progress is {1, 2, 3}.
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i], static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(onWindowThread);
}

TEST_F(RangeProberTest, ACancelEndsTheProbeAndDropsWhatItHadPosted) {
    test::TestServer silent;
    silent.SetFallback([](const test::ReceivedRequest&) { return test::Reply().Silence(); });
    CRangeProber prober(settings, options);
    Start(prober, silent);
    // Waiting for the first request makes sure the probe is in flight before it is cancelled.
    ASSERT_TRUE(silent.WaitForRequests(1));
    prober.Cancel();
    // Anything posted before the cancel would be delivered here, so the two expectations below
    // show that the cancel discarded it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(progress.empty());
    EXPECT_FALSE(result.has_value());

    // The same prober starts afresh.
    test::TestServer server;
    server.SetFallback(test::RangeGallery{}.AsHandler());
    // The old server is gone and a new one answers, so a result here can only come from the fresh
    // probe.
    Start(prober, server);
    ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }, 20000));
    EXPECT_EQ(result->last, 97);
}

}  // namespace
}  // namespace kuren
