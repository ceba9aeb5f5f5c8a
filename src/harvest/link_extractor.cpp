/*
 * Turns a saved page into lists of absolute URLs. CLinkExtractor::Scan runs a CHtmlTagReader over
 * the page at most twice. The first pass, from the body, collects image, anchor, frame and embed
 * values; a second pass from the start takes frames and meta refresh targets, and it runs only
 * when the first finds no body or no files. Resolve then feeds the kept values through ListWriter,
 * which makes each one absolute against the page's scheme, host and directory, percent-encodes
 * unsafe bytes and drops repeats with the SeenUrls table. ExtractPageLinks ties these steps
 * together for one page.
 */
#include "harvest/link_extractor.h"

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "harvest/char_references.h"
#include "harvest/extract_filter.h"
#include "harvest/html_tag_reader.h"
#include "platform/ascii.h"
#include "platform/text_encoding.h"
#include "settings/extract_options.h"

namespace kuren {

namespace {

// LooksLikePage takes a value ending in one of these, in any case, for a page.
constexpr std::string_view kPageExtensions[] = {".asp", ".php", ".jsp", ".cgi", ".html", ".htm"};

// The text from the last "." on; empty when there is none or a "/" follows it.
std::string_view ExtensionOf(std::string_view value) {
    // "a/b.png" gives ".png". "v1.2/page" gives nothing because a "/" follows the dot, and "dir/"
    // gives nothing.
    size_t dot = value.rfind('.');
    if (dot == std::string_view::npos || value.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return value.substr(dot);
}

// Closes the descriptor when the scope ends, so every return of Scan releases it.
class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { ::close(fd_); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

  private:
    int fd_;
};

// Retries when a signal interrupts the open. O_CLOEXEC keeps the descriptor from being inherited
// across exec.
int OpenPage(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// True when the value starts with a URL scheme ("name:" before any "/", "?" or "#").
bool HasScheme(std::string_view value) {
    // "javascript:void(0)" counts. "page.html" ends without a ":" and "a/b:c" stops at the "/", so
    // neither does.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (value.empty() || !letter(value[0])) {
        return false;
    }
    for (size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == ':') {
            return true;
        }
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

// Length of the well-formed UTF-8 character that starts value[i]; 0 when none does.
size_t Utf8CharAt(std::string_view value, size_t i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    // The lead byte fixes the length: 0xC0 and up gives 2, 0xE0 and up 3, 0xF0 and up 4. A byte
    // from 0x80 to 0xBF starts nothing, and the whole sequence must fit in the value and pass
    // IsValidUtf8.
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > value.size() || !IsValidUtf8(value.substr(i, length))) {
        return 0;
    }
    return length;
}

// Control bytes, blanks, DEL and bytes that are not UTF-8 (a Shift-JIS page) become %XX, so
// that a URL never breaks a line of a list file and is always valid text.
void AppendEncoded(std::string_view value, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < value.size();) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        // "%" is in this range, so an escape already in the value is copied unchanged.
        if (c > 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t length = c >= 0x80 ? Utf8CharAt(value, i) : 0;
        if (length > 0) {
            out.append(value.substr(i, length));
            i += length;
            continue;
        }
        // A blank becomes "%20", and a lone byte 0x82 becomes "%82".
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        ++i;
    }
}

// The strings of one list, for the repeat test: open addressing over indexes into the list, so
// that a page with many links costs neither a node nor a copy per URL.
class SeenUrls {
  public:
    // The table never grows. It is sized up front for the list plus every value to come, and the
    // capacity is a power of two of at least 16 so that hash & mask picks a slot. For 10 listed
    // and 20 incoming, wanted is 45 and the capacity is 64, so the load stays at most two thirds
    // while at most `incoming` values are added.
    SeenUrls(const std::vector<std::string>& list, size_t incoming) : list_(list) {
        // A small table stays in cache; linear probing copes with this load.
        size_t wanted = (list.size() + incoming) * 3 / 2;
        size_t capacity = 16;
        while (capacity < wanted) {
            capacity *= 2;
        }
        slots_.assign(capacity, Slot{});
        for (size_t i = 0; i < list.size(); ++i) {
            Insert(list[i], i);
        }
    }

