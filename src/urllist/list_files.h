#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_util.h"
#include "platform/translatable.h"
#include "urllist/list_file_reader.h"
#include "urllist/url_list.h"

namespace kuren {

inline constexpr const char* kListSaveFailed =
    KUREN_TRANSLATE_NOOP("kuren", "ファイル保存中にエラーが発生しました。");
inline constexpr const char* kListLoadFailed =
    KUREN_TRANSLATE_NOOP("kuren", "ファイル読みこみ中にエラーが発生しました。");
inline constexpr const char* kAutosaveName = "KURENURL.INI";
// Default name, extension and filter of the file dialogs.
inline constexpr const char* kListFileDefaultName = "URL01";
inline constexpr const char* kListFileDefaultExtension = "dlu";
inline constexpr const char* kListFileFilter =
    KUREN_TRANSLATE_NOOP("kuren", "URLﾘｽﾄﾌｧｲﾙ(*.dlu)|*.dlu|ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt||");

// Whether a file name chosen for saving means the list format (its extension is "dlu" in any
// case); anything else is plain text.
bool IsListFormatName(std::string_view path);

// File contents as they are written: the list format (".dlu"), the text format (one URL and
// CR LF per row) and the autosave file (the list format with every line ending in CR LF).
std::string ListFormatText(const CUrlList& list);
std::string TextFormatText(const CUrlList& list);
std::string AutosaveText(const CUrlList& list);

// Saves the list to a chosen file. An empty list writes nothing (and counts as written). The
// old file stays as it was unless the new one was written completely.
FileWriteResult SaveListFile(const CUrlList& list, const std::string& path);

// What reading one list-format file found. A record is a "[URL]" section with a URL line; the
// keys it lacks take their defaults (STATUS "-", the others empty).
struct ListReadResult {
    int added = 0;    // rows put into the list
    int skipped = 0;  // records that gave no row: no URL, or a further URL line in one section
    std::optional<long long> declaredCount;  // URLNUM, when the file has one
    int strayLines = 0;  // lines that are no part of a list file, each counted as a record lost

    int Records() const { return added + skipped; }
    // Every record gave its row, URLNUM, where the file has one, counts them, and no line was
    // passed over.
    bool Complete() const {
        return skipped == 0 && strayLines == 0 && (!declaredCount || *declaredCount == Records());
    }
    // The records the file holds or announces that gave no row.
    long long Unread() const {
        long long missing = declaredCount ? *declaredCount - Records() : 0;
        // Stray lines are most likely the very records URLNUM misses: counted once.
        return skipped + std::max<long long>(strayLines, missing);
    }
};

// A list-format file that was not read completely.
struct ListFileRead {
    std::string path;
    ListReadResult read;
};

struct LoadListResult {
    int added = 0;
    std::string message;                   // empty unless the window is to show it
    std::vector<ListFileRead> incomplete;  // in the order the files were read
};

// Loads the chosen files in the given order: list-format files all insert at the row count of
// the list before the load, text files append.
LoadListResult LoadListFiles(CUrlList& list, const std::vector<std::string>& paths);

// Adds the records of an opened reader at `firstRow`, in the order of the file.
ListReadResult ReadRecords(CListFileReader& reader, CUrlList& list, int firstRow);

// Adds the URLs of a text file, read in blocks of 4096 bytes; false when it cannot be read.
bool LoadTextListFile(CUrlList& list, const std::string& path, int* added);

// Rewrites KURENURL.INI in `folder` through a temporary file that replaces it only when
// complete. Whether the list is autosaved is its caller's call.
FileWriteResult SaveAutosave(const CUrlList& list, const std::string& folder);
// The same with the list's text already made (AutosaveText).
FileWriteResult WriteAutosave(const std::string& text, const std::string& folder);

// Reads KURENURL.INI of `folder` after the rows of the list; a missing file adds nothing.
ListReadResult LoadAutosave(CUrlList& list, const std::string& folder);

}  // namespace kuren
