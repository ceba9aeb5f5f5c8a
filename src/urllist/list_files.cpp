#include "urllist/list_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/transfer_outcome.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/file_util.h"
#include "platform/text_encoding.h"

namespace kuren {

namespace {

// A value goes on one line: a line break inside it would split the record and could be read
// back as another key.
void AppendValue(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    size_t start = out.size();
    out += value;
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\n' || out[i] == '\r') {
            out[i] = ' ';
        }
    }
    out += '\n';
}

// The header and the row records, each line ending in LF.
std::string Records(const CUrlList& list, std::string header) {
    std::string out = std::move(header);
    for (int i = 0; i < list.RowCount(); ++i) {
        const CUrlRow& row = list.Row(i);
        out += "[URL]\n";
        AppendValue(out, "STATUS=", row.Text(UrlColumn::Status));
        AppendValue(out, "FUNC=", CUrlList::StateMark(row.state));
        AppendValue(out, "TIME=", row.Text(UrlColumn::Time));
        AppendValue(out, "URL=", row.Text(UrlColumn::Url));
        AppendValue(out, "REFERER=", row.Text(UrlColumn::Referer));
        AppendValue(out, "DLFILE=", row.Text(UrlColumn::File));
    }
    return out;
}

std::string CountHeader(const char* format, int count) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, count);
    return buffer;
}

// Text lines of a block (each ending in LF) decoded by the text-line rule.
std::string DecodeLines(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t eol = bytes.find('\n', pos);
        size_t end = eol == std::string_view::npos ? bytes.size() : eol + 1;
        out += DecodeTextLine(bytes.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadBlock(int fd, char* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

bool IsListFormatName(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos && EqualsNoCase(name.substr(dot + 1), "dlu");
}

std::string ListFormatText(const CUrlList& list) {
    return Records(list, CountHeader("[ALL]\r\nURLNUM=%d\r\n", list.RowCount()));
}

std::string TextFormatText(const CUrlList& list) {
    std::string out;
    for (int i = 0; i < list.RowCount(); ++i) {
        out += list.Text(i, UrlColumn::Url);
        out += "\r\n";
    }
    return out;
}

std::string AutosaveText(const CUrlList& list) {
    std::string lf = Records(list, CountHeader("[ALL]\nURLNUM=%d\n", list.RowCount()));
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

FileWriteResult SaveListFile(const CUrlList& list, const std::string& path) {
    if (list.RowCount() == 0) {
        return {path, 0};
    }
    std::string content = IsListFormatName(path) ? ListFormatText(list) : TextFormatText(list);
    // Written beside the target and renamed over it, so a failed save keeps the old file.
    return WriteFileAtomically(path, content);
}

ListReadResult ReadRecords(CListFileReader& reader, CUrlList& list, int firstRow) {
    ListReadResult result;
    std::vector<CUrlRow> rows;
    ListRecord record;
    while (reader.NextRecord(&record)) {
        if (!record.url || record.url->empty()) {
            ++result.skipped;
            continue;
        }
        // Two URLs in one section: the header of the second record was lost, and with it the
        // knowledge of which lines are its own.
        result.skipped += record.urlLines - 1;
        CUrlRow& row = rows.emplace_back();
        row.SetText(UrlColumn::Status, record.status ? std::move(*record.status) : kRowWaiting);
        const std::string_view mark = record.mark ? *record.mark : std::string_view();
        if (mark == "無効") {
            row.state = UrlState::Disabled;
        } else if (mark == "再") {
            row.state = UrlState::Retry;
        } else if (mark == "済") {
            row.state = UrlState::Done;
        } else {
            row.state =
                row.Text(UrlColumn::Status) == kRowWaiting ? UrlState::New : UrlState::Failed;
        }
        row.Field(UrlColumn::Time) = std::move(record.time).value_or("");
        row.Field(UrlColumn::Url) = std::move(*record.url);
        // A URL that does not split keeps its row (nothing of the file is dropped) without a
        // short display.
        ShortDisplayResult display = CUrlList::ShortDisplay(row.Text(UrlColumn::Url));
        if (display.valid) {
            row.Field(UrlColumn::Short) = std::move(display.shortDisplay);
        }
        row.Field(UrlColumn::Referer) = std::move(record.referer).value_or("");
        row.Field(UrlColumn::File) = std::move(record.file).value_or("");
    }
    result.added = static_cast<int>(rows.size());
    result.declaredCount = reader.DeclaredCount();
    result.strayLines = reader.StrayLines();
    list.InsertRows(firstRow, std::move(rows));
    return result;
}

bool LoadTextListFile(CUrlList& list, const std::string& path, int* added) {
    *added = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    constexpr size_t kBlock = 4096;
    char block[kBlock];
    std::string carry;
    bool ok = true;
    for (;;) {
        ssize_t n = ReadBlock(fd, block, kBlock);
        if (n < 0) {
            ok = false;
            break;
        }
        std::string_view bytes(block, static_cast<size_t>(n));
        bool atEnd = static_cast<size_t>(n) < kBlock;
        size_t lastLf = bytes.rfind('\n');
        if (lastLf == std::string_view::npos) {
            if (atEnd) {
                // The last line counts even without a line break.
                carry.append(bytes);
                *added += list.AddFromText(DecodeLines(carry));
            }
            break;  // a full block without a line break ends the file
        }
        carry.append(bytes.substr(0, lastLf + 1));
        *added += list.AddFromText(DecodeLines(carry));
        carry.assign(bytes.substr(lastLf + 1));
        if (atEnd) {
            *added += list.AddFromText(DecodeLines(carry));
            break;
        }
    }
    ::close(fd);
    return ok;
}

LoadListResult LoadListFiles(CUrlList& list, const std::vector<std::string>& paths) {
    LoadListResult result;
    int firstRow = list.RowCount();
    for (const std::string& path : paths) {
        size_t dot = path.rfind('.');
        if (dot == std::string::npos) {
            continue;
        }
        if (EqualsNoCase(std::string_view(path).substr(dot + 1), "dlu")) {
            CListFileReader reader;
            if (reader.Open(path)) {
                ListReadResult read = ReadRecords(reader, list, firstRow);
                result.added += read.added;
                if (!read.Complete()) {
                    result.incomplete.push_back({path, read});
                }
            }
            continue;
        }
        int added = 0;
        bool ok = LoadTextListFile(list, path, &added);
        result.added += added;
        if (!ok) {
            result.message = kListLoadFailed;
            break;
        }
    }
    return result;
}

FileWriteResult SaveAutosave(const CUrlList& list, const std::string& folder) {
    return WriteAutosave(AutosaveText(list), folder);
}

FileWriteResult WriteAutosave(const std::string& text, const std::string& folder) {
    ClockSample now = SampleClock();
    char name[64];
    std::snprintf(name, sizeof name, "UINI%lld%d.tmp", static_cast<long long>(now.seconds),
                  now.milliseconds);
    // The folder too: a power cut must leave the old list or the new one, never none.
    return WriteThenReplace(JoinPath(folder, name), text, JoinPath(folder, kAutosaveName),
                            ReplaceDurability::FileAndFolder);
}

ListReadResult LoadAutosave(CUrlList& list, const std::string& folder) {
    CListFileReader reader;
    if (!reader.Open(JoinPath(folder, kAutosaveName))) {
        return {};
    }
    return ReadRecords(reader, list, list.RowCount());
}

}  // namespace kuren