    static size_t Hash(std::string_view url) { return std::hash<std::string_view>{}(url); }

    void Prefetch(size_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

    bool Insert(std::string_view url, size_t index) { return Insert(url, Hash(url), index); }

    // True when `url` was not there yet; it is then taken to live at list index `index`.
    bool Insert(std::string_view url, size_t hash, size_t index) {
        // The high bits are kept as a tag so that a slot with a different tag is passed without
        // touching the list's string; the low bits pick the start slot.
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.index == 0) {
                slot.tag = tag;
                // Lists of four thousand million URLs do not fit in memory anyway.
                slot.index = static_cast<uint32_t>(index + 1);
                return true;
            }
            // A slot reaches its string by list index, so that entry must exist before any later
            // lookup. Flush inserts with list_.size() and pushes the URL right after.
            if (slot.tag == tag && list_[slot.index - 1] == url) {
                return false;
            }
        }
    }

  private:
    struct Slot {
        uint32_t tag = 0;    // high bits of the hash
        uint32_t index = 0;  // list index + 1; 0 for a free slot
    };
    const std::vector<std::string>& list_;
    std::vector<Slot> slots_;
};

// Appends resolved values to one list, skipping strings it already holds.
class ListWriter {
  public:
    // host_ is the site root without its scheme prefix and is used by IsOnSite. Each Write appends
    // at most once, so `incoming` bounds both the reserve and the table.
    ListWriter(UrlScheme scheme, std::string_view siteRoot, std::string_view baseDirectory,
               std::vector<std::string>& list, size_t incoming)
        : scheme_(scheme),
          siteRoot_(siteRoot),
          host_(siteRoot.substr(SchemePrefix(scheme).size())),
          baseDirectory_(baseDirectory),
          list_(list),
          seen_(list, incoming) {
        list_.reserve(list_.size() + incoming);
        // The "/" the backward walk over the base directory meets, from its next-to-last
        // character on: one lookup per "../" instead of one walk per value.
        for (size_t i = 0; i + 1 < baseDirectory_.size(); ++i) {
            // For "/a/b/" the positions are 0 and 2. The final "/" is left out because a "../"
            // leaves the directory that slash closes.
            if (baseDirectory_[i] == '/') {
                slashes_.push_back(i);
            }
        }
    }
    // Flushes the last partial batch, so the list is complete only once the writer is destroyed.
    ~ListWriter() { Flush(); }
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    // Absolute values of a known scheme are kept as they are. "//" values take the page's scheme,
    // "/" values join the site root, and other relative values join the base directory, climbing
    // it first for each "../".
    void Write(std::string_view value, bool sameSiteOnly) {
        UrlScheme absolute;
        if (SchemeOf(value, &absolute)) {
            if (sameSiteOnly && !IsOnSite(value)) {
                return;
            }
            Append(value);
            return;
        }
        // Other schemes (ftp:, javascript:, data:) cannot be fetched; as paths they would
        // only make URLs that name nothing on this site.
        if (HasScheme(value)) {
            return;
        }
        if (value.substr(0, 2) == "//") {
            // Protocol-relative: the page's own scheme.
            const std::string_view prefix = SchemePrefix(scheme_);
            // The prefix loses its last two characters so that the value's own "//" takes their
            // place. The result is a view into scratch_, which the nested Write does not rejoin.
            std::string_view absolute = Join(prefix.substr(0, prefix.size() - 2), {}, value);
            if (!absolute.empty()) {
                Write(absolute, sameSiteOnly);
            }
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
        // At the root there is nothing to climb, so any "../" value is dropped.
        if (baseDirectory_ == "/") {
            return;
        }
        // Each "/" met walking the base directory backwards takes one more "../".
        size_t rest = 3;
        // With base "/a/b/", "../x" uses the slash at 2 and gives root + "/a/x". "../../x" steps
        // on to the slash at 0 and gives root + "/x". "../../../x" runs out of slashes.
        for (size_t k = slashes_.size(); k-- > 0;) {
            if (value.substr(rest, 3) == "../") {
                rest += 3;
                continue;
            }
            Append(Join(siteRoot_, baseDirectory_.substr(0, slashes_[k] + 1), value.substr(rest)));
            return;
        }
        // Climbs above the root: dropped.
    }

  private:
    // A prefix test alone would take "http://host.evil" for the site "http://host". The
    // http and https addresses of one host are one site.
    bool IsOnSite(std::string_view value) const {
        for (UrlScheme scheme : {UrlScheme::Http, UrlScheme::Https}) {
            const std::string_view prefix = SchemePrefix(scheme);
            if (value.substr(0, prefix.size()) != prefix) {
                continue;
            }
            std::string_view rest = value.substr(prefix.size());
            if (rest.substr(0, host_.size()) != host_) {
                return false;
            }
            if (rest.size() == host_.size()) {
                return true;
            }
            char next = rest[host_.size()];
            return next == '/' || next == '?' || next == '#';
        }
        return false;
    }

    // Parts too long together for a URL give an empty text, which Append drops.
    std::string_view Join(std::string_view a, std::string_view b, std::string_view c) {
        scratch_.clear();
        if (a.size() + b.size() + c.size() <= CLinkExtractor::kMaxUrlLength) {
            scratch_.append(a).append(b).append(c);
        }
        return scratch_;
    }

    // URLs wait in small batches so that the table slots they need are fetched ahead. A URL
    // longer than any server takes is dropped, so a page cannot blow up the output.
    void Append(std::string_view url) {
        // The length is checked once before encoding and again after it, since each escaped byte
        // takes three characters.
        if (url.empty() || url.size() > CLinkExtractor::kMaxUrlLength) {
            return;
        }
        // The URL is encoded straight into the next batch slot. A slot dropped for length is
        // reused by the next call, because pendingCount_ has not moved.
        Pending& pending = pending_[pendingCount_];
        pending.url.clear();
        AppendEncoded(url, pending.url);
        if (pending.url.size() > CLinkExtractor::kMaxUrlLength) {
            return;
        }
        ++pendingCount_;
        // The hash is taken from the encoded text, the same text the list stores. A raw blank and
        // a "%20" therefore count as one URL.
        pending.hash = SeenUrls::Hash(pending.url);
        seen_.Prefetch(pending.hash);
        if (pendingCount_ == kBatch) {
            Flush();
        }
    }

    // Inserts the batch in order. A new URL is moved into the list and its slot string cleared for
    // reuse; a repeat is left for the next Append to overwrite.
    void Flush() {
        for (size_t i = 0; i < pendingCount_; ++i) {
            Pending& pending = pending_[i];
            if (seen_.Insert(pending.url, pending.hash, list_.size())) {
                list_.push_back(std::move(pending.url));
                pending.url.clear();
            }
        }
        pendingCount_ = 0;
    }

    static constexpr size_t kBatch = 16;
    struct Pending {
        std::string url;
        size_t hash = 0;
    };

    UrlScheme scheme_;
    std::string_view siteRoot_;
    std::string_view host_;
    std::string_view baseDirectory_;
    std::vector<std::string>& list_;
    SeenUrls seen_;
    std::vector<size_t> slashes_;
    std::string scratch_;
    Pending pending_[kBatch];
    size_t pendingCount_ = 0;
};

}  // namespace

// Builds one string per stored value, in index order.
std::vector<std::string> CRawValues::ToStrings() const {
    std::vector<std::string> values;
    values.reserve(Size());
    for (size_t i = 0; i < Size(); ++i) {
        values.emplace_back((*this)[i]);
    }
    return values;
}

// An extension text of at most one character leaves no list, so only TypeAnyExtension lets values
// through. Otherwise the text is split on ";" with empty pieces dropped: ".jpg;;.png;" gives
// ".jpg" and ".png".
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
    // The query is cut first, so "photo.JPG?w=1" yields ".JPG", which matches a ".jpg" entry.
    std::string_view extension = ExtensionOf(value.substr(0, value.find('?')));
    if (extension.empty()) {
        return false;
    }
    for (const std::string& entry : *extensions_) {
        if (EqualsNoCase(extension, entry)) {
            return true;
        }
    }
    return false;
}

