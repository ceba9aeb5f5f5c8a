#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kuren {

// Streaming decoder of a "Transfer-Encoding: chunked" body. Feed() takes received bytes in
// any split and hands the data parts, without copying, to a callback
// void(const char* data, size_t count). Malformed framing throws TransferError(ReceiveError).
class CChunkedDecoder {
  public:
    // Returns the number of bytes consumed; less than count only once done() (the bytes after
    // the last chunk and its trailer are not body).
    template <typename Sink>
    size_t Feed(const char* data, size_t count, Sink&& sink) {
        size_t pos = 0;
        while (pos < count && state_ != State::Done) {
            if (state_ == State::Data) {
                size_t take = static_cast<size_t>(
                    std::min<uint64_t>(remaining_, static_cast<uint64_t>(count - pos)));
                sink(data + pos, take);
                pos += take;
                remaining_ -= take;
                if (remaining_ == 0) {
                    state_ = State::DataEnd;
                }
            } else {
                pos += Step(data[pos]);
            }
        }
        return pos;
    }

    bool done() const { return state_ == State::Done; }

  private:
    enum class State { Size, Extension, SizeLf, Data, DataEnd, DataLf, Trailer, TrailerLf, Done };

    // Consumes one framing byte; returns 1.
    size_t Step(char c);
    void EndSizeLine();

    State state_ = State::Size;
    uint64_t remaining_ = 0;
    int sizeDigits_ = 0;
    size_t lineLength_ = 0;
    bool trailerLineEmpty_ = true;
};

}  // namespace kuren
