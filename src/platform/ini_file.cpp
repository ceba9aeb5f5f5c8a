/*
 * Keeps a profile file as its decoded lines and answers reads and writes against them. The helpers
 * Trim, SectionName, SplitKeyLine and StripQuotes reclassify lines on every lookup, so
 * CIniDocument stores only text and the line-end style, and FindSection gives the span that Get
 * and Set search. The free Ini* functions load the file anew on each call. Writes take one
 * process-wide mutex, load through LoadForChange so that an existing file which cannot be read is
 * refused, apply each Set in order, and pass the serialized text to WriteThenReplace under a
 * temporary name unique to this call.
 */
#include "platform/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/clock.h"
#include "platform/file_util.h"
#include "platform/text_encoding.h"

namespace kuren {
namespace {

// '\n' is not a blank because lines are split on it before any trimming.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The case fold is ASCII-only: bytes outside 'a'-'z' compare as they are, so "env" matches "ENV"
// but non-ASCII letters must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The name of a "[NAME]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    // rfind takes the last ']', so "[A]B]" names "A]B" and text after it is ignored: "[ENV] ;
    // note" names "ENV".
    size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) {
        return std::nullopt;
    }
    return Trim(line.substr(1, close - 1));
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> SplitKeyLine(std::string_view line) {
    line = Trim(line);
    // A ';' line is a comment and a '[' line is a header, so neither yields a key even when it
    // holds '='.
    if (line.empty() || line.front() == ';' || line.front() == '[') {
        return std::nullopt;
    }
    // The first '=' splits, so "A=b=c" gives key "A" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Only a matching pair goes: 'x' gives x, a value that opens with one quote and closes with the
// other stays as is, and a lone quote of size 1 is kept.
std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Cuts valid UTF-8 after `maxChars` characters.
std::string CutChars(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only bytes that are not continuation bytes (10xxxxxx) are counted, so the cut falls
        // before a lead byte; with maxChars 2, "aéb" returns "aé" because the cut comes at 'b',
        // the third lead byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) {
                return std::string(text.substr(0, i));
            }
            ++chars;
        }
    }
    return std::string(text);
}

// Read-modify-write of a profile file is one step for the threads of this process.
std::mutex& WriteMutex() {
    // The function-local static is built on first use and shared by every IniWriteStrings call; it
    // orders threads of this process only.
    static std::mutex mutex;
    return mutex;
}

// Reads the file for a change; nothing when it exists but cannot be read (`error` then says
// why), so that a change never replaces a file whose content was not seen.
std::optional<CIniDocument> LoadForChange(const std::string& path, int* error) {
    // errno is cleared so that a failure which sets no errno can be told apart; EIO is reported
    // for it.
    errno = 0;
    if (auto content = ReadWholeFile(path)) {
        return CIniDocument(*content);
    }
    int readError = errno != 0 ? errno : EIO;
    struct stat st {};
    // lstat decides whether the failed read means a missing file: when the path exists, even as a
    // dangling link, the change is refused with the read's error.
    if (::lstat(path.c_str(), &st) == 0) {
        *error = readError;
        return std::nullopt;
    }
    // Any other stat error, such as EACCES on a folder, also refuses; only ENOENT starts from an
    // empty document.
    if (errno != ENOENT) {
        *error = errno;
        return std::nullopt;
    }
    return CIniDocument();
}

FileWriteResult ReplaceFile(const std::string& file, const CIniDocument& doc) {
    // A settings file kept as a symbolic link stays one: the file it names is replaced.
    std::string path = file;
    // realpath fails for a missing file or a dangling link, and the given path is then used
    // unchanged.
    if (char* real = ::realpath(file.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // The temporary file sits beside the resolved file. With seconds 100, milliseconds 7, pid 42
    // and counter 3, the suffix is ".1007.42.3.tmp"; the counter separates calls of one process
    // within one millisecond.
    static std::atomic<unsigned> counter{0};
    ClockSample now = SampleClock();
    char suffix[96];
    std::snprintf(suffix, sizeof suffix, ".%lld%d.%d.%u.tmp", static_cast<long long>(now.seconds),
                  now.milliseconds, static_cast<int>(::getpid()), counter.fetch_add(1));
    FileWriteResult result = WriteThenReplace(path + suffix, doc.Serialize(), path);
    // The result names the path the caller gave, not the resolved one.
    result.path = file;
    return result;
}

}  // namespace

// Only the first line's ending sets lineEnd_, so a file mixing LF and CRLF is written back with
// that one ending throughout.
CIniDocument::CIniDocument(std::string_view content) {
    // Every leading mark goes: one left behind would be dropped when the file is read back,
    // and the first line would then read differently from what this document showed.
    while (content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    size_t firstBreak = content.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && content[firstBreak - 1] == '\r') {
        lineEnd_ = "\r\n";
    }
    size_t start = 0;
    // A final '\n' adds no empty line: "a\nb\n" and "a\nb" both give two lines, and Serialize ends
    // each with a line end. Empty content gives no lines.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string_view::npos) {
            end = content.size();
        }
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Lines are decoded one at a time, so a single CP932 line does not change how the UTF-8
        // lines around it read.
        lines_.push_back(DecodeTextLine(line));
        start = end + 1;
    }
}

