/*
 * Probes a server for the numbers of a numbered URL pattern that exist. Run resets the per-run
 * state and first asks for a number that cannot exist, to learn how the server answers a missing
 * page. It then hands itself to SearchRange as the INumberCheck. Each check runs Check, Ask,
 * AskUrl (which follows redirects), Send (which waits, retries a stale kept connection and drops
 * to GET after a HEAD refusal) and Exchange (which reads the head). Failures travel as
 * TransferError and become a Stop answer.
 */
#include "engine/run/range_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/http/connection.h"
#include "engine/http/http_exchange.h"
#include "engine/http/http_request.h"
#include "engine/http/route.h"
#include "engine/http/route_connection.h"
#include "engine/run/download_job.h"
#include "engine/transfer_error.h"
#include "engine/transfer_text.h"
#include "platform/ascii.h"
#include "urllist/url_list.h"
#include "urllist/url_parts.h"

namespace kuren {

namespace {

// All of a head, interim answers included, must come within this many time-outs.

int DecimalWidth(int64_t number) {
    // Counts decimal digits: 12345 gives 5, and zero or a negative number gives 1.
    int width = 1;
    for (; number >= 10; number /= 10) {
        ++width;
    }
    return width;
}

bool IsRedirect(const std::string& code) {
    return code.size() == 3 && code[0] == '3';
}

}  // namespace

int ProbeWaitMilliseconds(const CAppSettings& settings) {
    return std::max(DelayUnitMilliseconds(settings), kMinProbeWaitMilliseconds);
}

std::string RangeProbePattern::UrlOf(int64_t number) const {
    char text[32];
    // Digits are clamped to 1..20 so the padded number fits the buffer. A longer number prints in
    // full: with prefix "img", digits 3 and suffix ".jpg", 7 gives "img007.jpg" and 1234 gives
    // "img1234.jpg".
    const int length = std::snprintf(text, sizeof text, "%0*lld", std::clamp(digits, 1, 20),
                                     static_cast<long long>(number));
    return prefix + std::string(text, static_cast<size_t>(length)) + suffix;
}

int64_t ImpossibleNumber(const RangeProbePattern& pattern) {
    // All nines, one digit wider than both the pattern and start plus kMaxRangeSearchWidth, the
    // farthest number SearchRange can reach: with digits 3 and a four-digit sum, the result is
    // 99999.
    const int width = std::max(pattern.digits, DecimalWidth(std::max<int64_t>(pattern.start, 0) +
                                                            kMaxRangeSearchWidth)) +
                      1;
    int64_t number = 0;
    for (int i = 0; i < width; ++i) {
        number = number * 10 + 9;
    }
    return number;
}

CRangeProbe::CRangeProbe(const CAppSettings& settings, RangeProbeOptions options)
    : settings_(settings),
      options_(std::move(options)),
      connection_(std::make_unique<CConnection>(cancel_)) {}

CRangeProbe::~CRangeProbe() = default;

void CRangeProbe::Cancel() {
    cancel_ = true;
    // Taking the lock before notifying keeps the wake from falling between a waiter's check of the
    // flag and its sleep.
    std::lock_guard<std::mutex> lock(wakeLock_);
    wake_.notify_all();
}

RangeProbeResult CRangeProbe::Run(const RangeProbePattern& pattern, const ProbeProgress& progress) {
    // Every per-run field is reset here, so one probe can run several patterns in turn; a negative
    // start counts as 0.
    pattern_ = pattern;
    pattern_.start = std::max<int64_t>(pattern_.start, 0);
    progress_ = progress;
    requests_ = 0;
    headRefused_ = false;
    softAnswer_.reset();
    startAlike_ = false;

    RangeProbeResult result;
    const int64_t impossible = ImpossibleNumber(pattern_);
    // A Stop here ends the whole probe at the impossible number. Exists marks a soft 404 server,
    // and its answer becomes the sign of a missing page. Missing needs nothing kept.
    Answer answer = Ask(impossible);
    if (answer.kind == NumberAnswer::Stop) {
        result.stoppedAt = impossible;
    } else {
        if (answer.kind == NumberAnswer::Exists) {
            softAnswer_ = std::move(answer);
        }
        const RangeSearchResult search = SearchRange(pattern_.start, *this);
        switch (search.end) {
            case RangeSearchEnd::Found:
                result.end = RangeProbeEnd::Found;
                result.first = search.first;
                result.last = search.last;
                break;
            case RangeSearchEnd::StartMissing:
                // The start itself matched the soft answer, so the server gives every number the
                // same page.
                result.end = startAlike_ ? RangeProbeEnd::AllAlike : RangeProbeEnd::StartMissing;
                break;
            case RangeSearchEnd::Stopped:
                result.stoppedAt = search.stoppedAt;
                break;
        }
    }
    if (result.end == RangeProbeEnd::Stopped) {
        // Ask records every Stop answer, so the last one recorded is the one that ended the
        // search.
        result.stop = lastStop_.stop;
    }
    // A cancel during a wait arrives as a Cancelled stop. Once the flag is set, the end becomes
    // Cancelled even over Found.
    if (cancel_ || result.stop.outcome == TransferOutcome::Cancelled) {
        result.end = RangeProbeEnd::Cancelled;
    }
    connection_->Close();
    result.requests = requests_;
    return result;
}

NumberAnswer CRangeProbe::Check(int64_t number) {
    Answer answer = Ask(number);
    // The page a soft 404 server gives for anything counts as missing.
    if (answer.kind == NumberAnswer::Exists && softAnswer_ &&
        answer.contentType == softAnswer_->contentType && answer.length == softAnswer_->length) {
        // Set only by the start number, and it stays set for the rest of the run.
        startAlike_ = startAlike_ || number == pattern_.start;
        return NumberAnswer::Missing;
    }
    return answer.kind;
}

CRangeProbe::Answer CRangeProbe::Ask(int64_t number) {
    Answer answer = AskUrl(pattern_.UrlOf(number));
    if (answer.kind == NumberAnswer::Stop) {
        lastStop_ = answer;
    }
    return answer;
}

CRangeProbe::Answer CRangeProbe::AskUrl(std::string url) {
    Answer answer;
    std::string referer =
        options_.referer ? *options_.referer : CUrlList::ShortDisplay(url).referer;
    std::vector<std::string> trail;
    try {
        for (;;) {
            const CUrlParts parts = CUrlParts::Split(url);
            if (!parts.ok()) {
                throw TransferError(TransferOutcome::ConnectError);
            }
            const CRoute route = ChooseRoute(parts, settings_);
            // HEAD is used until the server refuses it once in this run; every later request is a
            // ranged GET.
            Send(parts, route, referer, !headRefused_);
            const std::string code = response_.statusCode;
            if (code == "200" || code == "206") {
                answer.kind = NumberAnswer::Exists;
                answer.contentType = response_.contentType;
                answer.length =
                    code == "206" ? response_.contentRangeTotal : response_.contentLength;
                return answer;
            }
            if (code == "404" || code == "410") {
                answer.kind = NumberAnswer::Missing;
                return answer;
            }
            if (!IsRedirect(code)) {
                // Any other code, such as 403, leaves the kind as Stop, with the code as the
                // detail.
                answer.stop = TransferStatus{TransferOutcome::HttpError, code};
                return answer;
            }
            const CUrlParts target = CUrlParts::Split(response_.location);
            if (settings_.Has(EnvNoLocation) || !target.ok()) {
                answer.stop = TransferStatus{TransferOutcome::LocationSkipped,
                                             QuoteServerText(response_.location)};
                return answer;
            }
            // A target equal to this URL or to any earlier hop is a loop, and a chain of
            // kMaximumRedirects hops also stops.
            const bool seen = target.url == parts.url ||
                              std::find(trail.begin(), trail.end(), target.url) != trail.end();
            if (seen || trail.size() >= kMaximumRedirects) {
                answer.stop = TransferStatus{TransferOutcome::TooManyRedirects, {}};
                return answer;
            }
            trail.push_back(parts.url);
            // As for a download: a hop from https to http takes no Referer along.
            if (parts.scheme == UrlScheme::Https &&
                !StartsWithNoCase(target.url, SchemePrefix(UrlScheme::Https))) {
                referer.clear();
            }
            url = target.url;
        }
    } catch (const TransferError& error) {
        // After an error the connection's state is unknown, so it is dropped.
        connection_->Close();
        answer.kind = NumberAnswer::Stop;
        answer.stop = TransferStatus{error.outcome(), error.detail()};
        if (error.outcome() == TransferOutcome::HttpError) {
            answer.stop.detail = response_.statusCode;
        }
    }
    return answer;
}

void CRangeProbe::Send(const CUrlParts& parts, const CRoute& route, std::string_view referer,
                       bool headRequest) {
    for (;;) {
        WaitBeforeRequest();
        // Counted once per request sent, so a HEAD refusal and its GET count as two, while the
        // retry on a stale connection below adds none.
        ++requests_;
        if (progress_) {
            progress_(requests_);
        }
        bool answered = false;
        for (int attempt = 0; !answered; ++attempt) {
            Open(route);
            const bool reused = connection_->reused();
            response_.Reset();
            // A GET asks for the first byte only: "Range: bytes=0-0".
            response_.rangeEnd = 1;
            const CRequestJob job{HostWithoutUserInfo(parts.host), route.requestTarget, referer};
            const std::string request =
                BuildRequest(headRequest ? RequestKind::Head : RequestKind::RangedGet, job,
                             response_, 0, settings_);
            answered = Exchange(request, headRequest);
            if (!answered) {
                // The server closed the kept connection while it was idle: once more, afresh.
                connection_->Close();
                // Only a reused connection gets a second attempt, and only one. A fresh connection
                // that fails, or a second failure, ends as PeerDropped.
                if (!reused || attempt > 0) {
                    throw TransferError(TransferOutcome::PeerDropped);
                }
            }
        }
        const std::string& code = response_.statusCode;
        // Only a HEAD answered with 405 or 501 loops back, once, to resend the same number by GET.
        if (!headRequest || (code != "405" && code != "501")) {
            return;
        }
        // HEAD is refused: this and every later number is asked by GET.
        headRefused_ = true;
        headRequest = false;
    }
}

bool CRangeProbe::Exchange(const std::string& request, bool headRequest) {
    const bool reused = connection_->reused();
    connection_->StartReceiveWait(settings_.timeoutSeconds);
    if (!connection_->SendAll(request)) {
        // A failed send on a reused connection returns false, so Send retries on a new connection;
        // on a fresh connection it is an error.
        if (reused) {
            return false;
        }
        throw TransferError(TransferOutcome::PeerDropped);
    }
    CFinalHeadReader reader(response_, settings_.timeoutSeconds);
    bool answered = false;
    for (;;) {
        const int received = connection_->WaitAndReceive();
        if (received <= 0) {
            // Before any byte arrives, a drop counts as a stale kept connection; after that, it is
            // an error even on a reused one.
            if (reused && !answered) {
                return false;
            }
            throw TransferError(TransferOutcome::PeerDropped);
        }
        answered = true;
        if (reader.Feed(connection_->receiveBuffer(), static_cast<size_t>(received))) {
            break;
        }
    }
    // Only a HEAD answer ends with its head; a GET's body is never read, so its connection
    // goes, also when the server ignored the range and sends the whole file.
    if (!headRequest || reader.leftoverCount() != 0 ||
        !KeepIdle(response_, settings_, *connection_)) {
        connection_->Close();
    }
    return true;
}

void CRangeProbe::Open(const CRoute& route) {
    OpenRoute(*connection_, route, settings_, response_);
}

void CRangeProbe::WaitBeforeRequest() {
    // No pause comes before a run's first request, and the wait ends early once Cancel sets the
    // flag.
    if (requests_ > 0 && options_.waitMilliseconds > 0) {
        std::unique_lock<std::mutex> lock(wakeLock_);
        wake_.wait_for(lock, std::chrono::milliseconds(options_.waitMilliseconds),
                       [this] { return cancel_.load(); });
    }
    // This is checked even when no wait ran, so a cancel stops the next request; AskUrl catches
    // the throw as a Stop.
    if (cancel_) {
        throw TransferError(TransferOutcome::Cancelled);
    }
}

}  // namespace kuren
