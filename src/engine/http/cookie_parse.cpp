/*
 * Parses the two inputs of the cookie jar: the text of a Netscape cookies file, turned into
 * entries plus the numbers of lines it could not read, and single Set-Cookie header values, turned
 * into a name, a value and attributes. ParseCookieFile cuts the text into lines, strips a BOM and
 * CR, skips blanks and comments, and passes each remaining line to ParseFileLine, which checks the
 * tab-separated fields. ParseSetCookie splits attributes on ';', lets later attributes overwrite
 * earlier ones, and uses ParseCookieDate for Expires, whose RFC 6265 date tokens fill time, day,
 * month and year in turn. DefaultCookiePath supplies the path of a cookie whose Path is missing or
 * unusable.
 */
#include "engine/http/cookie_parse.h"

#include <limits>

#include "platform/ascii.h"

namespace kuren {

namespace {

// A line with this prefix holds a cookie rather than a comment: the prefix is removed and the rest
// is parsed like any other line.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr size_t kMinFileFields = 6;  // a cookie with an empty value may lack its last TAB
constexpr size_t kMaxFileFields = 7;

// Tab is the only byte below 0x20 allowed, and DEL is refused as well.
bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

bool HasControl(std::string_view text) {
    for (unsigned char c : text) {
        if (IsControl(c)) {
            return true;
        }
    }
    return false;
}

std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = LowerAscii(c);
    }
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// TRUE or FALSE in any case.
std::optional<bool> FlagOf(std::string_view text) {
    if (EqualsNoCase(text, "TRUE")) {
        return true;
    }
    if (EqualsNoCase(text, "FALSE")) {
        return false;
    }
    return std::nullopt;
}

// Decimal digits only, within int64_t.
std::optional<int64_t> DecimalOf(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        // The guard stops before overflow but is slightly strict: any number from
        // 9223372036854775800 up to the int64_t maximum is refused too.
        if (!IsDigit(c) || value > (std::numeric_limits<int64_t>::max() - 9) / 10) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A name or value that would break the Cookie line it goes into.
bool BreaksCookieLine(std::string_view text) {
    // A ';' would end the cookie inside the Cookie line, and control bytes would break the header.
    return text.find(';') != std::string_view::npos || HasControl(text);
}

std::optional<CookieFileEntry> ParseFileLine(std::string_view line) {
    // Fields are domain, domain flag, path, secure flag, expiry, name and value. The count check
    // runs before each field is stored, so an eighth field rejects the line.
    std::string_view fields[kMaxFileFields];
    size_t count = 0;
    for (;;) {
        const size_t tab = line.find('\t');
        if (count == kMaxFileFields) {
            return std::nullopt;
        }
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos) {
            break;
        }
        line.remove_prefix(tab + 1);
    }
    if (count < kMinFileFields) {
        return std::nullopt;
    }
    CookieFileEntry entry;
    std::string_view domain = fields[0];
    // ".example.com" is stored as "example.com". Whether subdomains match comes from the flag
    // field, not from the dot.
    while (!domain.empty() && domain.front() == '.') {
        domain.remove_prefix(1);
    }
    const std::optional<bool> domainFlag = FlagOf(fields[1]);
    const std::optional<bool> secureFlag = FlagOf(fields[3]);
    const std::optional<int64_t> expires = DecimalOf(fields[4]);
    const std::string_view path = fields[2];
    const std::string_view name = fields[5];
    // A six-field line has an empty value.
    const std::string_view value = count > kMinFileFields ? fields[6] : std::string_view();
    // Each check refuses the whole line. The name may hold neither '=' nor a space, and name plus
    // value must fit kMaxCookieBytes.
    if (domain.empty() || !domainFlag || !secureFlag || !expires || path.empty() ||
        path.front() != '/' || name.empty() || name.find('=') != std::string_view::npos ||
        name.find(' ') != std::string_view::npos || BreaksCookieLine(name) ||
        BreaksCookieLine(value) || HasControl(domain) || HasControl(path) ||
        name.size() + value.size() > kMaxCookieBytes) {
        return std::nullopt;
    }
    entry.domain = LowerText(domain);
    // A TRUE domain flag means subdomains match, so hostOnly is its opposite.
    entry.hostOnly = !*domainFlag;
    entry.path = std::string(path);
    entry.secure = *secureFlag;
    entry.expires = *expires;
    entry.name = std::string(name);
    entry.value = std::string(value);
    return entry;
}

// Cookie-date delimiters (RFC 6265 5.1.1).
bool IsDateDelimiter(unsigned char c) {
    // ':' and all letters and digits are not delimiters, so "07:28:00" and "21st" each stay one
    // token.
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// 1 to maxDigits digits, then nothing or a non-digit and anything; the number read.
std::optional<int> LeadingNumber(std::string_view token, size_t minDigits, size_t maxDigits,
                                 size_t* used = nullptr) {
    size_t digits = 0;
    int value = 0;
    while (digits < token.size() && IsDigit(token[digits])) {
        if (digits == maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + (token[digits] - '0');
        ++digits;
    }
    if (digits < minDigits) {
        return std::nullopt;
    }
    if (used != nullptr) {
        *used = digits;
    }
    return value;
}

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Three numbers of one or two digits joined by ':', with anything after the third ignored.
// "8:5:3z" gives 8, 5 and 3, and ranges are checked later.
std::optional<TimeOfDay> TimeOf(std::string_view token) {
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        size_t used = 0;
        const std::optional<int> part = LeadingNumber(token, 1, 2, &used);
        if (!part) {
            return std::nullopt;
        }
        parts[i] = *part;
        token.remove_prefix(used);
        if (i < 2) {
            if (token.empty() || token.front() != ':') {
                return std::nullopt;
            }
            token.remove_prefix(1);
        }
    }
    return TimeOfDay{parts[0], parts[1], parts[2]};
}

std::optional<int> MonthOf(std::string_view token) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3) {
        return std::nullopt;
    }
    for (int i = 0; i < 12; ++i) {
        // Only the first three letters are compared, ignoring case, so "September" and "Sept" both
        // give 9.
        if (EqualsNoCase(token.substr(0, 3), kMonths[i])) {
            return i + 1;
        }
    }
    return std::nullopt;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int month, int day) {
    // Counts years from March so that a leap day falls at the end of the year. For 2000-03-01: era
    // 5, yearOfEra 0, dayOfYear 0, giving 5*146097 - 719468 = 11017.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is. month must be 1 to 12, as MonthOf gives.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

CookieFileContent ParseCookieFile(std::string_view content) {
    CookieFileContent out;
    // A leading UTF-8 byte order mark is dropped.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    // Blank and comment lines are counted too, so the numbers in badLines are the file's own
    // 1-based line numbers.
    int number = 0;
    while (!content.empty()) {
        ++number;
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // A last line without a newline is still read.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The prefix is tested before the '#' test, so these lines are not skipped as comments.
        if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
            line.remove_prefix(kHttpOnlyPrefix.size());
        } else if (TrimSpaceTab(line).empty() || line.front() == '#') {
            continue;
        }
        if (std::optional<CookieFileEntry> entry = ParseFileLine(line)) {
            out.cookies.push_back(std::move(*entry));
        } else {
            out.badLines.push_back(number);
        }
    }
    return out;
}

