// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/http/content_disposition.h"

#include "platform/ascii.h"
#include "platform/text_encoding.h"

namespace kuren {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

bool IsHighByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

bool IsShiftJisLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsShiftJisTrail(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Characters RFC 8187 lets stand unencoded in an ext-value.
bool IsAttrChar(char c) {
    return IsTokenChar(c) && c != '*' && c != '\'' && c != '%';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One parameter value: a token or a quoted-string.
struct ParamValue {
    std::string text;  // unquoted, escapes resolved
    bool quoted = false;
};

class CDispositionReader {
  public:
    explicit CDispositionReader(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::string_view Token() {
        const size_t start = pos_;
        while (pos_ < text_.size() && IsTokenChar(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    // False when the value is missing or a quoted-string is not closed. A value that is not
    // UTF-8 is read again with Shift-JIS characters kept whole: servers send such names raw,
    // and a trail byte may be "\" or another ASCII byte.
    bool Value(ParamValue& value) {
        const size_t start = pos_;
        const bool read = ReadValue(value, false);
        if (read && IsValidUtf8(value.text)) {
            return true;
        }
        const size_t end = pos_;
        pos_ = start;
        ParamValue paired;
        if (ReadValue(paired, true)) {
            value = std::move(paired);
            return true;
        }
        pos_ = end;
        return read;
    }

  private:
    // With `pairs`, takes a whole Shift-JIS character into `out` when one starts here.
    bool TakePair(bool pairs, std::string& out) {
        if (!pairs || pos_ + 1 >= text_.size() || !IsShiftJisLead(text_[pos_]) ||
            !IsShiftJisTrail(text_[pos_ + 1])) {
            return false;
        }
        out.append(text_.substr(pos_, 2));
        pos_ += 2;
        return true;
    }

    bool ReadValue(ParamValue& value, bool pairs) {
        value = ParamValue{};
        if (!Take('"')) {
            while (pos_ < text_.size()) {
                if (TakePair(pairs, value.text)) {
                    continue;
                }
                const char c = text_[pos_];
                // Servers that put raw non-ASCII names unquoted are met halfway.
                if (!IsTokenChar(c) && !IsHighByte(c)) {
                    break;
                }
                value.text += c;
                ++pos_;
            }
            return !value.text.empty();
        }
        value.quoted = true;
        while (pos_ < text_.size()) {
            if (TakePair(pairs, value.text)) {
                continue;
            }
            char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (pos_ >= text_.size()) {
                    return false;
                }
                c = text_[pos_++];
            }
            // Control bytes are no qdtext; CR and LF cannot reach here, others end the value too.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                return false;
            }
            value.text += c;
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// An RFC 8187 ext-value: charset ' [language] ' value-chars.
std::optional<std::string> DecodeExtValue(const ParamValue& value) {
    if (value.quoted) {
        return std::nullopt;
    }
    const std::string_view text = value.text;
    const size_t first = text.find('\'');
    const size_t second = first == std::string_view::npos ? first : text.find('\'', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view charset = text.substr(0, first);
    const bool utf8 = EqualsNoCase(charset, "UTF-8");
    if (!utf8 && !EqualsNoCase(charset, "ISO-8859-1")) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = second + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = high < 0 ? -1 : HexValue(text[i + 2]);
            if (low < 0) {
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (IsAttrChar(c)) {
            bytes += c;
        } else {
            return std::nullopt;
        }
    }
    if (bytes.empty() || (utf8 && !IsValidUtf8(bytes))) {
        return std::nullopt;
    }
    return utf8 ? bytes : Latin1ToUtf8(bytes);
}

// A plain `filename`: UTF-8 as it stands, else CP932 when every byte decodes.
std::optional<std::string> DecodePlainName(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (IsValidUtf8(name)) {
        return name;
    }
    std::string decoded = Cp932ToUtf8(name);
    // The decoder marks what is not CP932 with U+FFFD; the input, not being UTF-8, had none.
    if (decoded.find("\xEF\xBF\xBD") != std::string::npos) {
        return std::nullopt;
    }
    return decoded;
}

}  // namespace

std::optional<std::string> ContentDispositionFileName(std::string_view value) {
    CDispositionReader reader(value);
    reader.SkipBlanks();
    if (reader.Token().empty()) {
        return std::nullopt;
    }
    std::optional<ParamValue> plain;
    std::optional<ParamValue> extended;
    for (;;) {
        reader.SkipBlanks();
        if (reader.AtEnd()) {
            break;
        }
        if (!reader.Take(';')) {
            return std::nullopt;
        }
        reader.SkipBlanks();
        // A trailing ";" is common and harmless.
        if (reader.AtEnd()) {
            break;
        }
        const std::string_view name = reader.Token();
        reader.SkipBlanks();
        if (name.empty() || !reader.Take('=')) {
            return std::nullopt;
        }
        reader.SkipBlanks();
        ParamValue parameter;
        if (!reader.Value(parameter)) {
            return std::nullopt;
        }
        // A name given twice is ambiguous: neither is trusted.
        std::optional<ParamValue>* slot = EqualsNoCase(name, "filename")    ? &plain
                                          : EqualsNoCase(name, "filename*") ? &extended
                                                                            : nullptr;
        if (slot != nullptr) {
            if (slot->has_value()) {
                return std::nullopt;
            }
            *slot = std::move(parameter);
        }
    }
    if (extended) {
        if (std::optional<std::string> name = DecodeExtValue(*extended)) {
            return name;
        }
    }
    return plain ? DecodePlainName(plain->text) : std::nullopt;
}

}  // namespace kuren
