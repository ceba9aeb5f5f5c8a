#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http/http_response.h"
#include "engine/run/range_search.h"
#include "engine/transfer_outcome.h"
#include "settings/app_settings.h"

namespace kuren {

class CConnection;
struct CRoute;
struct CUrlParts;

// However short the wait setting, a probe never asks a server faster than this.
inline constexpr int kMinProbeWaitMilliseconds = 200;
// The pause between a probe's requests in the program: the wait setting, at least 0.2 s.
int ProbeWaitMilliseconds(const CAppSettings& settings);

// The URLs a probe looks at: prefix, the number zero-filled to `digits`, suffix.
struct RangeProbePattern {
    std::string prefix;
    int digits = 1;
    std::string suffix;
    int64_t start = 0;  // the search goes out from here

    std::string UrlOf(int64_t number) const;
};

// A number whose URL cannot exist: more digits than the pattern and than any number the search
// may reach. A server that answers it as found answers anything (a "soft 404").
int64_t ImpossibleNumber(const RangeProbePattern& pattern);

enum class RangeProbeEnd {
    Found,         // first and last hold the range
    StartMissing,  // the start number does not exist
    AllAlike,      // the server answers every number alike, even one that cannot exist
    Stopped,       // an answer that is neither found nor missing; stop and stoppedAt say which
    Cancelled,
};

struct RangeProbeResult {
    RangeProbeEnd end = RangeProbeEnd::Stopped;
    int64_t first = 0;
    int64_t last = 0;
    int requests = 0;  // every request sent: redirects and HEAD refusals included
    int64_t stoppedAt = -1;
    TransferStatus stop;  // Stopped: what the answer was ("ｴﾗｰ(403)", "ﾀｲﾑｱｳﾄ", ...)
};

struct RangeProbeOptions {
    // Before every request but the first; the program passes ProbeWaitMilliseconds.
    int waitMilliseconds = kMinProbeWaitMilliseconds;
    // The Referer sent; none: the one the list gives the URL (its folder).
    std::optional<std::string> referer;
};

// Told of every request as it is sent, with the count so far (on the probing thread).
using ProbeProgress = std::function<void(int requests)>;

// Finds the range of a numbered pattern on its server: a HEAD for each number (a GET of its
// first byte, never read further, once the server refuses HEAD), 200 and 206 found, 404 and 410
// missing, redirects followed as a download follows them; anything else stops the probe. The
// proxy, the User-Agent, the time-out and the kept connections come from the settings.
class CRangeProbe final : private INumberCheck {
  public:
    CRangeProbe(const CAppSettings& settings, RangeProbeOptions options);
    ~CRangeProbe();
    CRangeProbe(const CRangeProbe&) = delete;
    CRangeProbe& operator=(const CRangeProbe&) = delete;

    // The whole probe, on the calling thread.
    RangeProbeResult Run(const RangeProbePattern& pattern, const ProbeProgress& progress = {});
    // From any thread: a running probe ends within a slice as Cancelled.
    void Cancel();

  private:
    // What a number's URL answered, after its redirects.
    struct Answer {
        NumberAnswer kind = NumberAnswer::Stop;
        TransferStatus stop;
        std::string contentType;
        int64_t length = -1;
    };

    NumberAnswer Check(int64_t number) override;
    Answer Ask(int64_t number);
    Answer AskUrl(std::string url);
    // Sends one request and reads the head of its answer into response_.
    void Send(const CUrlParts& parts, const CRoute& route, std::string_view referer,
              bool headRequest);
    // False when a kept connection turned out closed before it answered.
    bool Exchange(const std::string& request, bool headRequest);
    void Open(const CRoute& route);
    void WaitBeforeRequest();

    CAppSettings settings_;
    RangeProbeOptions options_;
    std::atomic<bool> cancel_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::unique_ptr<CConnection> connection_;
    HttpResponseInfo response_;

    // One run's state.
    RangeProbePattern pattern_;
    ProbeProgress progress_;
    int requests_ = 0;
    bool headRefused_ = false;
    std::optional<Answer> softAnswer_;  // how the server answered the impossible number
    bool startAlike_ = false;
    Answer lastStop_;
};

}  // namespace kuren
