/*
 * Runs CRangeProbe against test servers whose answers come from a RangeGallery. A gallery has
 * first..last existing numbers and switches for soft 404 pages, a 403, a refused HEAD and an
 * ignored range. The fixture's Probe starts a fresh server, runs one probe, checks that the
 * probe's request count matches what the server received, and keeps those requests for inspection.
 * The tests cover every end: Found, StartMissing, AllAlike, Stopped and Cancelled. They also check
 * following redirects, a proxy with a kept connection, certificate checks on HTTPS, cancelling,
 * and the pattern's URL and wait helpers.
 */
#include "engine/run/range_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "engine/transfer_outcome.h"
#include "support/test_range_gallery.h"
#include "support/test_server.h"

namespace kuren {
namespace {

using test::LoopbackAddress;
using test::RangeGallery;
using test::Reply;
using test::TestServer;

// 2·floor(log2 n) + 2 for the search above the start, and one request each for the number
// that cannot exist and for the number below the start.
int Bound(int64_t n) {
    // For example, n = 97 gives floor(log2 97) = 6, so the bound is 2·6 + 2 + 2 = 16.
    return 2 * static_cast<int>(std::floor(std::log2(static_cast<double>(n)))) + 2 + 2;
}

class RangeProbeTest : public ::testing::Test {
  protected:
    RangeProbeTest() {
        settings.timeoutSeconds = 5;
        options.waitMilliseconds = 0;  // tests may; the program never goes under 0.2 s
    }

    // The gallery's prefix path is turned into a full URL on the given server, keeping the
    // gallery's digit count and suffix.
    static RangeProbePattern PatternOn(const TestServer& on, const RangeGallery& gallery,
                                       int64_t start) {
        return RangeProbePattern{on.Url(gallery.prefix), gallery.digits, gallery.suffix, start};
    }

    // Probes the gallery on a server of its own; every request the probe counted must have
    // reached the server, and no other.
    RangeProbeResult Probe(const RangeGallery& gallery, int64_t start) {
        // A new server for each call makes its request count belong to this single probe.
        TestServer on;
        on.SetFallback(gallery.AsHandler());
        CRangeProbe probe(settings, options);
        RangeProbeResult result = probe.Run(PatternOn(on, gallery, start));
        EXPECT_EQ(on.RequestCount(), static_cast<size_t>(result.requests));
        // The requests are copied before the server is destroyed at the end of the scope.
        requests = on.Requests();
        return result;
    }

    // When last is below first, no number exists; Numbers(1, 0) is used that way below.
    static RangeGallery Numbers(int64_t first, int64_t last) {
        RangeGallery gallery;
        gallery.first = first;
        gallery.last = last;
        return gallery;
    }

