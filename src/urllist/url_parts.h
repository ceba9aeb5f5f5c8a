#pragma once

#include <string>
#include <string_view>

namespace kuren {

// The schemes a URL may have; both split alike and share one storage tree.
enum class UrlScheme { Http, Https };

// "http://" or "https://".
std::string_view SchemePrefix(UrlScheme scheme);
// 80 or 443.
int DefaultPort(UrlScheme scheme);
// The scheme the text begins with (any case); false when it is neither.
bool SchemeOf(std::string_view text, UrlScheme* scheme);

// A URL taken apart. Only "http://" and "https://" URLs split; on failure `error` holds
// "URLｴﾗｰ" and no other field is to be used.
struct CUrlParts {
    UrlScheme scheme = UrlScheme::Http;
    std::string host;      // after the scheme up to the next "/" or "?", as written (port included)
    std::string url;       // fragment removed, "/" put after the host when there is no path
    std::string path;      // from the first "/" after the host, query included
    std::string fileName;  // after the last "/" of plainPath
    std::string plainPath;  // path cut at its first "?"
    std::string error;      // empty on success

    bool ok() const { return error.empty(); }

    static CUrlParts Split(std::string_view text);
    // The `host` of Split without building the other fields; empty when the text does not split.
    static std::string_view HostOf(std::string_view text);
};

// The same split as views into the text, for callers that split many URLs. `url` is the text
// up to the fragment. When `slashMissing` is set the URL has no "/" after the host: `path` is
// then only the query (or empty), and Split's `url` and `path` get a "/" in front of it.
struct CUrlPartsView {
    UrlScheme scheme = UrlScheme::Http;
    std::string_view host;
    std::string_view url;
    std::string_view path;
    std::string_view fileName;
    std::string_view plainPath;
    bool slashMissing = false;

    // False when the text is not a URL; the fields are then empty.
    static bool Split(std::string_view text, CUrlPartsView* parts);
};

// True when the file name of the URL holds a decimal digit; false when it does not split.
bool HasDigitInName(std::string_view url);

}  // namespace kuren
