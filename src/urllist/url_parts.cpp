#include "urllist/url_parts.h"
#include "platform/ascii.h"

namespace kuren {

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

}  // namespace

std::string_view SchemePrefix(UrlScheme scheme) {
    return scheme == UrlScheme::Https ? kHttps : kHttp;
}

int DefaultPort(UrlScheme scheme) {
    return scheme == UrlScheme::Https ? 443 : 80;
}

bool SchemeOf(std::string_view text, UrlScheme* scheme) {
    if (StartsWithNoCase(text, kHttp)) {
        *scheme = UrlScheme::Http;
        return true;
    }
    if (StartsWithNoCase(text, kHttps)) {
        *scheme = UrlScheme::Https;
        return true;
    }
    return false;
}

bool CUrlPartsView::Split(std::string_view text, CUrlPartsView* parts) {
    *parts = CUrlPartsView{};
    UrlScheme scheme = UrlScheme::Http;
    if (!SchemeOf(text, &scheme)) {
        return false;
    }
    const std::string_view kScheme = SchemePrefix(scheme);
    if (text.size() == kScheme.size() || text[kScheme.size()] == '/') {
        return false;
    }
    parts->scheme = scheme;
    // Without any "/" after the scheme the whole rest is the host, "#" included.
    if (text.find('/', kScheme.size()) != std::string_view::npos) {
        text = text.substr(0, text.find('#'));
    }
    size_t slash = text.find('/', kScheme.size());
    if (slash == std::string_view::npos) {
        // The fragment may have started inside the host; the path then starts after it.
        parts->host = text.substr(kScheme.size());
        if (parts->host.empty()) {
            return false;
        }
        parts->url = text;
        parts->path = "/";
        parts->plainPath = "/";
        parts->slashAppended = true;
        return true;
    }
    parts->host = text.substr(kScheme.size(), slash - kScheme.size());
    parts->url = text;
    parts->path = text.substr(slash);
    parts->plainPath = parts->path.substr(0, parts->path.find('?'));
    parts->fileName = parts->plainPath.substr(parts->plainPath.rfind('/') + 1);
    return true;
}

CUrlParts CUrlParts::Split(std::string_view text) {
    CUrlParts parts;
    CUrlPartsView view;
    if (!CUrlPartsView::Split(text, &view)) {
        parts.error = "URLｴﾗｰ";
        return parts;
    }
    parts.scheme = view.scheme;
    parts.host.assign(view.host);
    parts.url.reserve(view.url.size() + 1);
    parts.url.assign(view.url);
    if (view.slashAppended) {
        parts.url.push_back('/');
    }
    parts.path.assign(view.path);
    parts.fileName.assign(view.fileName);
    parts.plainPath.assign(view.plainPath);
    return parts;
}

std::string_view CUrlParts::HostOf(std::string_view text) {
    CUrlPartsView view;
    CUrlPartsView::Split(text, &view);
    return view.host;
}

bool HasDigitInName(std::string_view url) {
    CUrlPartsView view;
    CUrlPartsView::Split(url, &view);
    for (char c : view.fileName) {
        if (c >= '0' && c <= '9') {
            return true;
        }
    }
    return false;
}

}  // namespace kuren