    CAppSettings settings;
    RangeProbeOptions options;
    std::vector<test::ReceivedRequest> requests;  // of the last Probe
};

TEST_F(RangeProbeTest, FindsKnownRangesWithinTheBound) {
    struct Case {
        const char* name;
        int64_t first, last, start;
    } cases[] = {
        {"contiguous 1-97", 1, 97, 1},
        {"past the guess of 120", 1, 140, 1},
        {"a single number", 7, 7, 7},
        {"from zero", 0, 12, 0},
        {"the start is not the first", 1, 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeProbeResult result = Probe(Numbers(c.first, c.last), c.start);
        EXPECT_EQ(result.end, RangeProbeEnd::Found);
        EXPECT_EQ(result.first, c.first);
        EXPECT_EQ(result.last, c.last);
        // The bound covers the search from the start upward, so it is checked only when the start
        // is the first number.
        if (c.start == c.first) {
            EXPECT_LE(result.requests, Bound(c.last - c.first + 1));
        }
    }
}

TEST_F(RangeProbeTest, HeadRequestsCarryTheListsRefererAndTheUserAgent) {
    // User agent 1 selects the MSIE 6.0 string checked below.
    settings.userAgentId = 1;
    const RangeProbeResult result = Probe(Numbers(1, 3), 1);
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    ASSERT_FALSE(requests.empty());
    for (const test::ReceivedRequest& request : requests) {
        SCOPED_TRACE(request.raw);
        EXPECT_EQ(request.method, "HEAD");
        EXPECT_EQ(request.Header("User-Agent"),
                  "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
        // The Referer a generated URL gets in the list: its folder.
        EXPECT_EQ(request.Header("Referer").substr(0, 7), "http://");
        EXPECT_EQ(request.Header("Referer").back(), '/');
    }
    // With the gallery's "/p" prefix and ".jpg" suffix, the impossible number 99999 is requested
    // before the start.
    EXPECT_EQ(requests.front().path, "/p99999.jpg");  // the number that cannot exist comes first
}

TEST_F(RangeProbeTest, NothingFoundSaysWhy) {
    RangeGallery soft = Numbers(1, 0);
    // The soft-404 gallery answers the impossible number and the start alike, so the probe gives
    // up as AllAlike after those 2 requests.
    soft.softNotFound = true;  // every number, even one that cannot exist, gets the same page
    RangeGallery forbidden = Numbers(1, 97);
    // The 403 at 16 makes 6 requests: the impossible number, then 1, 2, 4, 8 and 16 as the search
    // doubles upward.
    forbidden.forbidden = 16;
    struct Case {
        const char* name;
        RangeGallery gallery;
        RangeProbeEnd end;
        int requests;
    } cases[] = {
        {"none existing", Numbers(1, 0), RangeProbeEnd::StartMissing, 2},
        {"the start missing", Numbers(5, 20), RangeProbeEnd::StartMissing, 2},
        {"a soft 404 server", soft, RangeProbeEnd::AllAlike, 2},
        {"a 403 in the middle", forbidden, RangeProbeEnd::Stopped, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeProbeResult result = Probe(c.gallery, 1);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.requests, c.requests);
        if (c.end == RangeProbeEnd::Stopped) {
            EXPECT_EQ(result.stoppedAt, 16);
            EXPECT_EQ(StatusText(result.stop), "ｴﾗｰ(403)");
        }
    }
}

// A soft 404 page differs from the pictures in type and length: what looks like it is missing.
TEST_F(RangeProbeTest, ASoft404PageCountsAsMissingWhereThePicturesDiffer) {
    // The soft 404 page is still served, but it differs from the pictures, so the search finds 1
    // to 30.
    RangeGallery gallery = Numbers(1, 30);
    gallery.softNotFound = true;
    const RangeProbeResult result = Probe(gallery, 1);
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    EXPECT_EQ(result.first, 1);
    EXPECT_EQ(result.last, 30);
}

TEST_F(RangeProbeTest, ARefusedHeadIsAskedOnceMoreAsAGetOfTheFirstByte) {
    RangeGallery gallery = Numbers(1, 97);
    gallery.headRefused = true;
    // After the first HEAD is refused, every later request is a GET of byte 0 only. The bound
    // therefore grows by one for that refused HEAD.
    const RangeProbeResult result = Probe(gallery, 1);
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    EXPECT_EQ(result.last, 97);
    EXPECT_LE(result.requests, Bound(97) + 1);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "HEAD");
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].Header("Range"), "bytes=0-0");
    }
}

// The server ignores the range and starts a 10 MB body that never ends: the probe must not wait
// for it (it would run into the time-out).
TEST_F(RangeProbeTest, AWholeAnswerToTheGetIsNotRead) {
    // With a 3-second time-out, reading the whole 10 MB body would end the probe in a time-out
    // instead of Found.
    settings.timeoutSeconds = 3;
    RangeGallery gallery = Numbers(1, 5);
    gallery.headRefused = true;
    gallery.rangeIgnored = true;
    const RangeProbeResult result = Probe(gallery, 1);
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    EXPECT_EQ(result.last, 5);
}

TEST_F(RangeProbeTest, RedirectsAreFollowedAndCounted) {
    TestServer on;
    RangeGallery gallery = Numbers(1, 9);
    gallery.prefix = "/new/p";
    const auto pictures = gallery.AsHandler();
    const std::string newBase = on.Url("/new/");
    // A path under /old/ is redirected to the same name under /new/: "/old/p001.jpg" gets Location
    // newBase + "p001.jpg". Anything else goes to the gallery.
    on.SetFallback([pictures, newBase](const test::ReceivedRequest& request) {
        if (request.path.rfind("/old/", 0) == 0) {
            return Reply::Status(302, "", "Location: " + newBase + request.path.substr(5) + "\r\n");
        }
        return pictures(request);
    });
    CRangeProbe probe(settings, options);
    const RangeProbeResult result = probe.Run(RangeProbePattern{on.Url("/old/p"), 3, ".jpg", 1});
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    EXPECT_EQ(result.last, 9);
    EXPECT_EQ(on.RequestCount(), static_cast<size_t>(result.requests));
    // Each number costs the 302 plus the followed request, so the total is even.
    EXPECT_EQ(result.requests % 2, 0);  // every number took two

    // With redirects not followed, the first 302 stops the probe and is reported as
    // LocationSkipped.
    settings.envFlags |= EnvNoLocation;
    CRangeProbe notFollowing(settings, options);
    const RangeProbeResult skipped =
        notFollowing.Run(RangeProbePattern{on.Url("/old/p"), 3, ".jpg", 1});
    EXPECT_EQ(skipped.end, RangeProbeEnd::Stopped);
    EXPECT_EQ(skipped.stop.outcome, TransferOutcome::LocationSkipped);
}

