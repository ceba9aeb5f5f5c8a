/*
 * Decodes a chunked HTTP body one framing byte at a time as a state machine. Feed in the header
 * copies data bytes straight to the sink while in Data and calls Step for every other byte. Step
 * moves through the size line, its optional extension, the CRLF after each chunk and the trailer
 * lines, up to Done. remaining_ carries the chunk size from the size line to the data phase and is
 * zero again whenever a size line starts.
 */
#include "engine/http/chunked_decoder.h"

#include "engine/http/connection.h"
#include "engine/transfer_error.h"

namespace kuren {

namespace {

// Fifteen hex digits give at most 2^60 - 1, so remaining_ * 16 + digit never overflows the 64-bit
// value.
constexpr int kMaximumSizeDigits = 15;       // below 2^60: plenty, and no overflow
constexpr size_t kMaximumLineLength = 8192;  // chunk extensions and trailer lines

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Malformed() {
    throw TransferError(TransferOutcome::ReceiveError);
}

}  // namespace

// A size of zero is the last chunk and leads to the trailer. The trailer starts as an empty line,
// so "0\r\n\r\n" ends the body at once.
void CChunkedDecoder::EndSizeLine() {
    state_ = remaining_ > 0 ? State::Data : State::Trailer;
    trailerLineEmpty_ = true;
    lineLength_ = 0;
}

size_t CChunkedDecoder::Step(char c) {
    switch (state_) {
        case State::Size: {
            int digit = HexValue(c);
            // Example: "1a\r\n" builds remaining_ as 1, then 1 * 16 + 10 = 26, and then waits for
            // LF, after which 26 data bytes follow.
            if (digit >= 0) {
                if (++sizeDigits_ > kMaximumSizeDigits)
                    Malformed();
                remaining_ = remaining_ * 16 + static_cast<uint64_t>(digit);
            } else if (sizeDigits_ == 0) {
                Malformed();
            } else if (c == '\r') {
                state_ = State::SizeLf;
            } else if (c == '\n') {
                EndSizeLine();
            } else if (c == ';' || c == ' ' || c == '\t') {
                state_ = State::Extension;
                lineLength_ = 0;
            } else {
                Malformed();
            }
            break;
        }
        case State::Extension:
            if (c == '\n') {
                EndSizeLine();
            } else if (c == '\r') {
                state_ = State::SizeLf;
            } else if (++lineLength_ > kMaximumLineLength) {
                Malformed();
            }
            break;
        case State::SizeLf:
            if (c != '\n')
                Malformed();
            EndSizeLine();
            break;
        case State::DataEnd:
            if (c == '\r') {
                state_ = State::DataLf;
            } else if (c == '\n') {
                // A bare LF after the data is accepted like CRLF. sizeDigits_ is reset for the
                // next size line, and remaining_ is already zero there.
                state_ = State::Size;
                sizeDigits_ = 0;
            } else {
                Malformed();
            }
            break;
        case State::DataLf:
            if (c != '\n')
                Malformed();
            state_ = State::Size;
            sizeDigits_ = 0;
            break;
        case State::Trailer:
            // Trailer lines up to an empty line end the body; their content is not used.
            if (c == '\n' || (c == '\r' && trailerLineEmpty_)) {
                if (c == '\r') {
                    state_ = State::TrailerLf;
                } else if (trailerLineEmpty_) {
                    state_ = State::Done;
                } else {
                    trailerLineEmpty_ = true;
                    lineLength_ = 0;
                }
            } else {
                trailerLineEmpty_ = false;
                if (++lineLength_ > kMaximumLineLength)
                    Malformed();
            }
            break;
        case State::TrailerLf:
            if (c != '\n')
                Malformed();
            state_ = State::Done;
            break;
        case State::Data:
        case State::Done:
            break;
    }
    // Every framing state consumes exactly one byte; Data is never stepped, because Feed handles
    // it in bulk.
    return 1;
}

}  // namespace kuren
