/*
 * Holds one run's cookies in a map from lower-case domain to a list of cookies, filled first from
 * a Netscape cookies file and then from the Set-Cookie values of answers, and builds the Cookie
 * request line from it. File loading and StoreAnswer both go through PutLocked, which replaces a
 * cookie of the same name and path in place or appends it with the next order number. StoreAnswer
 * instead goes through RemoveLocked when a value arrives already expired. CookieLine walks from
 * the host up through each parent domain, filters the cookies it finds, then sorts them. Each
 * public method takes lock_ before touching the map or the notice, and the Locked helpers expect
 * that lock to be held.
 */
#include "engine/http/cookie_jar.h"

#include <algorithm>
#include <utility>

#include "engine/http/host_port.h"
#include "engine/http/public_suffix.h"
#include "engine/http/route.h"
#include "engine/transfer_text.h"
#include "platform/ascii.h"
#include "platform/file_util.h"

namespace kuren {

namespace {

// Line numbers named in the notice; the rest are counted.
constexpr size_t kMaxNamedLines = 5;

// RFC 6265 5.1.4.
bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    // The request path must begin with the cookie path and continue at a '/' boundary: cookie
    // "/docs" matches "/docs" and "/docs/a" but not "/docsx". Stored paths start with '/', so
    // back() has a character.
    if (requestPath.substr(0, cookiePath.size()) != cookiePath) {
        return false;
    }
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

// RFC 6265 5.1.3.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) {
        return true;
    }
    // Host "a.example.com" matches domain "example.com" because of the dot before the suffix.
    // "badexample.com" fails that dot check, and an IP literal only ever matches itself.
    return !IsIpLiteral(host) && host.size() > domain.size() &&
           host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
}

bool Expired(int64_t expires, int64_t nowSeconds) {
    // A session cookie never expires here, and any other expiry at or before nowSeconds counts as
    // expired.
    return expires != kSessionCookie && expires <= nowSeconds;
}

}  // namespace

CookieOrigin CookieOrigin::Of(const CUrlParts& url) {
    CookieOrigin origin;
    origin.secure = url.scheme == UrlScheme::Https;
    const HostPort split = SplitHostPort(HostWithoutUserInfo(url.host));
    origin.host = std::string(WithoutBrackets(split.host));
    for (char& c : origin.host) {
        c = LowerAscii(c);
    }
    // A request for "?q" or "" gets "/" as its path, so PathMatches and DefaultCookiePath always
    // see a leading '/'.
    origin.path = url.plainPath.empty() || url.plainPath.front() != '/' ? "/" : url.plainPath;
    return origin;
}

void CCookieJar::LoadFile(const std::string& path) {
    // The file is read before any lock is taken, and a read failure replaces any earlier notice.
    const std::optional<std::string> content = ReadWholeFile(path);
    if (!content) {
        std::lock_guard<std::mutex> lock(lock_);
        notice_ = FormatText(kCookieFileUnreadableFormat, QuoteServerText(path).c_str());
        return;
    }
    AddFileContent(*content, path);
}

void CCookieJar::AddFileContent(std::string_view content, const std::string& path) {
    // Parsing happens before locking, so the lock is held only while the map is updated.
    CookieFileContent file = ParseCookieFile(content);
    std::lock_guard<std::mutex> lock(lock_);
    for (CookieFileEntry& entry : file.cookies) {
        Cookie cookie;
        cookie.name = std::move(entry.name);
        cookie.value = std::move(entry.value);
        cookie.path = std::move(entry.path);
        cookie.hostOnly = entry.hostOnly;
        cookie.secure = entry.secure;
        cookie.expires = entry.expires;
        // File cookies pass fromAnswer false and do not count against kMaxAnswerCookies, and they
        // get order numbers in line order.
        PutLocked(entry.domain, std::move(cookie), false);
    }
    if (file.badLines.empty()) {
        return;
    }
    std::string lines;
    for (size_t i = 0; i < file.badLines.size() && i < kMaxNamedLines; ++i) {
        lines += (i == 0 ? "" : ", ") + std::to_string(file.badLines[i]);
    }
    if (file.badLines.size() > kMaxNamedLines) {
        notice_ =
            FormatText(kCookieLinesSkippedMoreFormat, QuoteServerText(path).c_str(), lines.c_str(),
                       static_cast<int>(file.badLines.size() - kMaxNamedLines));
    } else {
        notice_ =
            FormatText(kCookieLinesSkippedFormat, QuoteServerText(path).c_str(), lines.c_str());
    }
}

std::string CCookieJar::TakeNotice() {
    std::lock_guard<std::mutex> lock(lock_);
    // Returns the notice and leaves it empty, so a second call returns nothing until a new notice
    // is set.
    return std::exchange(notice_, std::string());
}

