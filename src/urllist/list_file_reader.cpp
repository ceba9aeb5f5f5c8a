#include "urllist/list_file_reader.h"

#include <climits>
#include <optional>

#include "platform/file_util.h"
#include "platform/text_encoding.h"

namespace kuren {

namespace {

// The number at the start of `text` as atoi reads it, held within the range of a long long.
long long LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;  // far more rows than any file holds
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

bool CListFileReader::Open(const std::string& path) {
    std::optional<std::string> content = ReadWholeFile(path);
    open_ = content.has_value();
    content_ = open_ ? std::move(*content) : std::string();
    pos_ = 0;
    return open_;
}

bool CListFileReader::NextLine(std::string_view* line) {
    if (!open_ || pos_ >= content_.size()) {
        return false;
    }
    size_t eol = content_.find('\n', pos_);
    size_t end = eol == std::string::npos ? content_.size() : eol;
    *line = std::string_view(content_).substr(pos_, end - pos_);
    pos_ = eol == std::string::npos ? content_.size() : eol + 1;
    if (eol != std::string::npos && !line->empty() && line->back() == '\r') {
        line->remove_suffix(1);
    }
    return true;
}

bool CListFileReader::FindCount(long long* count) {
    constexpr std::string_view kKey = "URLNUM=";
    std::string_view line;
    while (NextLine(&line)) {
        if (line.substr(0, kKey.size()) == kKey) {
            *count = LeadingNumber(line.substr(kKey.size()));
            return true;
        }
    }
    return false;
}

bool CListFileReader::FindKey(std::string_view key, std::string* value) {
    std::string_view line;
    while (NextLine(&line)) {
        if (line.substr(0, key.size()) == key) {
            *value = DecodeTextLine(line.substr(key.size()));
            return true;
        }
    }
    return false;
}

bool CListFileReader::FindKeyInRecord(std::string_view key, std::string* value) {
    std::string_view line;
    while (NextLine(&line)) {
        if (line.substr(0, 4) == "[URL") {
            return false;
        }
        if (line.substr(0, key.size()) == key) {
            *value = DecodeTextLine(line.substr(key.size()));
            return true;
        }
    }
    return false;
}

}  // namespace kuren