std::optional<SetCookieFields> ParseSetCookie(std::string_view value, int64_t nowSeconds) {
    // Any control byte other than tab rejects the whole value.
    if (HasControl(value)) {
        return std::nullopt;
    }
    const size_t semicolon = value.find(';');
    const std::string_view pair = value.substr(0, semicolon);
    const size_t equals = pair.find('=');
    // The first part must be name=value, so "flag; Path=/" gives nothing.
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    SetCookieFields fields;
    const std::string_view name = TrimSpaceTab(pair.substr(0, equals));
    const std::string_view cookieValue = TrimSpaceTab(pair.substr(equals + 1));
    if (name.empty() || name.size() + cookieValue.size() > kMaxCookieBytes) {
        return std::nullopt;
    }
    fields.name = std::string(name);
    fields.value = std::string(cookieValue);
    std::optional<int64_t> expires;
    std::optional<int64_t> maxAge;
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
    // Unknown attributes are ignored, and a repeated attribute overwrites the earlier one.
    while (!rest.empty()) {
        const size_t next = rest.find(';');
        std::string_view attribute = rest.substr(0, next);
        rest.remove_prefix(next == std::string_view::npos ? rest.size() : next + 1);
        const size_t sign = attribute.find('=');
        const std::string_view key = TrimSpaceTab(attribute.substr(0, sign));
        const std::string_view text = sign == std::string_view::npos
                                          ? std::string_view()
                                          : TrimSpaceTab(attribute.substr(sign + 1));
        if (EqualsNoCase(key, "Expires")) {
            // An unreadable date is ignored, so it does not clear an earlier valid Expires.
            if (std::optional<int64_t> date = ParseCookieDate(text)) {
                expires = date;
            }
        } else if (EqualsNoCase(key, "Max-Age")) {
            // "-5" and "0" give the lowest int64_t, which means removal. "100" at now 1000 gives
            // 1100. Ages above 2^40 are capped so the sum stays in range. "-" alone and "+5" are
            // ignored.
            const bool negative = !text.empty() && text.front() == '-';
            if (std::optional<int64_t> seconds = DecimalOf(negative ? text.substr(1) : text)) {
                // Zero or less removes the cookie; a huge age is as good as never.
                constexpr int64_t kFarFuture = int64_t{1} << 40;
                maxAge = negative || *seconds == 0 ? std::numeric_limits<int64_t>::min()
                         : *seconds > kFarFuture   ? nowSeconds + kFarFuture
                                                   : nowSeconds + *seconds;
            }
        } else if (EqualsNoCase(key, "Domain")) {
            std::string_view domain = text;
            // ".Example.COM" becomes "example.com", while an empty domain leaves any earlier one
            // in place.
            while (!domain.empty() && domain.front() == '.') {
                domain.remove_prefix(1);
            }
            if (!domain.empty()) {
                fields.domain = LowerText(domain);
            }
        } else if (EqualsNoCase(key, "Path")) {
            // A Path not starting with '/' clears any earlier Path, so the default path applies.
            if (!text.empty() && text.front() == '/') {
                fields.path = std::string(text);
            } else {
                fields.path.reset();
            }
        } else if (EqualsNoCase(key, "Secure")) {
            // Secure applies whatever value follows it.
            fields.secure = true;
        }
    }
    // Max-Age wins over Expires whatever order they came in.
    if (maxAge) {
        fields.expires = *maxAge;
    } else if (expires) {
        // A date at or before 1970 still means "remove", never "session".
        fields.expires =
            *expires <= kSessionCookie ? std::numeric_limits<int64_t>::min() : *expires;
    }
    return fields;
}

