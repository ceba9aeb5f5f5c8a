#include "engine/http/http_exchange.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "engine/http/chunked_decoder.h"
#include "engine/http/cookie_jar.h"
#include "engine/transfer_error.h"
#include "platform/clock.h"

namespace kuren {

namespace {

// The body path after the head: plain bytes go straight to the sink, a chunked body through
// the decoder. A body with a known length ends with its last byte; whatever follows is not
// written. Deliver returns true once the body is complete (nothing more to read).
class BodyPath {
  public:
    BodyPath(IBodySink& sink, bool chunked, int64_t length)
        : sink_(sink), remaining_(chunked ? -1 : length) {
        if (chunked) {
            decoder_.emplace();
        }
    }

    bool Deliver(const char* data, size_t count) {
        if (decoder_) {
            if (count > 0) {
                const size_t used = decoder_->Feed(
                    data, count,
                    [this](const char* part, size_t size) { sink_.WriteBody(part, size); });
                overrun_ = overrun_ || used < count;
            }
            return decoder_->done();
        }
        if (remaining_ < 0) {
            if (count > 0) {
                sink_.WriteBody(data, count);
            }
            return false;
        }
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, remaining_));
        if (take > 0) {
            sink_.WriteBody(data, take);
            remaining_ -= static_cast<int64_t>(take);
        }
        overrun_ = overrun_ || take < count;
        return remaining_ == 0;
    }

    // A chunked body whose last chunk never came is cut short, not complete.
    bool Truncated() const { return decoder_ && !decoder_->done(); }
    // Bytes came after the body's end: the connection no longer knows where it stands.
    bool Overrun() const { return overrun_; }

  private:
    IBodySink& sink_;
    bool overrun_ = false;
    std::optional<CChunkedDecoder> decoder_;
    int64_t remaining_;  // bytes still due; -1 when the body runs until the close
};

// Swallows a body that is read only to keep the connection.
class DiscardSink final : public IBodySink {
  public:
    void StartProgress(int64_t, int64_t) override {}
    void WriteBody(const char*, size_t) override {}
};

// Statuses whose answers never carry a body, whatever their head says.
bool HasNoBody(RequestKind kind, const HttpResponseInfo& response) {
    return kind == RequestKind::Head || response.statusCode == "204" ||
           response.statusCode == "304";
}

// Reads the body of an answer that is refused (an error, a redirect) to its end when it is
// small, so that the connection can be kept; any failure just leaves it to be closed.
void DrainRefusedBody(RequestKind kind, const CAppSettings& settings, CConnection& connection,
                      const HttpResponseInfo& response, const char* leftover,
                      size_t leftoverCount) {
    if (!settings.keepAlive || !response.AllowsReuse() || response.badContentLength) {
        return;
    }
    if (HasNoBody(kind, response)) {
        if (leftoverCount == 0) {
            KeepIdle(response, settings, connection);
        }
        return;
    }
    if (!response.chunked &&
        (response.contentLength < 0 || response.contentLength > kMaxDrainedErrorBody)) {
        return;
    }
    DiscardSink discard;
    BodyPath body(discard, response.chunked, response.contentLength);
    int64_t read = static_cast<int64_t>(leftoverCount);
    try {
        bool done = body.Deliver(leftover, leftoverCount);
        while (!done && read <= kMaxDrainedErrorBody) {
            const int received = connection.WaitAndReceive();
            if (received <= 0) {
                return;
            }
            read += received;
            done = body.Deliver(connection.receiveBuffer(), static_cast<size_t>(received));
        }
        if (done && !body.Overrun()) {
            KeepIdle(response, settings, connection);
        }
    } catch (const TransferError&) {
        // The answer stands as it is; only the connection is not kept.
    }
}

}  // namespace

CFinalHeadReader::CFinalHeadReader(HttpResponseInfo& response, int timeoutSeconds)
    : response_(response),
      reader_(std::in_place, response),
      deadline_(SteadyMilliseconds() + int64_t{kHeadTimeoutFactor} * 1000 * timeoutSeconds) {}

