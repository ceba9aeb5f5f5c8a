#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_util.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/list_autosave.h"
#include "urllist/list_files.h"

namespace kuren {

// What the windows say when a settings or list file could not be read or written: the file and
// the reason, made from the core's results.

// Saves a settings dialog's changed copy when the user presses "保存"; a dialog whose save
// fails says so and stays open.
using SettingsSaver = std::function<FileWriteResult(const CAppSettings&)>;
using OptionsSaver = std::function<FileWriteResult(const CExtractOptions&)>;

// The reason for an errno, in the user's words.
std::string FileErrorText(int error);

// For a message box after "保存" in a settings dialog.
std::string SettingsSaveFailedText(const FileWriteResult& result);
// For the message box of "ﾌｧｲﾙに保存...(&S)": its fixed text, then the file and the reason.
std::string ListFileSaveFailedText(const FileWriteResult& result);
// One line for the status strip, for saves nobody asked for (the list autosave, menu choices).
std::string SettingsSaveFailedNote(const FileWriteResult& result);
std::string ListSaveFailedNote(const FileWriteResult& result);
// For the message box when the list cannot be written as the window closes.
std::string ListLostAtCloseText(const FileWriteResult& result);

// The status strip's words after the autosave file was read; empty when it read completely.
std::string AutosaveLoadNote(const AutosaveLoadResult& loaded);
// The same for list files loaded by the user; empty when all were read completely.
std::string ListFilesLoadNote(const std::vector<ListFileRead>& incomplete);

// The files that are saved without the user asking.
enum class SavedFile { List, Settings };

// Saves made without the user asking tell a failure once: the first failure gives a note, which
// stays until a save of that file works again.
class CSaveNotes {
  public:
    // Keeps or drops the note of the file; true when the notes changed.
    bool Record(SavedFile file, const FileWriteResult& result, std::string note);
    bool Failing(SavedFile file) const;
    // The notes standing, one after the other.
    std::string Text() const;

  private:
    std::vector<std::pair<SavedFile, std::string>> notes_;
};

}  // namespace kuren
