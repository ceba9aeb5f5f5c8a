#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/http/connection.h"
#include "engine/http/http_request.h"
#include "engine/http/http_response.h"
#include "settings/app_settings.h"

namespace kuren {

// Where an exchange delivers the body: the worker's progress start and write step.
// WriteBody gets the bytes in arrival order, pointing into the connection's receive buffer
// (valid only during the call), already de-chunked. Either may throw TransferError.
class IBodySink {
  public:
    virtual void StartProgress(int64_t existingSize, int64_t contentLength) = 0;
    virtual void WriteBody(const char* data, size_t count) = 0;

  protected:
    ~IBodySink() = default;
};

enum class ExchangeResult {
    Ended,        // the server closed, or a HEAD head / the whole body is in
    PeerDropped,  // the peer reset the connection while sending or receiving
    // A reused connection failed the send, or ended or was reset before the first byte of
    // the answer: the server closed it while it was idle. The request may go once more on a
    // fresh connection.
    DroppedWhileIdle,
};

// A connection is kept idle at most this long, or the server's Keep-Alive timeout when shorter.
inline constexpr int kMaxIdleMilliseconds = 15000;
// The body of an answer refused by its status is read to its end, for the connection's sake,
// only up to this size; a longer one closes the connection.
inline constexpr int64_t kMaxDrainedErrorBody = 64 * 1024;

// A head that trickles in byte by byte never lets the silence allowance run out; all of it
// (interim answers included) must arrive within this many time-outs.
inline constexpr int kHeadTimeoutFactor = 4;
// Interim answers passed over before the final one; a server that sends only those is refused.
inline constexpr int kMaximumInterimAnswers = 16;

// The head of the final answer as its bytes arrive: interim (1xx) answers are passed over, and
// the whole of it must arrive within kHeadTimeoutFactor time-outs from now.
class CFinalHeadReader {
  public:
    CFinalHeadReader(HttpResponseInfo& response, int timeoutSeconds);

    // Feeds received bytes; true once the final answer's head is complete and parsed into the
    // response, the bytes after it being the leftover. Throws TransferError: HttpError after
    // more than kMaximumInterimAnswers interim answers or a head too long, Timeout once the
    // time is up.
    bool Feed(const char* data, size_t count);
    const char* leftoverStart() const { return reader_->leftoverStart(); }
    size_t leftoverCount() const { return reader_->leftoverCount(); }

  private:
    HttpResponseInfo& response_;
    std::optional<CResponseHeadReader> reader_;
    int64_t deadline_;
    int interimAnswers_ = 0;
};

// With settings.keepAlive, an answer that allows it lets the connection carry another request:
// it is marked idle for kMaxIdleMilliseconds, or the server's Keep-Alive time when shorter.
// True when it was.
bool KeepIdle(const HttpResponseInfo& response, const CAppSettings& settings,
              CConnection& connection);

// One request/response pair on a connected CConnection: builds and sends the request, reads
// the head into response (passing over interim 1xx answers), checks it and hands the body of a
// GET to sink. A body with a length ends when that many bytes are in, whether or not the
// server closes; bytes after it are dropped. Throws the socket outcomes, Timeout when the head
// has not arrived within a few time-outs however steadily it trickles, HttpError when the answer
// is not acceptable for kind, and ReceiveError when its Content-Length cannot be trusted, a
// chunked body is malformed or the server closes before its last chunk. On a HEAD
// answer with an ETag, response.rangeEnd becomes its Content-Length. settings is read for
// userAgentId, acceptLanguage and timeoutSeconds (pass a snapshot when another thread may
// change it). With job.cookies, the request carries the cookies that match and the answer's
// Set-Cookie values go into the jar, also for an answer that is refused. With settings.keepAlive,
// an answer whose end is known, that allows it and that leaves no byte after its end marks the
// connection idle (CConnection::MarkIdle), an error answer after its body of at most
// kMaxDrainedErrorBody bytes has been read.
ExchangeResult Exchange(RequestKind kind, const CRequestJob& job, int64_t existingSize,
                        const CAppSettings& settings, CConnection& connection,
                        HttpResponseInfo& response, IBodySink& sink);

}  // namespace kuren