bool CFinalHeadReader::Feed(const char* data, size_t count) {
    // One chunk may end an interim answer and hold more answers after it.
    while (reader_->Feed(data, count) && IsInterimResponse(response_)) {
        if (++interimAnswers_ > kMaximumInterimAnswers) {
            throw TransferError(TransferOutcome::HttpError);
        }
        data = reader_->leftoverStart();
        count = reader_->leftoverCount();
        reader_.emplace(response_);
    }
    if (reader_->headDone()) {
        return true;
    }
    if (SteadyMilliseconds() > deadline_) {
        throw TransferError(TransferOutcome::Timeout);
    }
    return false;
}

bool KeepIdle(const HttpResponseInfo& response, const CAppSettings& settings,
              CConnection& connection) {
    if (!settings.keepAlive || !response.AllowsReuse()) {
        return false;
    }
    int idle = kMaxIdleMilliseconds;
    if (response.keepAliveTimeoutSeconds >= 0 &&
        int64_t{response.keepAliveTimeoutSeconds} * 1000 < idle) {
        idle = response.keepAliveTimeoutSeconds * 1000;
    }
    if (idle <= 0) {
        return false;
    }
    connection.MarkIdle(idle);
    return true;
}

ExchangeResult Exchange(RequestKind kind, const CRequestJob& job, int64_t existingSize,
                        const CAppSettings& settings, CConnection& connection,
                        HttpResponseInfo& response, IBodySink& sink) {
    const bool withCookies = job.cookies != nullptr && job.cookieOrigin != nullptr;
    std::string cookieLine;
    CRequestJob withLine = job;
    if (withCookies) {
        cookieLine = job.cookies->CookieLine(*job.cookieOrigin, std::time(nullptr));
        withLine.cookieLine = cookieLine;
    }
    std::string request = BuildRequest(kind, withLine, response, existingSize, settings);
    std::optional<BodyPath> body;
    connection.StartReceiveWait(settings.timeoutSeconds);
    std::optional<CFinalHeadReader> reader(std::in_place, response, settings.timeoutSeconds);
    // Only a request on a kept connection may find it closed by the server meanwhile.
    const bool reused = connection.reused();
    bool answered = false;
    if (!connection.SendAll(request)) {
        return reused ? ExchangeResult::DroppedWhileIdle : ExchangeResult::PeerDropped;
    }
    for (;;) {
        int received = connection.WaitAndReceive();
        if (received <= 0 && reused && !answered) {
            return ExchangeResult::DroppedWhileIdle;
        }
        if (received == CConnection::kReset) {
            return ExchangeResult::PeerDropped;
        }
        if (received == 0) {
            if (body && body->Truncated()) {
                throw TransferError(TransferOutcome::ReceiveError);
            }
            return ExchangeResult::Ended;
        }
        answered = true;
        const char* chunk = connection.receiveBuffer();
        if (body) {
            if (body->Deliver(chunk, static_cast<size_t>(received))) {
                if (!body->Overrun()) {
                    KeepIdle(response, settings, connection);
                }
                return ExchangeResult::Ended;
            }
            continue;
        }
        if (!reader->Feed(chunk, static_cast<size_t>(received))) {
            continue;
        }
        const char* leftover = reader->leftoverStart();
        size_t leftoverCount = reader->leftoverCount();
        reader.reset();
        // Whatever the answer, its cookies count from now on: a login redirect's for the next hop.
        if (withCookies) {
            job.cookies->StoreAnswer(response.setCookies, *job.cookieOrigin, std::time(nullptr));
        }
        if (!IsAcceptableResponse(kind, response, existingSize)) {
            DrainRefusedBody(kind, settings, connection, response, leftover, leftoverCount);
            throw TransferError(TransferOutcome::HttpError);
        }
        // A body whose end cannot be told is never taken as complete.
        if (response.badContentLength) {
            throw TransferError(TransferOutcome::ReceiveError);
        }
        if (kind == RequestKind::Head) {
            response.rangeEnd = response.contentLength;
            if (leftoverCount == 0) {
                KeepIdle(response, settings, connection);
            }
            return ExchangeResult::Ended;
        }
        sink.StartProgress(existingSize, response.contentLength);
        body.emplace(sink, response.chunked, response.contentLength);
        if (body->Deliver(leftover, leftoverCount)) {
            if (!body->Overrun()) {
                KeepIdle(response, settings, connection);
            }
            return ExchangeResult::Ended;
        }
    }
}

}  // namespace kuren
