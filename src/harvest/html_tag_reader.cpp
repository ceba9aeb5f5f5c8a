/*
 * Scans a saved HTML page for a few tag kinds without parsing it. Fill reads the descriptor in
 * chunks, Get and SkipPastOpen walk the chunk and refill it, and FindBody and NextTag build on
 * them to stop just past "<body" or to hand out the attribute text of the next img, a, frame,
 * iframe, meta or embed tag. The members pos_, count_ and end_ are shared by every reader of the
 * chunk, so each call carries on exactly where the previous one stopped. FindAttribute then pulls
 * one named value out of such text and keeps no state.
 */
#include "harvest/html_tag_reader.h"
#include "platform/ascii.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kuren {

namespace {

// Names are compared in any case, and iframe shares the Frame kind. Every other name, closing tags
// such as "/a" included, gives None.
HtmlTagKind KindOfName(std::string_view name) {
    if (EqualsNoCase(name, "img")) {
        return HtmlTagKind::Img;
    }
    if (EqualsNoCase(name, "a")) {
        return HtmlTagKind::Anchor;
    }
    if (EqualsNoCase(name, "frame") || EqualsNoCase(name, "iframe")) {
        return HtmlTagKind::Frame;
    }
    if (EqualsNoCase(name, "meta")) {
        return HtmlTagKind::Meta;
    }
    if (EqualsNoCase(name, "embed")) {
        return HtmlTagKind::Embed;
    }
    return HtmlTagKind::None;
}

}  // namespace

CHtmlTagReader::CHtmlTagReader(int fd) : fd_(fd) {
    attributes_.reserve(kChunkSize);
}

