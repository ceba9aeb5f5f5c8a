/*
 * Builds text for status rows: printf-style formatting into a std::string, and escaping of control
 * bytes in text a server sent.
 */
#include "engine/transfer_text.h"

#include <cstdarg>
#include <cstdio>

namespace kuren {

std::string FormatText(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length needed; at 256 or more, the arguments are read again after
    // a fresh va_start into a buffer one byte longer for the null, which resize then cuts off.
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0) {
        return {};
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        return std::string(small, static_cast<size_t>(needed));
    }
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

void AppendPercentEscape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

std::string QuoteServerText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 stays whole; a tab (0x09) becomes
        // "%09".
        if (c < 0x20 || c == 0x7F) {
            AppendPercentEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace kuren