bool CLinkExtractor::PassesExtensionRule(std::string_view value) const {
    return (flags_ & TypeAnyExtension) != 0 || HasListedExtension(value);
}

// A value with a query, or with no extension (a directory or a bare name), may be a page. "b.png"
// is not one, while "b.png?x" is.
bool CLinkExtractor::LooksLikePage(std::string_view value) {
    if (value.find('?') != std::string_view::npos) {
        return true;
    }
    std::string_view extension = ExtensionOf(value);
    if (extension.empty()) {
        return true;
    }
    for (std::string_view page : kPageExtensions) {
        if (EqualsNoCase(extension, page)) {
            return true;
        }
    }
    return false;
}

// mailto links and fragment-only values such as "#top" are dropped, and the fragment is cut from
// the rest. One value can go to both lists: to pages_ when links are followed and it looks like a
// page, and to links_ when its extension passes.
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
        pages_.Add(value);
    }
    if (PassesExtensionRule(value)) {
        links_.Add(value);
    }
}

void CLinkExtractor::TakeRefresh(std::string_view content) {
    // Takes the first "url=" in any case that has at least one character after it. For "0;
    // URL=next.html" the target is "next.html", which runs to the end of the content. No later
    // match is tried, even when this target fails the extension rule.
    for (size_t p = 0; p + 5 <= content.size(); ++p) {
        if (EqualsNoCase(content.substr(p, 3), "url") && content[p + 3] == '=') {
            std::string_view target = content.substr(p + 4);
            if (PassesExtensionRule(target)) {
                links_.Add(target);
            }
            return;
        }
    }
}

