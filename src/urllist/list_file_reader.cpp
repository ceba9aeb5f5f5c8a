#include "urllist/list_file_reader.h"

#include <cerrno>
#include <climits>
#include <optional>

#include "platform/ascii.h"
#include "platform/file_util.h"
#include "platform/text_encoding.h"

namespace kuren {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The number at the start of `text` as atoi reads it, held within the range of a long long.
long long LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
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

// The name of a "[NAME]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlanks(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;  // the rest of the line, as written
};

std::optional<KeyLine> SplitKeyLine(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{TrimBlanks(line.substr(0, eq)), line.substr(eq + 1)};
}

void Keep(std::optional<std::string>& field, std::string_view value) {
    if (!field) {
        field = DecodeTextLine(value);
    }
}

}  // namespace

CListFileReader::CListFileReader(std::string content) : content_(std::move(content)), open_(true) {
    if (std::string_view(content_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        pos_ = kByteOrderMark.size();
    }
}

bool CListFileReader::Open(const std::string& path) {
    errno = 0;
    std::optional<std::string> content = ReadWholeFile(path);
    if (!content) {
        int error = errno != 0 ? errno : EIO;
        *this = CListFileReader();
        openError_ = error;
        return false;
    }
    *this = CListFileReader(std::move(*content));
    return true;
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

bool CListFileReader::NextRecord(ListRecord* record) {
    *record = ListRecord();
    std::string_view line;
    while (!inRecord_) {
        if (!NextLine(&line)) {
            return false;
        }
        if (auto name = SectionName(line)) {
            inRecord_ = EqualsNoCase(*name, "URL");
            continue;
        }
        auto kv = SplitKeyLine(line);
        if (kv && !declaredCount_ && EqualsNoCase(kv->key, "URLNUM")) {
            declaredCount_ = LeadingNumber(kv->value);
        }
    }
    // The record runs to the next section line, which is used up here.
    while (NextLine(&line)) {
        if (auto name = SectionName(line)) {
            inRecord_ = EqualsNoCase(*name, "URL");
            return true;
        }
        auto kv = SplitKeyLine(line);
        if (!kv) {
            continue;
        }
        if (EqualsNoCase(kv->key, "STATUS")) {
            Keep(record->status, kv->value);
        } else if (EqualsNoCase(kv->key, "FUNC")) {
            Keep(record->mark, kv->value);
        } else if (EqualsNoCase(kv->key, "TIME")) {
            Keep(record->time, kv->value);
        } else if (EqualsNoCase(kv->key, "URL")) {
            // A URL never begins with a blank; one typed after "=" is not part of it.
            std::string_view url = kv->value;
            while (!url.empty() && IsBlank(url.front())) {
                url.remove_prefix(1);
            }
            Keep(record->url, url);
            ++record->urlLines;
        } else if (EqualsNoCase(kv->key, "REFERER")) {
            Keep(record->referer, kv->value);
        } else if (EqualsNoCase(kv->key, "DLFILE")) {
            Keep(record->file, kv->value);
        }
    }
    inRecord_ = false;
    return true;
}

}  // namespace kuren