TEST_F(RangeProbeTest, GoesThroughTheProxyAndKeepsItsConnection) {
    TestServer proxy(LoopbackAddress::Ipv6);
    proxy.KeepConnectionsOpen();
    proxy.SetFallback(Numbers(1, 20).AsHandler());
    settings.envFlags |= EnvUseProxy;
    // Here the proxy name is the bare literal, without brackets.
    settings.proxyName = "::1";
    settings.proxyPort = proxy.port();
    CRangeProbe probe(settings, options);
    const RangeProbeResult result =
        probe.Run(RangeProbePattern{"http://files.example/p", 3, ".jpg", 1});
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    EXPECT_EQ(result.last, 20);
    // Request 0 is the impossible number, so request 1 is the start, sent in absolute form to the
    // proxy.
    EXPECT_EQ(proxy.Request(1).target, "http://files.example/p001.jpg");
    // Every probe request went over one kept proxy connection.
    EXPECT_EQ(proxy.ConnectionCount(), 1u);
}

TEST_F(RangeProbeTest, HttpsIsVerifiedAsForADownload) {
    TestServer secure(test::TestCertificate::Good);
    secure.SetFallback(Numbers(1, 6).AsHandler());
    const RangeProbePattern pattern{secure.Url("/p"), 3, ".jpg", 1};
    // Without the test CA, the Good certificate fails verification and the probe stops with
    // CertificateError.
    CRangeProbe untrusted(settings, options);
    const RangeProbeResult refused = untrusted.Run(pattern);
    EXPECT_EQ(refused.end, RangeProbeEnd::Stopped);
    EXPECT_EQ(refused.stop.outcome, TransferOutcome::CertificateError);

    settings.caFile = test::TestCaFile();
    CRangeProbe trusted(settings, options);
    const RangeProbeResult result = trusted.Run(pattern);
    EXPECT_EQ(result.end, RangeProbeEnd::Found);
    EXPECT_EQ(result.last, 6);
}

TEST_F(RangeProbeTest, ACancelEndsTheWaitAndAnUnansweredRequest) {
    TestServer on;
    on.SetFallback(Numbers(1, 97).AsHandler());
    // A one-minute wait between requests means the result below can only come back quickly through
    // the cancel.
    options.waitMilliseconds = 60'000;
    CRangeProbe waiting(settings, options);
    auto ended = std::async(std::launch::async, [&] {
        return waiting.Run(RangeProbePattern{on.Url("/p"), 3, ".jpg", 1});
    });
    // The cancel is sent after the first request, during the wait, so exactly one request is
    // counted.
    ASSERT_TRUE(on.WaitForRequests(1));
    waiting.Cancel();
    RangeProbeResult result = ended.get();
    EXPECT_EQ(result.end, RangeProbeEnd::Cancelled);
    EXPECT_EQ(result.requests, 1);

    TestServer silent;
    // This server takes requests but never answers, so the cancel has to break off a request in
    // flight.
    silent.SetFallback([](const test::ReceivedRequest&) { return Reply().Silence(); });
    options.waitMilliseconds = 0;
    CRangeProbe unanswered(settings, options);
    ended = std::async(std::launch::async, [&] {
        return unanswered.Run(RangeProbePattern{silent.Url("/p"), 3, ".jpg", 1});
    });
    ASSERT_TRUE(silent.WaitForRequests(1));
    unanswered.Cancel();
    result = ended.get();
    EXPECT_EQ(result.end, RangeProbeEnd::Cancelled);
}

TEST(RangeProbePatternTest, NumbersAreZeroFilledAndTheImpossibleOneIsLonger) {
    const RangeProbePattern pattern{"http://h/p", 3, ".jpg", 1};
    // Numbers are zero-filled to the digit count, and a number with more digits than that is
    // written in full rather than cut.
    EXPECT_EQ(pattern.UrlOf(7), "http://h/p007.jpg");
    EXPECT_EQ(pattern.UrlOf(1234), "http://h/p1234.jpg");
    EXPECT_EQ(ImpossibleNumber(pattern), 99999);  // 1001 is as far as the search goes
    EXPECT_EQ(ImpossibleNumber(RangeProbePattern{"http://h/p", 6, "", 5}), 9999999);
    CAppSettings settings;
    settings.waitSeconds = 0;
    // A wait of 0 seconds is raised to the minimum, while 2 seconds becomes 2000 ms.
    EXPECT_EQ(ProbeWaitMilliseconds(settings), kMinProbeWaitMilliseconds);
    settings.waitSeconds = 2;
    EXPECT_EQ(ProbeWaitMilliseconds(settings), 2000);
}

}  // namespace
}  // namespace kuren
