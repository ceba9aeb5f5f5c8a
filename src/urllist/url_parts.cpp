#include "urllist/url_parts.h"

namespace kuren {

namespace {

constexpr std::string_view kScheme = "http://";

bool StartsWithSchemeNoCase(std::string_view text) {
    if (text.size() < kScheme.size()) {
        return false;
    }
    for (size_t i = 0; i < kScheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kScheme[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

CUrlParts CUrlParts::Split(std::string_view text) {
    CUrlParts parts;
    if (!StartsWithSchemeNoCase(text) || text.size() == kScheme.size() ||
        text[kScheme.size()] == '/') {
        parts.error = "URLｴﾗｰ";
        return parts;
    }
    size_t slash = text.find('/', kScheme.size());
    if (slash == std::string_view::npos) {
        parts.host = std::string(text.substr(kScheme.size()));
        parts.path = "/";
        parts.plainPath = "/";
        parts.url = std::string(text) + "/";
        return parts;
    }
    size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        text = text.substr(0, hash);
    }
    parts.url = std::string(text);
    // The fragment may have started inside the host; the path then starts after it.
    slash = text.find('/', kScheme.size());
    if (slash == std::string_view::npos) {
        parts.host = std::string(text.substr(kScheme.size()));
        parts.path = "/";
        parts.plainPath = "/";
        parts.url += "/";
        if (parts.host.empty()) {
            parts = CUrlParts{};
            parts.error = "URLｴﾗｰ";
        }
        return parts;
    }
    parts.host = std::string(text.substr(kScheme.size(), slash - kScheme.size()));
    parts.path = std::string(text.substr(slash));
    parts.plainPath = parts.path.substr(0, parts.path.find('?'));
    parts.fileName = parts.plainPath.substr(parts.plainPath.rfind('/') + 1);
    return parts;
}

}  // namespace kuren

namespace kuren {

std::string_view CUrlParts::HostOf(std::string_view text) {
    if (!StartsWithSchemeNoCase(text) || text.size() == kScheme.size() ||
        text[kScheme.size()] == '/') {
        return {};
    }
    if (text.find('/', kScheme.size()) == std::string_view::npos) {
        return text.substr(kScheme.size());
    }
    text = text.substr(0, text.find('#'));
    size_t slash = text.find('/', kScheme.size());
    if (slash == std::string_view::npos) {
        return text.substr(kScheme.size());
    }
    return text.substr(kScheme.size(), slash - kScheme.size());
}

bool HasDigitInName(std::string_view url) {
    CUrlParts parts = CUrlParts::Split(url);
    for (char c : parts.fileName) {
        if (c >= '0' && c <= '9') {
            return true;
        }
    }
    return false;
}

}  // namespace kuren
