#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/http/cookie_parse.h"
#include "platform/translatable.h"
#include "urllist/url_parts.h"

namespace kuren {

// A request's URL as cookies see it.
struct CookieOrigin {
    bool secure = false;  // https
    std::string host;     // lower case, without user-info, port and IPv6 brackets
    std::string path;     // the path without its query, "/" at least

    static CookieOrigin Of(const CUrlParts& url);
};

// Cookies the answers of one run add at most; a server that sends more gets them ignored.
inline constexpr size_t kMaxAnswerCookies = 3000;

// The notices of a cookies file, for the status bar: the file's path, then the numbers of the
// first lines skipped, then how many more were.
inline constexpr const char* kCookieFileUnreadableFormat =
    KUREN_TRANSLATE_NOOP("kuren", "ｸｯｷｰﾌｧｲﾙ「%s」を読めません");
inline constexpr const char* kCookieLinesSkippedFormat =
    KUREN_TRANSLATE_NOOP("kuren", "ｸｯｷｰﾌｧｲﾙ「%s」の %s 行目を読み飛ばしました");
inline constexpr const char* kCookieLinesSkippedMoreFormat =
    KUREN_TRANSLATE_NOOP("kuren", "ｸｯｷｰﾌｧｲﾙ「%s」の %s 行目を読み飛ばしました(ほか %d 行)");

// The cookies of one run: the cookies file as the run began, then what its answers set. The
// file is never written. Shared by the run's workers: every call takes the jar's own lock, and
// none calls out while holding it.
class CCookieJar {
  public:
    CCookieJar() = default;
    CCookieJar(const CCookieJar&) = delete;
    CCookieJar& operator=(const CCookieJar&) = delete;

    // Reads a Netscape cookies file. A line that cannot be read is left out, and it or a file
    // that cannot be read becomes the notice.
    void LoadFile(const std::string& path);
    // Adds the cookies of a file's content, as LoadFile does after reading it.
    void AddFileContent(std::string_view content, const std::string& path);

    // What went wrong reading the file (its name and the numbers of the lines left out), for
    // the status bar; empty when nothing did, and after the first call.
    std::string TakeNotice();

    // The value of the Cookie line for a request (RFC 6265 5.4): the cookies for its host,
    // path and scheme that have not expired at nowSeconds, longer paths first, then in the
    // order they came (file lines first). Empty when none matches.
    std::string CookieLine(const CookieOrigin& origin, int64_t nowSeconds) const;

    // The Set-Cookie values of an answer to a request for origin (RFC 6265 5.3).
    void StoreAnswer(const std::vector<std::string>& setCookies, const CookieOrigin& origin,
                     int64_t nowSeconds);

    size_t Count() const;

  private:
    struct Cookie {
        std::string name;
        std::string value;
        std::string path;
        bool hostOnly = true;
        bool secure = false;
        int64_t expires = kSessionCookie;
        uint64_t order = 0;  // when it first came: file line order, then answers
    };

    // Adds or replaces the cookie of the same name and path in the domain's list.
    void PutLocked(const std::string& domain, Cookie cookie, bool fromAnswer);
    void RemoveLocked(const std::string& domain, const std::string& name, const std::string& path);

    mutable std::mutex lock_;
    std::unordered_map<std::string, std::vector<Cookie>> byDomain_;  // lower-case domain
    uint64_t nextOrder_ = 0;
    size_t answerCookies_ = 0;
    std::string notice_;
};

}  // namespace kuren
