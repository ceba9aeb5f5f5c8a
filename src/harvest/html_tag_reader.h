#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kuren {

// Kinds of the tags the link extractor looks at.
enum class HtmlTagKind {
    None,
    Img,
    Anchor,
    Frame,  // frame and iframe
    Meta,
    Embed,
};

// A small tag scanner over a saved page, read sequentially in chunks. It is not an HTML parser:
// it finds "<", reads a tag name of at most 8 characters and the raw attribute text up to the
// next ">". Tab, CR and LF are handed out as blanks.
class CHtmlTagReader {
  public:
    static constexpr size_t kChunkSize = 1024;
    // A page is untrusted: a tag whose attribute text grows beyond this is skipped whole, so
    // memory stays bounded whatever the page holds.
    static constexpr size_t kMaxAttributeText = size_t{1} << 20;

    // Reads from the current position of `fd`; the descriptor stays the caller's.
    explicit CHtmlTagReader(int fd);

    // Moves just past the first "<body" (any case). False when the page ends first.
    bool FindBody();

    // The next tag of the table above, with its attribute text; HtmlTagKind::None at the end of the
    // page. The text stays valid until the next call.
    HtmlTagKind NextTag(std::string_view& attributes);

    // True when a read of the page failed (as opposed to reaching its end).
    bool ReadFailed() const { return readFailed_; }

  private:
    // One character, blanks folded; -1 at the end.
    int Get() {
        if (pos_ == count_ && !Fill()) {
            return -1;
        }
        unsigned char c = chunk_[pos_++];
        return (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    }
    bool Fill();
    bool SkipPastOpen();
    // Reads up to the next ">"; false at the end of the page.
    bool ReadAttributeText(bool& overflow);

    int fd_;
    char chunk_[kChunkSize];
    size_t pos_ = 0;
    size_t count_ = 0;
    bool end_ = false;
    bool readFailed_ = false;
    std::string attributes_;
};

// The value of attribute `wanted` (any case) in a tag's attribute text, quotes removed.
// False when the attribute is not there. The text is taken to end at a NUL byte.
bool FindAttribute(std::string_view text, std::string_view wanted, std::string_view& value);

}  // namespace kuren
