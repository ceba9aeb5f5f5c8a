/*
 * Sends one request on an opened connection and reads the reply: a CResponseHeadReader collects
 * bytes until the head ends, then the rest of that chunk and every later one go through BodyPath
 * to the sink. A chunked body ends the exchange once its last chunk is decoded; a plain body ends
 * only when WaitAndReceive returns 0. A reset or a failed send becomes ExchangePeerDropped; an
 * unacceptable head, or a chunked body cut short, throws TransferError.
 */
#include "engine/http_exchange.h"

#include <optional>

#include "engine/chunked_decoder.h"
#include "engine/transfer_error.h"

namespace kuren {

namespace {

// The body path after the head: plain bytes go straight to the sink, a chunked body through
// the decoder. Returns true once a chunked body is complete (nothing more to read).
class BodyPath {
  public:
    BodyPath(IBodySink& sink, bool chunked) : sink_(sink) {
        if (chunked) {
            decoder_.emplace();
        }
    }

    bool Deliver(const char* data, size_t count) {
        if (count == 0) {
            // An empty delivery comes when the head ended exactly at the end of a chunk; a chunked
            // body counts as complete only if its decoder already finished, a plain body never.
            return decoder_ && decoder_->done();
        }
        if (!decoder_) {
            sink_.WriteBody(data, count);
            return false;
        }
        decoder_->Feed(data, count,
                       [this](const char* part, size_t size) { sink_.WriteBody(part, size); });
        return decoder_->done();
    }

    // A chunked body whose last chunk never came is cut short, not complete.
    bool Truncated() const { return decoder_ && !decoder_->done(); }

  private:
    IBodySink& sink_;
    std::optional<CChunkedDecoder> decoder_;
};

}  // namespace

ExchangeResult Exchange(RequestKind kind, const CRequestJob& job, int64_t existingSize,
                        const CAppSettings& settings, CConnection& connection,
                        HttpResponseInfo& response, IBodySink& sink) {
    std::string request = BuildRequest(kind, job, response, existingSize, settings);
    // The reader holds a reference to response and is dropped once the head is parsed.
    std::optional<CResponseHeadReader> reader(std::in_place, response);
    std::optional<BodyPath> body;
    connection.StartReceiveWait(settings.timeoutSeconds);
    if (!connection.SendAll(request)) {
        return ExchangePeerDropped;
    }
    for (;;) {
        int received = connection.WaitAndReceive();
        if (received == CConnection::kReset) {
            return ExchangePeerDropped;
        }
        if (received == 0) {
            if (body && body->Truncated()) {
                throw TransferError(kReceiveErrorText);
            }
            return ExchangeEnded;
        }
        const char* chunk = connection.receiveBuffer();
        if (body) {
            if (body->Deliver(chunk, static_cast<size_t>(received))) {
                return ExchangeEnded;
            }
            continue;
        }
        if (!reader->Feed(chunk, static_cast<size_t>(received))) {
            continue;
        }
        const char* leftover = reader->leftoverStart();
        size_t leftoverCount = reader->leftoverCount();
        // The leftover points into the connection's receive buffer, not the reader's, so it stays
        // valid after the reader is gone.
        reader.reset();
        if (!IsAcceptableResponse(kind, response, existingSize)) {
            throw TransferError("");
        }
        // A HEAD reply carries no body, so the exchange ends before any progress is started.
        if (kind == RequestKind::Head) {
            response.rangeEnd = response.contentLength;
            return ExchangeEnded;
        }
        sink.StartProgress(existingSize, response.contentLength);
        body.emplace(sink, response.chunked);
        if (body->Deliver(leftover, leftoverCount)) {
            return ExchangeEnded;
        }
    }
}

}  // namespace kuren
