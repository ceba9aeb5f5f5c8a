#include "harvest/link_extractor.h"

#include <cerrno>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

#include "harvest/html_tag_reader.h"
#include "settings/extract_options.h"

namespace kuren {

namespace {

constexpr std::string_view kPageExtensions[] = {".asp", ".php", ".jsp", ".cgi", ".html", ".htm"};

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The text from the last "." on; empty when there is none or a "/" follows it.
std::string_view ExtensionOf(std::string_view value) {
    size_t dot = value.rfind('.');
    if (dot == std::string_view::npos || value.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return value.substr(dot);
}

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { ::close(fd_); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

  private:
    int fd_;
};

int OpenPage(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Appends resolved values to one list, skipping strings it already holds.
class ListWriter {
  public:
    ListWriter(std::string_view siteRoot, std::string_view baseDirectory,
               std::vector<std::string>& list)
        : siteRoot_(siteRoot), baseDirectory_(baseDirectory), list_(list) {
        seen_.reserve(list.size() * 2);
        for (const std::string& entry : list) {
            seen_.insert(entry);
        }
    }

    void Write(std::string_view value, bool sameSiteOnly) {
        if (StartsWithNoCase(value, "http://")) {
            if (sameSiteOnly && !IsOnSite(value)) {
                return;
            }
            Append(std::string(value));
            return;
        }
        if (!value.empty() && value[0] == '/') {
            Append(Join(siteRoot_, {}, value));
            return;
        }
        if (value.substr(0, 3) != "../") {
            Append(Join(siteRoot_, baseDirectory_, value));
            return;
        }
        if (baseDirectory_ == "/") {
            return;
        }
        // Each "/" met walking the base directory backwards takes one more "../".
        size_t rest = 3;
        for (ptrdiff_t i = static_cast<ptrdiff_t>(baseDirectory_.size()) - 2; i >= 0; --i) {
            if (baseDirectory_[static_cast<size_t>(i)] != '/') {
                continue;
            }
            if (value.substr(rest, 3) == "../") {
                rest += 3;
                continue;
            }
            Append(Join(siteRoot_, baseDirectory_.substr(0, static_cast<size_t>(i) + 1),
                        value.substr(rest)));
            return;
        }
        // Climbs above the root: dropped.
    }

  private:
    // A prefix test alone would take "http://host.evil" for the site "http://host".
    bool IsOnSite(std::string_view value) const {
        if (value.substr(0, siteRoot_.size()) != siteRoot_) {
            return false;
        }
        if (value.size() == siteRoot_.size()) {
            return true;
        }
        char next = value[siteRoot_.size()];
        return next == '/' || next == '?' || next == '#';
    }

    static std::string Join(std::string_view a, std::string_view b, std::string_view c) {
        std::string joined;
        joined.reserve(a.size() + b.size() + c.size());
        joined.append(a).append(b).append(c);
        return joined;
    }

    void Append(std::string url) {
        if (seen_.insert(url).second) {
            list_.push_back(std::move(url));
        }
    }

    std::string_view siteRoot_;
    std::string_view baseDirectory_;
    std::vector<std::string>& list_;
    std::unordered_set<std::string> seen_;
};

}  // namespace

CLinkExtractor::CLinkExtractor(uint32_t typeFlags, std::string_view combinedExtensions)
    : flags_(typeFlags) {
    if (combinedExtensions.size() <= 1) {
        return;
    }
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= combinedExtensions.size()) {
        size_t end = combinedExtensions.find(';', start);
        if (end == std::string_view::npos) {
            end = combinedExtensions.size();
        }
        if (end > start) {
            list.emplace_back(combinedExtensions.substr(start, end - start));
        }
        start = end + 1;
    }
    extensions_ = std::move(list);
}

bool CLinkExtractor::HasListedExtension(std::string_view value) const {
    if (!extensions_) {
        return false;
    }
    std::string_view extension = ExtensionOf(value.substr(0, value.find('?')));
    if (extension.empty()) {
        return false;
    }
    for (const std::string& entry : *extensions_) {
        if (EqualNoCase(extension, entry)) {
            return true;
        }
    }
    return false;
}

bool CLinkExtractor::PassesExtensionRule(std::string_view value) const {
    return (flags_ & TypeAnyExtension) != 0 || HasListedExtension(value);
}

bool CLinkExtractor::LooksLikePage(std::string_view value) {
    if (value.find('?') != std::string_view::npos) {
        return true;
    }
    std::string_view extension = ExtensionOf(value);
    if (extension.empty()) {
        return true;
    }
    for (std::string_view page : kPageExtensions) {
        if (EqualNoCase(extension, page)) {
            return true;
        }
    }
    return false;
}

void CLinkExtractor::TakeAnchor(std::string_view value) {
    if (StartsWithNoCase(value, "mailto:")) {
        return;
    }
    size_t hash = value.find('#');
    if (hash == 0) {
        return;
    }
    value = value.substr(0, hash);
    if ((flags_ & TypeFollowLinks) != 0 && LooksLikePage(value)) {
        pages_.emplace_back(value);
    }
    if (PassesExtensionRule(value)) {
        links_.emplace_back(value);
    }
}

void CLinkExtractor::TakeRefresh(std::string_view content) {
    for (size_t p = 0; p + 5 <= content.size(); ++p) {
        if (EqualNoCase(content.substr(p, 3), "url") && content[p + 3] == '=') {
            std::string_view target = content.substr(p + 4);
            if (PassesExtensionRule(target)) {
                links_.emplace_back(target);
            }
            return;
        }
    }
}

bool CLinkExtractor::FullScan(CHtmlTagReader& reader) {
    if (!reader.FindBody()) {
        return false;
    }
    std::string_view attributes;
    std::string_view value;
    for (;;) {
        HtmlTagKind kind = reader.NextTag(attributes);
        switch (kind) {
            case TagNone:
                return true;
            case TagImg:
                if (FindAttribute(attributes, "src", value) && PassesExtensionRule(value)) {
                    images_.emplace_back(value);
                }
                break;
            case TagAnchor:
                if (FindAttribute(attributes, "href", value)) {
                    TakeAnchor(value);
                }
                break;
            case TagFrame:
                if (FindAttribute(attributes, "src", value)) {
                    pages_.emplace_back(value);
                }
                break;
            case TagMeta:
                break;
            case TagEmbed:
                if (FindAttribute(attributes, "src", value) && PassesExtensionRule(value)) {
                    embeds_.emplace_back(value);
                }
                break;
        }
    }
}

void CLinkExtractor::FallbackScan(CHtmlTagReader& reader) {
    std::string_view attributes;
    std::string_view value;
    for (;;) {
        HtmlTagKind kind = reader.NextTag(attributes);
        if (kind == TagNone) {
            return;
        }
        if (kind == TagFrame && FindAttribute(attributes, "src", value)) {
            pages_.emplace_back(value);
        } else if (kind == TagMeta && FindAttribute(attributes, "content", value)) {
            TakeRefresh(value);
        }
    }
}

bool CLinkExtractor::Scan(const std::string& path) {
    bool bodyFound = false;
    {
        int fd = OpenPage(path);
        if (fd < 0) {
            return false;
        }
        FdCloser closer(fd);
        CHtmlTagReader reader(fd);
        bodyFound = FullScan(reader);
        if (reader.ReadFailed()) {
            return false;
        }
    }
    if (bodyFound && images_.size() + links_.size() + embeds_.size() > 0) {
        return true;
    }
    int fd = OpenPage(path);
    if (fd < 0) {
        return false;
    }
    FdCloser closer(fd);
    CHtmlTagReader reader(fd);
    FallbackScan(reader);
    return !reader.ReadFailed();
}

bool CLinkExtractor::ScanDescriptor(int fd) {
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        return false;
    }
    bool bodyFound = false;
    {
        CHtmlTagReader reader(fd);
        bodyFound = FullScan(reader);
        if (reader.ReadFailed()) {
            return false;
        }
    }
    if (bodyFound && images_.size() + links_.size() + embeds_.size() > 0) {
        return true;
    }
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        return false;
    }
    CHtmlTagReader reader(fd);
    FallbackScan(reader);
    return !reader.ReadFailed();
}

