/*
 * Turns a Retry-After value into seconds to wait. RetryAfterSeconds trims trailing blanks and
 * tabs, then takes an all-digit value as seconds. Otherwise DateSeconds splits the text with
 * Tokens, reads day, month, year and time through Number and Month, checks their ranges and
 * converts them with timegm. The wait is that instant minus nowSeconds, never below 0.
 */
#include "engine/http/retry_after.h"

#include <ctime>
#include <string>

#include "platform/ascii.h"

namespace kuren {

namespace {

// The index is the month number 0 to 11, as tm_mon takes it.
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Splits at blanks, commas and the separators of the three date forms.
class Tokens {
  public:
    explicit Tokens(std::string_view text) : text_(text) {}
    // Returns an empty view once the text is used up; Number turns that into -1, so a missing
    // field fails the range check.
    std::string_view Next() {
        while (pos_ < text_.size() && IsSeparator(text_[pos_])) {
            ++pos_;
        }
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsSeparator(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

  private:
    static bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '-' || c == ':'; }
    std::string_view text_;
    size_t pos_ = 0;
};

// A whole number of at most `digits` digits; -1 for anything else.
int Number(std::string_view text, size_t digits) {
    // The width limit keeps the value small: "1994" with 4 digits gives 1994, "01994" gives -1.
    if (text.empty() || text.size() > digits) {
        return -1;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

int Month(std::string_view text) {
    for (int i = 0; i < 12; ++i) {
        if (EqualsNoCase(text, kMonths[i])) {
            return i;
        }
    }
    return -1;
}

std::optional<int64_t> DateSeconds(std::string_view value) {
    Tokens tokens(value);
    // The first token is dropped as the weekday in all three forms.
    tokens.Next();  // the day of the week
    std::string_view first = tokens.Next();
    int day, month, year, hour, minute, second;
    // Only asctime puts the month second: "Sun Nov  6 08:49:37 1994" gives month 10, day 6, then
    // time, then year 1994.
    if (Month(first) >= 0) {
        // asctime: "Sun Nov  6 08:49:37 1994"
        month = Month(first);
        day = Number(tokens.Next(), 2);
        hour = Number(tokens.Next(), 2);
        minute = Number(tokens.Next(), 2);
        second = Number(tokens.Next(), 2);
        year = Number(tokens.Next(), 4);
    } else {
        // "06 Nov 1994 08:49:37 GMT" or "06-Nov-94 08:49:37 GMT"
        day = Number(first, 2);
        month = Month(tokens.Next());
        std::string_view yearText = tokens.Next();
        year = Number(yearText, 4);
        // A two-digit year is widened: "94" becomes 1994, "05" becomes 2005; "0094" stays 94 and
        // fails the year check.
        if (yearText.size() == 2 && year >= 0) {
            year += year < 70 ? 2000 : 1900;
        }
        hour = Number(tokens.Next(), 2);
        minute = Number(tokens.Next(), 2);
        second = Number(tokens.Next(), 2);
    }
    // A second of 60 is let through for a leap second.
    if (day < 1 || day > 31 || month < 0 || year < 1970 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the parts as UTC; the zone token ("GMT") is never read.
    return static_cast<int64_t>(timegm(&parts));
}

}  // namespace

std::optional<int64_t> RetryAfterSeconds(std::string_view value, int64_t nowSeconds) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    // Nine digits are at most 999999999, so stoll cannot overflow.
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        // Anything longer than nine digits is far beyond any cap.
        return value.size() > 9 ? int64_t{1000000000} : std::stoll(std::string(value));
    }
    std::optional<int64_t> at = DateSeconds(value);
    if (!at) {
        return std::nullopt;
    }
    // A date 90 seconds after nowSeconds gives 90; one before it gives 0.
    return *at > nowSeconds ? *at - nowSeconds : 0;
}

}  // namespace kuren