bool CLinkExtractor::FindValue(std::string_view attributes, std::string_view name,
                               std::string_view& value) {
    if (!FindAttribute(attributes, name, value)) {
        return false;
    }
    // Character references are decoded only when an "&" is present. The decoded text lives in
    // decoded_, so `value` stays valid only until the next FindValue.
    if (value.find('&') != std::string_view::npos) {
        decoded_ = DecodeCharacterReferences(value);
        value = decoded_;
    }
    return true;
}

// Returns false only when no body is found. A read failure ends NextTag like the end of the page,
// so the caller checks ReadFailed. Meta tags are not used in this pass.
bool CLinkExtractor::FullScan(CHtmlTagReader& reader) {
    if (!reader.FindBody()) {
        return false;
    }
    std::string_view attributes;
    std::string_view value;
    for (;;) {
        HtmlTagKind kind = reader.NextTag(attributes);
        switch (kind) {
            case HtmlTagKind::None:
                return true;
            case HtmlTagKind::Img:
                if (FindValue(attributes, "src", value) && PassesExtensionRule(value)) {
                    images_.Add(value);
                }
                break;
            case HtmlTagKind::Anchor:
                if (FindValue(attributes, "href", value)) {
                    TakeAnchor(value);
                }
                break;
            case HtmlTagKind::Frame:
                if (FindValue(attributes, "src", value)) {
                    pages_.Add(value);
                }
                break;
            case HtmlTagKind::Meta:
                break;
            case HtmlTagKind::Embed:
                if (FindValue(attributes, "src", value) && PassesExtensionRule(value)) {
                    embeds_.Add(value);
                }
                break;
        }
    }
}

// Runs from the start of the page without looking for a body and takes only frame sources and
// refresh targets. Frames the full scan already took are added again, and the repeat test in
// ListWriter drops the copies.
void CLinkExtractor::FallbackScan(CHtmlTagReader& reader) {
    std::string_view attributes;
    std::string_view value;
    for (;;) {
        HtmlTagKind kind = reader.NextTag(attributes);
        if (kind == HtmlTagKind::None) {
            return;
        }
        if (kind == HtmlTagKind::Frame && FindValue(attributes, "src", value)) {
            pages_.Add(value);
        } else if (kind == HtmlTagKind::Meta && FindValue(attributes, "content", value)) {
            TakeRefresh(value);
        }
    }
}

