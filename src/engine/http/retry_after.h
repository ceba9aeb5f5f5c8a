#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kuren {

// The longest wait a Retry-After is granted; a server that asks for more is not waited for.
inline constexpr int kMaxRetryAfterSeconds = 120;

// The seconds a Retry-After value asks to wait, from nowSeconds (since 1970): a number of
// seconds, or an HTTP date (IMF-fixdate, RFC 850 or asctime form; a date in the past is 0).
// Nothing for a value that is neither.
std::optional<int64_t> RetryAfterSeconds(std::string_view value, int64_t nowSeconds);

}  // namespace kuren