std::string CCookieJar::CookieLine(const CookieOrigin& origin, int64_t nowSeconds) const {
    std::lock_guard<std::mutex> lock(lock_);
    if (byDomain_.empty() || origin.host.empty()) {
        return {};
    }
    std::vector<const Cookie*> matches;
    // The host itself, then each parent domain: only those can hold a cookie for it.
    std::string_view domain = origin.host;
    const bool ip = IsIpLiteral(origin.host);
    // The first pass is the exact host. For "a.b.example.com" the lookups are "a.b.example.com",
    // "b.example.com", "example.com" and "com", while an IP literal is looked up once only.
    for (bool exact = true;; exact = false) {
        const auto found = byDomain_.find(std::string(domain));
        if (found != byDomain_.end()) {
            const std::string domainText(domain);
            for (const Cookie& cookie : found->second) {
                // A host-only cookie counts only on the exact pass. A domain cookie must also pass
                // DomainCookieAcceptable for the request host and the domain it is stored under.
                if ((cookie.hostOnly ? !exact : !DomainCookieAcceptable(origin.host, domainText)) ||
                    (cookie.secure && !origin.secure) || Expired(cookie.expires, nowSeconds) ||
                    !PathMatches(origin.path, cookie.path)) {
                    continue;
                }
                matches.push_back(&cookie);
            }
        }
        const size_t dot = domain.find('.');
        if (ip || dot == std::string_view::npos) {
            break;
        }
        domain.remove_prefix(dot + 1);
    }
    // Order numbers are unique, so ties on path length still sort the same way each time.
    std::sort(matches.begin(), matches.end(), [](const Cookie* a, const Cookie* b) {
        if (a->path.size() != b->path.size()) {
            return a->path.size() > b->path.size();
        }
        return a->order < b->order;
    });
    std::string line;
    for (const Cookie* cookie : matches) {
        if (!line.empty()) {
            line += "; ";
        }
        line += cookie->name;
        line += '=';
        line += cookie->value;
    }
    return line;
}

void CCookieJar::StoreAnswer(const std::vector<std::string>& setCookies, const CookieOrigin& origin,
                             int64_t nowSeconds) {
    if (setCookies.empty() || origin.host.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(lock_);
    for (const std::string& value : setCookies) {
        // A value ParseSetCookie rejects is dropped silently and the rest are still stored.
        std::optional<SetCookieFields> fields = ParseSetCookie(value, nowSeconds);
        if (!fields) {
            continue;
        }
        std::string domain = origin.host;
        bool hostOnly = true;
        if (fields->domain) {
            // A public-suffix Domain is accepted only from that very host, and the cookie then
            // stays host-only under origin.host.
            if (IsPublicSuffix(*fields->domain)) {
                // Only the suffix's own host may set a cookie there, and only for itself.
                if (*fields->domain != origin.host) {
                    continue;
                }
            } else if (!DomainMatches(origin.host, *fields->domain)) {
                continue;
            } else {
                domain = *fields->domain;
                hostOnly = false;
            }
        }
        Cookie cookie;
        // Without a usable Path, "/docs/page.html" gives "/docs".
        cookie.path = fields->path ? std::move(*fields->path) : DefaultCookiePath(origin.path);
        // An expired value deletes the cookie of that name and path under the resolved domain and
        // stores nothing.
        if (fields->expires && Expired(*fields->expires, nowSeconds)) {
            RemoveLocked(domain, fields->name, cookie.path);
            continue;
        }
        cookie.name = std::move(fields->name);
        cookie.value = std::move(fields->value);
        cookie.hostOnly = hostOnly;
        cookie.secure = fields->secure;
        cookie.expires = fields->expires.value_or(kSessionCookie);
        PutLocked(domain, std::move(cookie), true);
    }
}

size_t CCookieJar::Count() const {
    std::lock_guard<std::mutex> lock(lock_);
    size_t count = 0;
    for (const auto& [domain, cookies] : byDomain_) {
        count += cookies.size();
    }
    return count;
}

void CCookieJar::PutLocked(const std::string& domain, Cookie cookie, bool fromAnswer) {
    // operator[] creates an empty list for a new domain.
    std::vector<Cookie>& cookies = byDomain_[domain];
    for (Cookie& old : cookies) {
        if (old.name == cookie.name && old.path == cookie.path) {
            // A replaced cookie keeps its place in the order (RFC 6265 5.3 step 11).
            cookie.order = old.order;
            old = std::move(cookie);
            return;
        }
    }
    // Only new cookies from answers are counted and capped. Once the cap is reached further new
    // ones are dropped, while replacements still go through.
    if (fromAnswer) {
        if (answerCookies_ >= kMaxAnswerCookies) {
            return;
        }
        ++answerCookies_;
    }
    cookie.order = nextOrder_++;
    cookies.push_back(std::move(cookie));
}

void CCookieJar::RemoveLocked(const std::string& domain, const std::string& name,
                              const std::string& path) {
    const auto found = byDomain_.find(domain);
    if (found == byDomain_.end()) {
        return;
    }
    // An absent domain or cookie leaves the map as it was. The domain's list may be left empty.
    std::erase_if(found->second,
                  [&](const Cookie& cookie) { return cookie.name == name && cookie.path == path; });
}

}  // namespace kuren