// Refills the whole chunk and restarts pos_ at 0. A read error stops the loop but keeps the bytes
// already read, so they are still scanned; ReadFailed reports the error afterwards.
bool CHtmlTagReader::Fill() {
    if (end_) {
        return false;
    }
    // Short reads are retried so that only the true end of the page ends the chunk early.
    size_t got = 0;
    while (got < kChunkSize) {
        ssize_t n = ::read(fd_, chunk_ + got, kChunkSize - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            readFailed_ = true;
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    pos_ = 0;
    count_ = got;
    // A short chunk comes only from the end of the page or an error, so no read is tried again
    // once end_ is set.
    if (got < kChunkSize) {
        end_ = true;
    }
    return got > 0;
}

bool CHtmlTagReader::SkipPastOpen() {
    for (;;) {
        // Only the unread part of the chunk is searched. When no "<" is left, the rest is consumed
        // and the next chunk is searched.
        const void* hit = std::memchr(chunk_ + pos_, '<', count_ - pos_);
        if (hit != nullptr) {
            pos_ = static_cast<size_t>(static_cast<const char*>(hit) - chunk_) + 1;
            return true;
        }
        pos_ = count_;
        if (!Fill()) {
            return false;
        }
    }
}

bool CHtmlTagReader::FindBody() {
    static constexpr char kBody[] = "body";
    if (!SkipPastOpen()) {
        return false;
    }
    // Matches "body" one character at a time after a "<". A "<" met midway restarts the match
    // without skipping, so "<b<body" is still found; any other mismatch skips to the next "<".
    for (;;) {
        size_t matched = 0;
        bool restart = false;
        while (matched < 4) {
            int c = Get();
            if (c < 0) {
                return false;
            }
            if (c == '<') {
                restart = true;
                break;
            }
            if (LowerAscii(static_cast<char>(c)) != kBody[matched]) {
                break;
            }
            ++matched;
        }
        if (matched == 4) {
            return true;
        }
        if (!restart && !SkipPastOpen()) {
            return false;
        }
    }
}

// Collects the text up to the next ">", over as many chunks as it spans, with blanks folded as in
// Get. Past kMaxAttributeText the buffer is freed and the rest is only skipped, so the reader
// still ends just past the ">".
bool CHtmlTagReader::ReadAttributeText(bool& overflow) {
    attributes_.clear();
    overflow = false;
    for (;;) {
        if (pos_ == count_ && !Fill()) {
            return false;
        }
        const char* start = chunk_ + pos_;
        size_t avail = count_ - pos_;
        const void* hit = std::memchr(start, '>', avail);
        size_t take =
            hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - start) : avail;
        if (!overflow) {
            if (attributes_.size() + take > kMaxAttributeText) {
                overflow = true;
                attributes_.clear();
                attributes_.shrink_to_fit();
            } else {
                size_t from = attributes_.size();
                attributes_.resize(from + take);
                char* out = attributes_.data() + from;
                for (size_t i = 0; i < take; ++i) {
                    char c = start[i];
                    out[i] = (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
                }
            }
        }
        pos_ += take;
        if (hit != nullptr) {
            ++pos_;
            return true;
        }
    }
}

HtmlTagKind CHtmlTagReader::NextTag(std::string_view& attributes) {
    for (;;) {
        if (!SkipPastOpen()) {
            return HtmlTagKind::None;
        }
        char name[9];
        size_t length = 0;
        bool closed = false;
        // A name stops at a blank, at ">" or after 8 characters. The longest known name, "iframe",
        // has 6, so an 8-character name always maps to None.
        while (length < 8) {
            int c = Get();
            if (c < 0) {
                return HtmlTagKind::None;
            }
            if (c == ' ') {
                break;
            }
            if (c == '>') {
                closed = true;  // no attributes: nothing to collect
                break;
            }
            name[length++] = static_cast<char>(c);
        }
        // A tag closed right after its name, such as "<a>", has no attribute and is passed over.
        if (closed) {
            continue;
        }
        HtmlTagKind kind = KindOfName(std::string_view(name, length));
        // The text of an unknown tag is not read; the search resumes at the next "<".
        if (kind == HtmlTagKind::None) {
            continue;
        }
        bool overflow = false;
        if (!ReadAttributeText(overflow)) {
            return HtmlTagKind::None;
        }
        if (overflow) {
            continue;
        }
        attributes = attributes_;
        return kind;
    }
}

// A word followed by "=" (blanks allowed around it) is a name with a value, and a word without one
// is passed over. For alt  src = "a b.png" and wanted "src", "alt" is skipped and the value is a
// b.png.
bool FindAttribute(std::string_view text, std::string_view wanted, std::string_view& value) {
    // The attribute text was a C string in the program's earliest form; a NUL ends it.
    text = text.substr(0, text.find('\0'));
    const size_t n = text.size();
    size_t i = 0;
    for (;;) {
        while (i < n && text[i] == ' ') {
            ++i;
        }
        if (i >= n) {
            return false;
        }
        size_t start = i;
        size_t nameLength = 0;
        for (;;) {
            while (i < n && text[i] != '=' && text[i] != ' ') {
                ++i;
            }
            if (i >= n) {
                return false;
            }
            nameLength = i - start;
            if (text[i] == '=') {
                break;
            }
            while (i < n && text[i] == ' ') {
                ++i;
            }
            if (i >= n) {
                return false;
            }
            if (text[i] == '=') {
                break;
            }
            start = i;  // the word before was an attribute without a value
        }
        ++i;  // the "="
        while (i < n && text[i] == ' ') {
            ++i;
        }
        size_t valueStart = 0;
        size_t valueEnd = 0;
        // A quoted value runs to the same quote, or to the end when it is never closed. An
        // unquoted value ends at the next blank, and a "=" at the very end gives an empty value.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            char quote = text[i++];
            valueStart = i;
            while (i < n && text[i] != quote) {
                ++i;
            }
            valueEnd = i;
            if (i < n) {
                ++i;
            }
        } else {
            valueStart = i;
            while (i < n && text[i] != ' ') {
                ++i;
            }
            valueEnd = i;
        }
        // Values are skipped whole, so src=y inside a quoted value is never taken for an
        // attribute.
        if (EqualsNoCase(text.substr(start, nameLength), wanted)) {
            value = text.substr(valueStart, valueEnd - valueStart);
            return true;
        }
    }
}

}  // namespace kuren