void CLinkExtractor::Resolve(std::string_view host, std::string_view plainPath,
                             std::vector<std::string>& output,
                             std::vector<std::string>* follow) const {
    size_t lastSlash = plainPath.rfind('/');
    std::string_view baseDirectory = lastSlash == std::string_view::npos
                                         ? std::string_view{}
                                         : plainPath.substr(0, lastSlash + 1);
    std::string siteRoot = "http://";
    siteRoot.append(host);

    if (follow != nullptr && (flags_ & TypeFollowLinks) != 0) {
        // Only the linked pages are analysed; the files of this page are not wanted.
        output.clear();
    } else {
        ListWriter writer(siteRoot, baseDirectory, output);
        if ((flags_ & TypeImages) != 0) {
            for (const std::string& value : images_) {
                writer.Write(value, false);
            }
        }
        if ((flags_ & TypeLinks) != 0) {
            for (const std::string& value : links_) {
                writer.Write(value, false);
            }
        }
        if ((flags_ & TypeEmbeds) != 0) {
            for (const std::string& value : embeds_) {
                writer.Write(value, false);
            }
        }
    }
    if (follow != nullptr) {
        ListWriter writer(siteRoot, baseDirectory, *follow);
        for (const std::string& value : pages_) {
            writer.Write(value, true);
        }
    }
}

}  // namespace kuren
