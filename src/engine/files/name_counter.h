#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kuren {

// Process-wide counter of file-name computations (starts at 0); up to five workers name files
// at once, so it is atomic. Returns the new value.
uint32_t NextNameNumber();

// "KRN%X%X%X.htm" with seconds mod 1024, milliseconds and the counter value.
std::string GeneratedPageName(const ClockSample& now, uint32_t number);

// "%s_PARAM%X%X%X" with the URL's file name, seconds mod 1024, milliseconds and the counter.
std::string GeneratedQueryName(std::string_view fileName, const ClockSample& now, uint32_t number);

}  // namespace kuren