bool CLinkExtractor::Scan(const std::string& path) {
    int fd = OpenPage(path);
    if (fd < 0) {
        return false;
    }
    FdCloser closer(fd);
    return ScanDescriptor(fd);
}

// Rewinds before each pass because a reader starts at the descriptor's current position, so a
// descriptor that cannot seek fails the scan. The first reader is scoped so that its buffered
// chunk is gone before the second pass.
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
    // The fallback runs when there is no body or the body gave no file, and it keeps what the
    // first pass collected.
    if (bodyFound && images_.Size() + links_.Size() + embeds_.Size() > 0) {
        return true;
    }
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        return false;
    }
    CHtmlTagReader reader(fd);
    FallbackScan(reader);
    return !reader.ReadFailed();
}

void CLinkExtractor::Resolve(UrlScheme scheme, std::string_view host, std::string_view plainPath,
                             std::vector<std::string>& output,
                             std::vector<std::string>* follow) const {
    // For plainPath "/a/b/page.html" the base directory is "/a/b/". A path without "/" gives an
    // empty one.
    size_t lastSlash = plainPath.rfind('/');
    std::string_view baseDirectory = lastSlash == std::string_view::npos
                                         ? std::string_view{}
                                         : plainPath.substr(0, lastSlash + 1);
    std::string siteRoot(SchemePrefix(scheme));
    siteRoot.append(host);

    if (follow != nullptr && (flags_ & TypeFollowLinks) != 0) {
        // Only the linked pages are analysed; the files of this page are not wanted.
        output.clear();
    } else {
        // Only the lists that will be written are counted, which is what the table size needs.
        size_t incoming = 0;
        incoming += (flags_ & TypeImages) != 0 ? images_.Size() : 0;
        incoming += (flags_ & TypeLinks) != 0 ? links_.Size() : 0;
        incoming += (flags_ & TypeEmbeds) != 0 ? embeds_.Size() : 0;
        // The writer is scoped to this block, so its last batch reaches output before the follow
        // list is written.
        ListWriter writer(scheme, siteRoot, baseDirectory, output, incoming);
        if ((flags_ & TypeImages) != 0) {
            for (size_t i = 0; i < images_.Size(); ++i) {
                std::string_view value = images_[i];
                writer.Write(value, false);
            }
        }
        if ((flags_ & TypeLinks) != 0) {
            for (size_t i = 0; i < links_.Size(); ++i) {
                std::string_view value = links_[i];
                writer.Write(value, false);
            }
        }
        if ((flags_ & TypeEmbeds) != 0) {
            for (size_t i = 0; i < embeds_.Size(); ++i) {
                std::string_view value = embeds_[i];
                writer.Write(value, false);
            }
        }
    }
    // Followed pages must stay on the same host over http or https. They are appended to `follow`,
    // which is not cleared, and entries it already holds are not added again.
    if (follow != nullptr) {
        ListWriter writer(scheme, siteRoot, baseDirectory, *follow, pages_.Size());
        for (size_t i = 0; i < pages_.Size(); ++i) {
            std::string_view value = pages_[i];
            writer.Write(value, true);
        }
    }
}

// Works on a copy of the options so that rebuilding the combined list leaves the caller's record
// as it was. When the scan fails, it returns false before either list is touched.
bool ExtractPageLinks(const CExtractOptions& options, const std::string& pagePath, UrlScheme scheme,
                      std::string_view host, std::string_view plainPath,
                      std::vector<std::string>& output, std::vector<std::string>* follow) {
    CExtractOptions copy = options;
    RebuildCombinedExtensions(copy);
    CLinkExtractor extractor(copy.typeFlags, copy.combinedExtensions);
    if (!extractor.Scan(pagePath)) {
        return false;
    }
    extractor.Resolve(scheme, host, plainPath, output, follow);
    return true;
}

}  // namespace kuren
