#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuren {

// A cookie's expiry in seconds since 1970; kSessionCookie for one that lasts as long as the run
// (the cookies file writes such a cookie with expiry 0).
inline constexpr int64_t kSessionCookie = 0;

// The longest name and value together a cookie may have; a longer one is not taken.
inline constexpr size_t kMaxCookieBytes = 4096;

// One line of a Netscape cookies file.
struct CookieFileEntry {
    std::string domain;  // lower case, without a leading dot
    bool hostOnly = true;
    std::string path;
    bool secure = false;
    int64_t expires = kSessionCookie;
    std::string name;
    std::string value;
};

// The cookies of a Netscape cookies file (as browsers' export add-ons, curl and wget write it):
// per line domain, TRUE/FALSE (a domain cookie or a host-only one), path, TRUE/FALSE (secure),
// expiry, name and value, separated by TABs. "#HttpOnly_" before the domain is dropped; other
// lines starting with "#" and blank lines are comments. A line that is none of these is left
// out and its number (from 1) listed in badLines.
struct CookieFileContent {
    std::vector<CookieFileEntry> cookies;
    std::vector<int> badLines;
};
CookieFileContent ParseCookieFile(std::string_view content);

// What a Set-Cookie value says (RFC 6265 5.2); the storage rules are the jar's.
struct SetCookieFields {
    std::string name;
    std::string value;
    std::optional<std::string> domain;  // lower case, leading dot dropped; never empty
    std::optional<std::string> path;    // only a value that starts with "/"
    bool secure = false;
    // Max-Age before Expires. Nothing: a session cookie; a time at or before now: remove it.
    std::optional<int64_t> expires;
};
// Nothing for a value the jar must ignore: no "=", an empty name, control bytes, too long.
std::optional<SetCookieFields> ParseSetCookie(std::string_view value, int64_t nowSeconds);

// A cookie date (RFC 6265 5.1.1) in seconds since 1970; nothing when it is not one.
std::optional<int64_t> ParseCookieDate(std::string_view text);

// The default path of a request path (RFC 6265 5.1.4): up to its last "/", or "/".
std::string DefaultCookiePath(std::string_view requestPath);

}  // namespace kuren
