#pragma once

#include <memory>
#include <string>

#include "mainwindow/command.h"
#include "mainwindow/command_dialogs.h"
#include "platform/translatable.h"

namespace kuren {

class IMainWindow;

inline constexpr const char* kNoStorageFolderSet =
    KUREN_TRANSLATE_NOOP("kuren", "ダウンロードファイル格納フォルダが設定されていません。");
inline constexpr const char* kRelativeStorageFolder = KUREN_TRANSLATE_NOOP(
    "kuren", "ダウンロードファイル格納フォルダに、相対パスを指定しないでください。");
inline constexpr const char* kStorageFolderAtRoot = KUREN_TRANSLATE_NOOP(
    "kuren",
    "ダウンロードファイル格納フォルダがドライブ直下である場合、安全のため実行できません。");
inline constexpr const char* kFoldersTidied =
    KUREN_TRANSLATE_NOOP("kuren", "フォルダの整理が終了しました。");
inline constexpr const char* kHelpPageMissing =
    KUREN_TRANSLATE_NOOP("kuren", "ヘルプファイル zedireva.htm が見つかりません。");

// Said when the desktop has no program to open the help page or the storage folder.
std::string HelpNotOpenedMessage(const std::string& page);
std::string FolderNotOpenedMessage(const std::string& folder);

// Why the empty folders of `storageFolder` may not be removed; empty when they may.
std::string EmptyFolderRemovalRefusal(const std::string& storageFolder);
// The question before the removal.
std::string EmptyFolderRemovalQuestion(const std::string& storageFolder);

// The main window's commands that open a dialog, a file or the desktop: the settings dialogs,
// condition edit, Referer, URL creation, list files, deleting saved files, empty-folder removal,
// the explorer, help and the about box.
class CDialogCommands {
  public:
    // `dialogs` null: the program's own dialogs.
    CDialogCommands(IMainWindow& window, ICommandDialogs* dialogs);
    ~CDialogCommands();

    // Runs the command; false when it is none of these. A command refused while the window is
    // busy returns at once.
    bool Execute(Command command);

  private:
    void EditSettings(Command command);
    void EditCondition();
    void EditReferer();
    void CreateUrls();
    void LoadListFiles();
    void SaveListFile();
    void DeleteSavedFiles();
    void RemoveEmptyFolders();
    void OpenHelp();

    IMainWindow& window_;
    std::unique_ptr<ICommandDialogs> ownDialogs_;
    ICommandDialogs* dialogs_;
};

}  // namespace kuren
