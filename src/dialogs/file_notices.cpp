#include "dialogs/file_notices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kuren {

namespace {

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string FileAndReason(const FileWriteResult& result) {
    return "\r\nファイル: " + result.path + "\r\n理由: " + FileErrorText(result.error);
}

std::string NoteOf(const char* what, const FileWriteResult& result) {
    return std::string(what) + "(" + FileErrorText(result.error) + "): " + result.path;
}

// What reading one list file missed; empty when it read completely.
std::string ReadNote(const std::string& name, const ListReadResult& read) {
    if (read.Complete()) {
        return {};
    }
    if (read.Unread() > 0) {
        return name + " の " + std::to_string(read.Unread()) + " 件のURLを読み込めませんでした。";
    }
    return name + " のURLNUMがURLの数と合いません。";
}

}  // namespace

std::string FileErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "アクセスが許可されていません";
        case EROFS:
            return "読み取り専用のファイルシステムです";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空きが足りません";
        case EISDIR:
            return "同じ名前のフォルダがあります";
        case ENOENT:
        case ENOTDIR:
            return "フォルダまたはファイルが見つかりません";
        case EFBIG:
            return "ファイルが大きすぎます";
        case EEXIST:
            return "同じ名前のファイルがあります";
        default:
            return std::strerror(error);
    }
}

std::string SettingsSaveFailedText(const FileWriteResult& result) {
    return "設定を保存できませんでした。" + FileAndReason(result);
}

std::string ListFileSaveFailedText(const FileWriteResult& result) {
    return kListSaveFailed + FileAndReason(result);
}

std::string SettingsSaveFailedNote(const FileWriteResult& result) {
    return NoteOf("設定を保存できません", result);
}

std::string ListSaveFailedNote(const FileWriteResult& result) {
    return NoteOf("URLﾘｽﾄを保存できません", result);
}

std::string ListLostAtCloseText(const FileWriteResult& result) {
    return "URLﾘｽﾄを保存できませんでした。今回の変更は次の起動に残りません。" +
           FileAndReason(result);
}

std::string AutosaveLoadNote(const AutosaveLoadResult& loaded) {
    std::string note = loaded.readError != 0
                           ? std::string(kAutosaveName) + " を読み込めませんでした(" +
                                 FileErrorText(loaded.readError) + ")。"
                           : ReadNote(kAutosaveName, loaded.read);
    switch (loaded.backup) {
        case ListBackup::NotNeeded:
            break;
        case ListBackup::Copied:
            note += "元のファイルを " + BaseName(loaded.aside.path) + " に残しました。";
            break;
        case ListBackup::Moved:
            note += "元のファイルを " + BaseName(loaded.aside.path) + " に移しました。";
            break;
        case ListBackup::Pending:
            note += "元のファイルを残せないため、URLﾘｽﾄを保存しません(" +
                    FileErrorText(loaded.aside.error) + ")。";
            break;
    }
    return note;
}

std::string ListFilesLoadNote(const std::vector<ListFileRead>& incomplete) {
    std::string note;
    for (const ListFileRead& file : incomplete) {
        note += ReadNote(BaseName(file.path), file.read);
    }
    return note;
}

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
    for (const auto& [file, note] : notes_) {
        if (!text.empty()) {
            text += "  ";
        }
        text += note;
    }
    return text;
}

}  // namespace kuren
