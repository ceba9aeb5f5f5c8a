#include "engine/http/http_request.h"

#include "engine/http/http_response.h"
#include "engine/transfer_text.h"

namespace kuren {

namespace {

constexpr std::string_view kUserAgents[] = {
    "KUREN/1.7 (Kuren)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; ja-JP; rv:1.4) Gecko/20030624 Netscape/7.1 (ax)",
};

// A value with a control byte would split or corrupt the request: its line is left out.
bool SafeHeaderValue(std::string_view value) {
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return false;
        }
    }
    return true;
}

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
}

}  // namespace

std::string_view UserAgentText(int userAgentId) {
    if (userAgentId < 0 || userAgentId > 2) {
        userAgentId = 0;
    }
    return kUserAgents[userAgentId];
}

std::string EncodeRequestTarget(std::string_view target) {
    std::string out;
    out.reserve(target.size());
    for (unsigned char c : target) {
        if (c <= 0x20 || c >= 0x7F) {
            AppendPercentEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string BuildRequest(RequestKind kind, const CRequestJob& job, const HttpResponseInfo& response,
                         int64_t existingSize, const CAppSettings& settings) {
    std::string target = EncodeRequestTarget(job.requestTarget);
    std::string out;
    out.reserve(256 + target.size() + job.referer.size() + job.cookieLine.size());
    switch (kind) {
        case RequestKind::PlainGet:
            // Kept alive, every form is HTTP/1.1 (the Host line is sent anyway).
            out += "GET " + target + (settings.keepAlive ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
            break;
        case RequestKind::RangedGet:
            out += "GET " + target + " HTTP/1.1\r\nFrom: \r\n";
            if (!settings.keepAlive) {
                out += "Connection: Close\r\n";
            }
            // Without a validator from the HEAD answer there is nothing to send in If-Range;
            // without a known length the range stays open-ended.
            if (!response.etag.empty() && SafeHeaderValue(response.etag)) {
                AppendHeader(out, "If-Range", response.etag);
            }
            out += "Range: bytes=" + std::to_string(existingSize) + "-";
            if (response.rangeEnd > 0) {
                out += std::to_string(response.rangeEnd - 1);
            }
            out += "\r\n";
            break;
        case RequestKind::Head:
            out += "HEAD " + target + " HTTP/1.1\r\nFrom: \r\n";
            break;
    }
    if (!job.referer.empty() && SafeHeaderValue(job.referer)) {
        AppendHeader(out, "Referer", job.referer);
    }
    AppendHeader(out, "User-Agent", UserAgentText(settings.userAgentId));
    if (!settings.acceptLanguage.empty() && SafeHeaderValue(settings.acceptLanguage)) {
        AppendHeader(out, "Accept-Language", settings.acceptLanguage);
    }
    if (!job.cookieLine.empty() && SafeHeaderValue(job.cookieLine)) {
        AppendHeader(out, "Cookie", job.cookieLine);
    }
    // The host comes from the URL as written; blanks and controls in it are escaped like the
    // target so the line stays one line.
    out += "Host: " + EncodeRequestTarget(job.host) + "\r\n\r\n";
    return out;
}

}  // namespace kuren
