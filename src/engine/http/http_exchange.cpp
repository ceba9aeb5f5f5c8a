#include "engine/http/http_exchange.h"

#include <algorithm>
#include <optional>

#include "engine/http/chunked_decoder.h"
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
                decoder_->Feed(data, count, [this](const char* part, size_t size) {
                    sink_.WriteBody(part, size);
                });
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
        return remaining_ == 0;
    }

    // A chunked body whose last chunk never came is cut short, not complete.
    bool Truncated() const { return decoder_ && !decoder_->done(); }

  private:
    IBodySink& sink_;
    std::optional<CChunkedDecoder> decoder_;
    int64_t remaining_;  // bytes still due; -1 when the body runs until the close
};

// A head that trickles in byte by byte never lets the silence allowance run out; all of it
// (interim answers included) must arrive within this many time-outs.
constexpr int kHeadTimeoutFactor = 4;
// Interim answers passed over before the final one; a server that sends only those is refused.
constexpr int kMaximumInterimAnswers = 16;

}  // namespace

ExchangeResult Exchange(RequestKind kind, const CRequestJob& job, int64_t existingSize,
                        const CAppSettings& settings, CConnection& connection,
                        HttpResponseInfo& response, IBodySink& sink) {
    std::string request = BuildRequest(kind, job, response, existingSize, settings);
    std::optional<CResponseHeadReader> reader(std::in_place, response);
    std::optional<BodyPath> body;
    connection.StartReceiveWait(settings.timeoutSeconds);
    const int64_t headDeadline =
        SteadyMilliseconds() + int64_t{kHeadTimeoutFactor} * 1000 * settings.timeoutSeconds;
    int interimAnswers = 0;
    if (!connection.SendAll(request)) {
        return ExchangeResult::PeerDropped;
    }
    for (;;) {
        int received = connection.WaitAndReceive();
        if (received == CConnection::kReset) {
            return ExchangeResult::PeerDropped;
        }
        if (received == 0) {
            if (body && body->Truncated()) {
                throw TransferError(TransferOutcome::ReceiveError);
            }
            return ExchangeResult::Ended;
        }
        const char* chunk = connection.receiveBuffer();
        if (body) {
            if (body->Deliver(chunk, static_cast<size_t>(received))) {
                return ExchangeResult::Ended;
            }
            continue;
        }
        const char* data = chunk;
        size_t count = static_cast<size_t>(received);
        // One chunk may end an interim answer and hold more answers after it.
        while (reader->Feed(data, count) && IsInterimResponse(response)) {
            if (++interimAnswers > kMaximumInterimAnswers) {
                throw TransferError(TransferOutcome::HttpError);
            }
            data = reader->leftoverStart();
            count = reader->leftoverCount();
            reader.emplace(response);
        }
        if (!reader->headDone()) {
            if (SteadyMilliseconds() > headDeadline) {
                throw TransferError(TransferOutcome::Timeout);
            }
            continue;
        }
        const char* leftover = reader->leftoverStart();
        size_t leftoverCount = reader->leftoverCount();
        reader.reset();
        if (!IsAcceptableResponse(kind, response, existingSize)) {
            throw TransferError(TransferOutcome::HttpError);
        }
        // A body whose end cannot be told is never taken as complete.
        if (response.badContentLength) {
            throw TransferError(TransferOutcome::ReceiveError);
        }
        if (kind == RequestKind::Head) {
            response.rangeEnd = response.contentLength;
            return ExchangeResult::Ended;
        }
        sink.StartProgress(existingSize, response.contentLength);
        body.emplace(sink, response.chunked, response.contentLength);
        if (body->Deliver(leftover, leftoverCount)) {
            return ExchangeResult::Ended;
        }
    }
}

}  // namespace kuren