// Each token fills the first empty slot it fits, in the order time, day, month, year. In "Wed, 21
// Oct 2015 07:28:00 GMT", "Wed" and "GMT" fit nothing, "21" gives the day, "Oct" gives 10, "2015"
// gives the year, because four digits cannot be a day, and "07:28:00" gives the time.
std::optional<int64_t> ParseCookieDate(std::string_view text) {
    std::optional<TimeOfDay> time;
    std::optional<int> day;
    std::optional<int> month;
    std::optional<int> year;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsDateDelimiter(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        const size_t start = i;
        while (i < text.size() && !IsDateDelimiter(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        const std::string_view token = text.substr(start, i - start);
        if (token.empty()) {
            continue;
        }
        if (!time && (time = TimeOf(token))) {
            continue;
        }
        if (!day && (day = LeadingNumber(token, 1, 2))) {
            continue;
        }
        if (!month && (month = MonthOf(token))) {
            continue;
        }
        if (!year) {
            year = LeadingNumber(token, 2, 4);
        }
    }
    if (!time || !day || !month || !year) {
        return std::nullopt;
    }
    int fullYear = *year;
    // Two-digit years: 70 to 99 become 19xx and 0 to 69 become 20xx, so "15" gives 2015.
    if (fullYear >= 70 && fullYear <= 99) {
        fullYear += 1900;
    } else if (fullYear >= 0 && fullYear <= 69) {
        fullYear += 2000;
    }
    // Years before 1601 and impossible times are refused, and the day is checked against the
    // month's length, e.g. 29 Feb 2015 gives nothing.
    if (*day < 1 || fullYear < 1601 || time->hour > 23 || time->minute > 59 || time->second > 59 ||
        *day > DaysInMonth(fullYear, *month)) {
        return std::nullopt;
    }
    // Seconds since 1970-01-01 00:00:00, read as UTC since any zone token fills no slot.
    return DaysFromCivil(fullYear, *month, *day) * 86400 + time->hour * 3600 + time->minute * 60 +
           time->second;
}

std::string DefaultCookiePath(std::string_view requestPath) {
    const size_t last = requestPath.rfind('/');
    // "" and "docs" give "/", and "/page" gives "/", because its last '/' is the first character.
    if (requestPath.empty() || requestPath.front() != '/' || last == 0) {
        return "/";
    }
    // Everything before the last '/': "/docs/page.html" gives "/docs".
    return std::string(requestPath.substr(0, last));
}

}  // namespace kuren
