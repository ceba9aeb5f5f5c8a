/*
 * Checks UTF-8 and converts between UTF-8 and CP932 through iconv. Convert drives one descriptor
 * over the whole input in 1024-byte output chunks, and for each byte iconv rejects it appends the
 * replacement and resets the state before going on. DecodeTextLine uses IsValidUtf8 to choose
 * between keeping a line and converting it.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace kuren {

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned min;
        unsigned code;
        // Stray continuation bytes 0x80-0xBF and the leads 0xF8-0xFF fall to the else and fail.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // end - p includes the lead byte, so a two-byte lead that is the last byte gives 1 <= 1
        // and fails.
        if (end - p <= extra) {
            return false;
        }
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        // C0 80 decodes to 0, which is below min 0x80, so this overlong NUL is rejected.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        p += extra + 1;
    }
    return true;
}

namespace {

// One conversion with iconv; an unconvertible input byte is replaced by `replacement` and
// skipped, so the conversion always finishes.
std::string Convert(std::string_view text, const char* to, const char* from,
                    std::string_view replacement) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // When the descriptor cannot be opened, the input comes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    out.reserve(text.size() * 3 / 2 + 8);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG means only that the buffer filled; what was written has already been appended,
            // and iconv resumes where it stopped.
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ or EINVAL (truncated sequence at the end): skip one byte.
            out.append(replacement);
            ++in;
            --inLeft;
            // The reset keeps a half-read sequence from affecting the byte after the skipped one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // This call flushes any pending shift output into the buffer.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
    return Convert(text, "UTF-8", "CP932", "\xEF\xBF\xBD");
}

std::string Utf8ToCp932(std::string_view text) {
    return Convert(text, "CP932", "UTF-8", "?");
}

std::string DecodeTextLine(std::string_view line) {
    if (IsValidUtf8(line)) {
        return std::string(line);
    }
    return Cp932ToUtf8(line);
}

}  // namespace kuren
