#include "urllist/list_file_reader.h"

#include <algorithm>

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

// A line split into what it holds: a "[NAME]" section line, a "KEY=value" line, or neither.
struct LineParts {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string_view name;   // the section's name or the key, blanks around it removed
    std::string_view value;  // the rest of a key line after "=", as written
};

LineParts SplitLine(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) {
        ++start;
    }
    line.remove_prefix(start);
    LineParts parts;
    if (!line.empty() && line.front() == '[') {
        size_t close = line.find(']');
        if (close != std::string_view::npos) {
            parts.kind = LineParts::Kind::Section;
            parts.name = TrimBlanks(line.substr(1, close - 1));
        }
        return parts;
    }
    size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
        parts.kind = LineParts::Kind::Key;
        parts.name = TrimBlanks(line.substr(0, eq));
        parts.value = line.substr(eq + 1);
    }
    return parts;
}

// A line that no list file means: not blank, no comment, no section, and no "KEY=value" whose
// key is a name. A bare URL ("http://h/a?x=1") is one; lines of such a file would be lost unseen.
bool IsStrayLine(std::string_view line, const LineParts& parts) {
    if (parts.kind == LineParts::Kind::Section) {
        return false;
    }
    if (parts.kind == LineParts::Kind::Key) {
        return parts.name.empty() || !std::all_of(parts.name.begin(), parts.name.end(), [](char c) {
                   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
               });
    }
    // Comment lines of settings files mean nothing either, on purpose.
    std::string_view text = TrimBlanks(line);
    return !text.empty() && text.front() != ';' && text.front() != '#';
}

// A line as kuren writes it, "KEY=value" with the key in capitals, found by one prefix test:
// the general split costs a list of 100 000 rows a tenth more time.
std::optional<std::string>* WrittenField(ListRecord& record, std::string_view line,
                                         std::string_view* value) {
    auto match = [&](std::string_view prefix, std::optional<std::string>& field) {
        if (line.substr(0, prefix.size()) != prefix) {
            return static_cast<std::optional<std::string>*>(nullptr);
        }
        *value = line.substr(prefix.size());
        return &field;
    };
    switch (line.empty() ? '\0' : line.front()) {
        case 'S':
            return match("STATUS=", record.status);
        case 'F':
            return match("FUNC=", record.mark);
        case 'T':
            return match("TIME=", record.time);
        case 'U':
            return match("URL=", record.url);
        case 'R':
            return match("REFERER=", record.referer);
        case 'D':
            return match("DLFILE=", record.file);
        default:
            return nullptr;
    }
}

// The field of a record key; null for keys a record does not have.
std::optional<std::string>* FieldOf(ListRecord& record, std::string_view key) {
    switch (key.size()) {
        case 3:
            return EqualsNoCase(key, "URL") ? &record.url : nullptr;
        case 4:
            return EqualsNoCase(key, "FUNC")   ? &record.mark
                   : EqualsNoCase(key, "TIME") ? &record.time
                                               : nullptr;
        case 6:
            return EqualsNoCase(key, "STATUS")   ? &record.status
                   : EqualsNoCase(key, "DLFILE") ? &record.file
                                                 : nullptr;
        case 7:
            return EqualsNoCase(key, "REFERER") ? &record.referer : nullptr;
        default:
            return nullptr;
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
        LineParts parts = SplitLine(line);
        if (parts.kind == LineParts::Kind::Section) {
            inRecord_ = EqualsNoCase(parts.name, "URL");
        } else if (parts.kind == LineParts::Kind::Key && !declaredCount_ &&
                   EqualsNoCase(parts.name, "URLNUM")) {
            declaredCount_ = LeadingNumber(parts.value);
        } else if (IsStrayLine(line, parts)) {
            ++strayLines_;
        }
    }
    // The record runs to the next section line, which is used up here.
    while (NextLine(&line)) {
        if (line == "[URL]") {
            return true;  // the next record
        }
        std::string_view value;
        std::optional<std::string>* field = WrittenField(*record, line, &value);
        if (field == nullptr) {
            LineParts parts = SplitLine(line);
            if (parts.kind == LineParts::Kind::Section) {
                inRecord_ = EqualsNoCase(parts.name, "URL");
                return true;
            }
            if (parts.kind != LineParts::Kind::Key ||
                (field = FieldOf(*record, parts.name)) == nullptr) {
                strayLines_ += IsStrayLine(line, parts) ? 1 : 0;
                continue;
            }
            value = parts.value;
        }
        if (field == &record->url) {
            ++record->urlLines;
            // A URL never begins with a blank or a lone CR (which a save would turn into a
            // blank); one typed after "=" is not part of it.
            while (!value.empty() && (IsBlank(value.front()) || value.front() == '\r')) {
                value.remove_prefix(1);
            }
        }
        if (!*field) {  // the first line of a key counts
            *field = DecodeTextLine(value);
        }
    }
    inRecord_ = false;
    return true;
}

}  // namespace kuren
