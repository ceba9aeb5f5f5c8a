#pragma once

#include <string>
#include <string_view>

#include "platform/translatable.h"

namespace kuren {

// printf-style formatting into a std::string (no std::format on this toolchain).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The name a panel shows for a URL without a file name.
inline constexpr const char kUntitled[] = KUREN_TRANSLATE_NOOP("kuren", "無題");

// A server's text (a Location) made fit for a status: control bytes, TAB and DEL become %XX,
// so it can neither break a row's line nor its columns in a list file.
std::string QuoteServerText(std::string_view text);

// Appends c as "%XX" (upper-case hex).
void AppendPercentEscape(std::string& out, unsigned char c);

}  // namespace kuren
