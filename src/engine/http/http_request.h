#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/http/request_kind.h"
#include "settings/app_settings.h"

namespace kuren {

class CCookieJar;
struct CookieOrigin;
struct HttpResponseInfo;

// The job values a request is made of (views into the caller's job; used at once).
struct CRequestJob {
    std::string_view host;           // CUrlParts::host, port included: the Host line
    std::string_view requestTarget;  // CRoute::requestTarget
    std::string_view referer;        // empty: no Referer line
    std::string_view cookieLine{};   // empty: no Cookie line
    // The run's cookies and the URL as they see it (none: no cookies): Exchange makes
    // cookieLine from them and gives them the answer's Set-Cookie values.
    CCookieJar* cookies = nullptr;
    const CookieOrigin* cookieOrigin = nullptr;
};

// The exact bytes of one request head. A ranged GET uses response.etag (If-Range),
// existingSize and response.rangeEnd (Range); the User-Agent and Accept-Language lines come
// from settings.userAgentId and settings.acceptLanguage, the Cookie line from job.cookieLine. With
// settings.keepAlive the plain GET is HTTP/1.1 and the ranged GET asks for no close; without it the
// bytes are the classic ones.
std::string BuildRequest(RequestKind kind, const CRequestJob& job, const HttpResponseInfo& response,
                         int64_t existingSize, const CAppSettings& settings);

// The User-Agent value for UAID 0-2 (out-of-range ids use 0).
std::string_view UserAgentText(int userAgentId);

// Percent-encodes every byte of a request target that is not printable ASCII or is a blank,
// so the request line is always well-formed; "%" and everything else stays as written.
std::string EncodeRequestTarget(std::string_view target);

}  // namespace kuren