// A missing file and an unreadable one look the same here; writes use LoadForChange, which tells
// them apart.
CIniDocument CIniDocument::LoadFile(const std::string& path) {
    if (auto content = ReadWholeFile(path)) {
        return CIniDocument(*content);
    }
    return CIniDocument();
}

std::optional<CIniDocument::Span> CIniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionName(lines_[i]);
        if (!name || !SameName(*name, section)) {
            continue;
        }
        size_t end = i + 1;
        // The span runs to the next header of any name and includes blank and comment lines.
        while (end < lines_.size() && !SectionName(lines_[end])) {
            ++end;
        }
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<std::string> CIniDocument::Get(std::string_view section, std::string_view key) const {
    auto span = FindSection(section);
    if (!span) {
        return std::nullopt;
    }
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto kv = SplitKeyLine(lines_[i]);
        if (kv && SameName(kv->key, key)) {
            // Quotes are stripped only on reading; Set writes values raw, so a value that starts
            // and ends with the same quote reads back without them.
            return std::string(StripQuotes(kv->value));
        }
    }
    return std::nullopt;
}

void CIniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A line break in a value would start lines of its own in the file.
    value = value.substr(0, value.find_first_of("\r\n"));
    auto span = FindSection(section);
    if (!span) {
        // A blank line separates a new section from earlier text, except in an empty document or
        // after a blank last line.
        if (!lines_.empty() && !Trim(lines_.back()).empty()) {
            lines_.emplace_back();
        }
        lines_.push_back(Joined("[", section, "]"));
        lines_.push_back(Joined(key, "=", value));
        return;
    }
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto kv = SplitKeyLine(lines_[i]);
        if (kv && SameName(kv->key, key)) {
            // The key keeps its spelling from the file, and the rest of the line is rewritten:
            // "Key = old" becomes "Key=new".
            lines_[i] = Joined(kv->key, "=", value);
            return;
        }
    }
    // After the section's last non-blank line, so that blank separators stay where they are.
    size_t at = span->end;
    // With the header at 0, "A=1" at 1 and blanks at 2 and 3 (end 4), `at` falls to 2 and the key
    // goes in before the blanks.
    while (at > span->header + 1 && Trim(lines_[at - 1]).empty()) {
        --at;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Joined(key, "=", value));
}

std::string CIniDocument::Serialize() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += lineEnd_;
    }
    return out;
}

// Every byte up to ' ' counts as a blank, control bytes included. Unsigned arithmetic wraps:
// "4294967297" reads 1, "12ab" reads 12, and "-5" becomes 4294967291, which converts to -5.
int ParseProfileInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int>(value);
}

std::string IniGetString(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
    auto value = CIniDocument::LoadFile(path).Get(section, key);
    // A default that is too long is cut as well.
    return CutChars(value ? std::string_view(*value) : defaultValue, kIniMaxValueChars);
}

int IniGetInt(const std::string& path, std::string_view section, std::string_view key,
              int defaultValue) {
    auto value = CIniDocument::LoadFile(path).Get(section, key);
    // "KEY=" gives the default, while "KEY=x" gives 0.
    if (!value || value->empty()) {
        return defaultValue;
    }
    return ParseProfileInt(*value);
}

bool IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
    return IniWriteStrings(path, section, {{std::string(key), std::string(value)}}).Written();
}

FileWriteResult IniWriteStrings(const std::string& path, std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& values) {
    // The lock spans read and replace, so two threads cannot both read the old file and then lose
    // each other's keys.
    std::lock_guard<std::mutex> lock(WriteMutex());
    FileWriteResult result{path, 0};
    // LoadForChange sets result.error only on failure; otherwise ReplaceFile's result is returned.
    auto doc = LoadForChange(path, &result.error);
    if (!doc) {
        return result;
    }
    // When a key is given twice, its last value is the one that stays.
    for (const auto& [key, value] : values) {
        doc->Set(section, key, value);
    }
    return ReplaceFile(path, *doc);
}

}  // namespace kuren
