#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "urllist/url_parts.h"

namespace kuren {

class CHtmlTagReader;
struct CExtractOptions;

// Raw attribute values in document order, repeats kept, stored end to end in one buffer so that
// a page with many links costs no allocation per value.
class CRawValues {
  public:
    void Add(std::string_view value) {
        text_.append(value);
        ends_.push_back(text_.size());
    }
    size_t Size() const { return ends_.size(); }
    std::string_view operator[](size_t i) const {
        size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(start, ends_[i] - start);
    }
    std::vector<std::string> ToStrings() const;

  private:
    std::string text_;
    std::vector<size_t> ends_;
};

// Collects the URLs a saved page links to: the values of a few attributes of a few tags,
// filtered by extension, resolved against the page URL, without repeats. One per page:
// construct, scan, resolve.
class CLinkExtractor {
  public:
    // Resolved URLs longer than this are dropped: no server takes them, and a hostile page
    // could otherwise turn a long page URL and many short values into gigabytes of output.
    static constexpr size_t kMaxUrlLength = 8 * 1024;

    // `typeFlags` is the TYPE word; `combinedExtensions` the combined list of the options.
    CLinkExtractor(uint32_t typeFlags, std::string_view combinedExtensions);

    // Scans the page at `path` (full scan, then the fallback scan when needed). False when the
    // page cannot be opened or read; what was collected stays.
    bool Scan(const std::string& path);
    // The same over an open seekable descriptor, read from its first byte; it stays open.
    bool ScanDescriptor(int fd);

    // Appends the resolved URLs to `output` and, when `follow` is given, the pages to analyse
    // next to `follow`. `scheme`, `host` and `plainPath` are those of the page's URL: the site
    // root and protocol-relative values take the page's scheme, and a followed page may be on
    // either scheme of the same host.
    void Resolve(UrlScheme scheme, std::string_view host, std::string_view plainPath,
                 std::vector<std::string>& output, std::vector<std::string>* follow) const;
    // The same for an http page.
    void Resolve(std::string_view host, std::string_view plainPath,
                 std::vector<std::string>& output, std::vector<std::string>* follow) const {
        Resolve(UrlScheme::Http, host, plainPath, output, follow);
    }

    // Whether a value passes the extension rule / the page test.
    bool PassesExtensionRule(std::string_view value) const;
    bool HasListedExtension(std::string_view value) const;
    static bool LooksLikePage(std::string_view value);

    // The raw lists: image, link, page and embed values as found, references decoded.
    std::vector<std::string> Images() const { return images_.ToStrings(); }
    std::vector<std::string> Links() const { return links_.ToStrings(); }
    std::vector<std::string> Pages() const { return pages_.ToStrings(); }
    std::vector<std::string> Embeds() const { return embeds_.ToStrings(); }
    const std::optional<std::vector<std::string>>& Extensions() const { return extensions_; }

  private:
    bool FullScan(CHtmlTagReader& reader);
    void FallbackScan(CHtmlTagReader& reader);
    void TakeAnchor(std::string_view value);
    void TakeRefresh(std::string_view content);
    // An attribute's value as a browser reads it: character references decoded ("&amp;" is
    // "&"). The view stays valid until the next call.
    bool FindValue(std::string_view attributes, std::string_view name, std::string_view& value);

    uint32_t flags_;
    std::optional<std::vector<std::string>> extensions_;
    CRawValues images_;
    CRawValues links_;
    CRawValues pages_;
    CRawValues embeds_;
    std::string decoded_;
};

// One page of an HTML fetch run: rebuilds the combined extension list (on a copy, so a worker
// never writes the shared record), scans the saved page and resolves its values against the
// page's `scheme`, `host` and `plainPath`. False when the page cannot be read; the lists are
// then unchanged.
bool ExtractPageLinks(const CExtractOptions& options, const std::string& pagePath, UrlScheme scheme,
                      std::string_view host, std::string_view plainPath,
                      std::vector<std::string>& output, std::vector<std::string>* follow);
// The same for an http page.
inline bool ExtractPageLinks(const CExtractOptions& options, const std::string& pagePath,
                             std::string_view host, std::string_view plainPath,
                             std::vector<std::string>& output, std::vector<std::string>* follow) {
    return ExtractPageLinks(options, pagePath, UrlScheme::Http, host, plainPath, output, follow);
}

}  // namespace kuren
