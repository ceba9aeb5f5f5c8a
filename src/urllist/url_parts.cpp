/*
 * Splits http and https URLs into host, path, plain path and file name. CUrlPartsView::Split does
 * all the parsing and returns views into the caller's text. CUrlParts::Split copies those views
 * into owned strings, and when the text has no "/" after the host it builds `url` and `path` with
 * one put in. HostOf and HasDigitInName reuse the view split without copying; on failure they read
 * the empty fields that Split leaves.
 */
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
    parts->scheme = scheme;
    const std::string_view kScheme = SchemePrefix(scheme);
    text = text.substr(0, text.find('#'));
    // The host ends where the path, the query or the fragment begins: "http://h?page=3" asks
    // host h for "/?page=3", and a "/" inside that query does not move the host's end.
    size_t hostEnd = text.find_first_of("/?", kScheme.size());
    if (hostEnd == std::string_view::npos) {
        hostEnd = text.size();
    }
    if (hostEnd == kScheme.size()) {
        return false;
    }
    parts->host = text.substr(kScheme.size(), hostEnd - kScheme.size());
    parts->url = text;
    parts->path = text.substr(hostEnd);
    if (parts->path.empty() || parts->path[0] != '/') {
        parts->slashMissing = true;
        parts->plainPath = "/";
        return true;
    }
    parts->plainPath = parts->path.substr(0, parts->path.find('?'));
    // rfind always finds at least the leading "/". Example: "/a/b.jpg?x" gives plainPath
    // "/a/b.jpg" and fileName "b.jpg".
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
    if (view.slashMissing) {
        size_t hostEnd = view.url.size() - view.path.size();
        parts.url.reserve(view.url.size() + 1);
        parts.url.append(view.url.substr(0, hostEnd));
        parts.url.push_back('/');
        parts.url.append(view.path);
        parts.path.reserve(view.path.size() + 1);
        parts.path.push_back('/');
        parts.path.append(view.path);
    } else {
        parts.url.assign(view.url);
        parts.path.assign(view.path);
    }
    parts.fileName.assign(view.fileName);
    parts.plainPath.assign(view.plainPath);
    return parts;
}

std::string_view CUrlParts::HostOf(std::string_view text) {
    CUrlPartsView view;
    // The result is ignored on purpose: Split resets the view first, so a failed split returns an
    // empty host.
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
