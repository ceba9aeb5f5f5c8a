/*
 * Checks that RetryAfterSeconds turns a Retry-After value into a wait in seconds relative to now.
 * The value may be plain non-negative seconds, capped at 1000000000, or any of the three HTTP date
 * forms, where a date already passed means zero. Unreadable values give nullopt.
 */
#include "engine/http/retry_after.h"

#include <gtest/gtest.h>

#include <optional>

namespace kuren {
namespace {

TEST(RetryAfterTest, SecondsAndTheThreeDateForms) {
    const int64_t date = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        const char* value;
        int64_t now;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"12", 0, 12},
        {"0", 0, 0},
        {"120 ", 0, 120},
        {"9999999999999", 0, 1000000000},
        {"Sun, 06 Nov 1994 08:49:37 GMT", date - 30, 30},
        {"Sunday, 06-Nov-94 08:49:37 GMT", date - 30, 30},
        {"Sun Nov  6 08:49:37 1994", date - 30, 30},
        {"Sun, 06 Nov 1994 08:49:37 GMT", date + 500, 0},  // in the past: at once
        {"", 0, std::nullopt},
        {"-5", 0, std::nullopt},
        {"soon", 0, std::nullopt},
        {"Sun, 32 Nov 1994 08:49:37 GMT", 0, std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RetryAfterSeconds(c.value, c.now), c.seconds);
    }
}

}  // namespace
}  // namespace kuren
