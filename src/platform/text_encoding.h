#pragma once

#include <string>
#include <string_view>

namespace kuren {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Converts code page 932 (Shift-JIS as Windows writes it) to UTF-8. A byte sequence that is not
// CP932 becomes U+FFFD, so the result is always valid UTF-8.
std::string Cp932ToUtf8(std::string_view text);

// Converts UTF-8 to code page 932; characters CP932 lacks become "?".
std::string Utf8ToCp932(std::string_view text);

// The reading rule for every text file the program loads: a line that is valid UTF-8 stays as
// it is, any other line was written by the Windows-era program and is decoded from CP932.
std::string DecodeTextLine(std::string_view line);

}  // namespace kuren
