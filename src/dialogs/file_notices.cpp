/*
 * Turns the results of reading and writing settings and list files into the texts the windows
 * show. FileErrorText maps an errno to words, and the save and load texts join a heading with the
 * file and that reason. CSaveNotes keeps one note per file for saves the user did not ask for. A
 * note is added on the first failure, dropped when a save of that file works again, and all
 * standing notes are joined by Text().
 */
#include "dialogs/file_notices.h"

#include "dialogs/core_texts.h"
#include "platform/translatable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kuren {

namespace {

// With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole string comes back;
// "dir/a.txt" gives "a.txt".
std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Starts with a line break because it is appended to a heading, giving the heading, a file line
// and a reason line.
std::string FileAndReason(const FileWriteResult& result) {
    return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "\r\nファイル: %1\r\n理由: %2"),
                  {result.path, FileErrorText(result.error)});
}

// One line: the label, the reason in parentheses, then the path.
std::string NoteOf(const char* what, const FileWriteResult& result) {
    return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "%1(%2): %3"),
                  {TrUtf8(what), FileErrorText(result.error), result.path});
}

// What reading one list file missed; empty when it read completely.
std::string ReadNote(const std::string& name, const ListReadResult& read) {
    if (read.Complete()) {
        return {};
    }
    // A positive Unread() reports how many URLs were lost; otherwise the incomplete read is
    // reported as a URLNUM that does not match the URL count.
    if (read.Unread() > 0) {
        return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "%1 の %2 件のURLを読み込めませんでした。"),
                      {name, std::to_string(read.Unread())});
    }
    return TrArgs(KUREN_TRANSLATE_NOOP("kuren", "%1 のURLNUMがURLの数と合いません。"), {name});
}

}  // namespace

std::string FileErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "アクセスが許可されていません"));
        case EROFS:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "読み取り専用のファイルシステムです"));
        case ENOSPC:
        case EDQUOT:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "ディスクの空きが足りません"));
        case EISDIR:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "同じ名前のフォルダがあります"));
        case ENOENT:
        case ENOTDIR:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "フォルダまたはファイルが見つかりません"));
        case EFBIG:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "ファイルが大きすぎます"));
        case EEXIST:
            return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "同じ名前のファイルがあります"));
        // Codes not listed fall back to the C library's own text from strerror.
        default:
            return std::strerror(error);
    }
}

std::string SettingsSaveFailedText(const FileWriteResult& result) {
    return TrUtf8(KUREN_TRANSLATE_NOOP("kuren", "設定を保存できませんでした。")) +
           FileAndReason(result);
}

std::string ListFileSaveFailedText(const FileWriteResult& result) {
    return TrUtf8(kListSaveFailed) + FileAndReason(result);
}

std::string SettingsSaveFailedNote(const FileWriteResult& result) {
    return NoteOf(KUREN_TRANSLATE_NOOP("kuren", "設定を保存できません"), result);
}

std::string ListSaveFailedNote(const FileWriteResult& result) {
    return NoteOf(KUREN_TRANSLATE_NOOP("kuren", "URLﾘｽﾄを保存できません"), result);
}

std::string ListLostAtCloseText(const FileWriteResult& result) {
    return TrUtf8(KUREN_TRANSLATE_NOOP(
               "kuren", "URLﾘｽﾄを保存できませんでした。今回の変更は次の起動に残りません。")) +
           FileAndReason(result);
}

std::string AutosaveLoadNote(const AutosaveLoadResult& loaded) {
    // A read error takes the place of the read note; the backup note is then appended with no
    // separator.
    std::string note =
        loaded.readError != 0
            ? TrArgs(KUREN_TRANSLATE_NOOP("kuren", "%1 を読み込めませんでした(%2)。"),
                     {kAutosaveName, FileErrorText(loaded.readError)})
            : ReadNote(kAutosaveName, loaded.read);
    switch (loaded.backup) {
        case ListBackup::NotNeeded:
            break;
        case ListBackup::Copied:
            note += TrArgs(KUREN_TRANSLATE_NOOP("kuren", "元のファイルを %1 に残しました。"),
                           {BaseName(loaded.aside.path)});
            break;
        case ListBackup::Moved:
            note += TrArgs(KUREN_TRANSLATE_NOOP("kuren", "元のファイルを %1 に移しました。"),
                           {BaseName(loaded.aside.path)});
            break;
        case ListBackup::Pending:
            note += TrArgs(KUREN_TRANSLATE_NOOP(
                               "kuren", "元のファイルを残せないため、URLﾘｽﾄを保存しません(%1)。"),
                           {FileErrorText(loaded.aside.error)});
            break;
    }
    return note;
}

std::string ListFilesLoadNote(const std::vector<ListFileRead>& incomplete) {
    std::string note;
    for (const ListFileRead& file : incomplete) {
        // Notes follow each other with no separator, and complete reads add nothing because
        // ReadNote returns empty for them.
        note += ReadNote(BaseName(file.path), file.read);
    }
    return note;
}

// A success drops the file's note, while a failure adds one only if none stands, so later notes
// are discarded and the first failure's text stays. Example: a failure gives true, another failure
// false, a success true, and a second success false.
bool CSaveNotes::Record(SavedFile file, const FileWriteResult& result, std::string note) {
    auto it = std::find_if(notes_.begin(), notes_.end(),
                           [file](const auto& entry) { return entry.first == file; });
    if (result.Written()) {
        if (it == notes_.end()) {
            return false;
        }
        notes_.erase(it);
        return true;
    }
    if (it != notes_.end()) {
        return false;  // told already
    }
    notes_.emplace_back(file, std::move(note));
    return true;
}

bool CSaveNotes::Failing(SavedFile file) const {
    return std::any_of(notes_.begin(), notes_.end(),
                       [file](const auto& entry) { return entry.first == file; });
}

std::string CSaveNotes::Text() const {
    std::string text;
    // Notes keep the order of their first failure, joined by two spaces.
    for (const auto& [file, note] : notes_) {
        if (!text.empty()) {
            text += "  ";
        }
        text += note;
    }
    return text;
}

}  // namespace kuren
