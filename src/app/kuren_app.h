#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "platform/translatable.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "settings/session_state.h"

class QWidget;

namespace kuren {

class CInstanceLock;
class CMainDialog;
class IMainPrompts;

inline constexpr const char* kSocketInitFailedText =
    KUREN_TRANSLATE_NOOP("kuren", "Windows ｿｹｯﾄの初期化に失敗しました。");
inline constexpr const char* kBadWorkingFolderText =
    KUREN_TRANSLATE_NOOP("kuren", "実行オプション /CD に指定されたフォルダは無効です。");
inline constexpr const char* kHandoverFailedText = KUREN_TRANSLATE_NOOP(
    "kuren", "起動中のｸﾚﾝにURLを渡せませんでした。作業フォルダに書き込めません。");

// The application object: command line, working folder, instance lock, settings, main window,
// shut-down at the end. One per process.
class CKurenApp {
  public:
    // `args` are the arguments after the program name. Null services mean the real ones
    // (message boxes, systemd-logind).
    explicit CKurenApp(std::vector<std::string> args, IMessageSink* messages = nullptr,
                       IPowerControl* power = nullptr);
    ~CKurenApp();
    CKurenApp(const CKurenApp&) = delete;
    CKurenApp& operator=(const CKurenApp&) = delete;

    // The process-wide application object, or null.
    static CKurenApp* Instance();

    // The whole start-up, the main window's life and the end; returns false always, after which
    // the process ends.
    bool InitInstance();

    void PreparePaths();
    bool AcquireInstanceLock();
    void ReleaseInstanceLock();
    // Second start: passes the command line's URLs and text on; tells the user when the working
    // folder cannot take the file. False only on that failure.
    bool WriteHandoverFile();
    void TakeHandoverFiles(std::vector<std::string>& texts, std::vector<std::string>& urls);

    // The main window while it is open, else null.
    CMainDialog* MainWindow() const { return mainWindow_; }
    IMessageSink& Messages() { return *messages_; }

    CAppSettings settings;
    CSessionState session;
    CExtractOptions extractOptions;
    std::string settingsPath;
    std::string listPath;
    std::string tempFolder;
    std::string workingFolder;
    // Questions of the main window; null for message boxes and the program's dialogs.
    IMainPrompts* mainPrompts = nullptr;

  private:
    std::vector<std::string> args_;
    std::unique_ptr<IMessageSink> ownMessages_;
    std::unique_ptr<IPowerControl> ownPower_;
    IMessageSink* messages_;
    IPowerControl* power_;
    std::unique_ptr<CInstanceLock> instanceLock_;
    CMainDialog* mainWindow_ = nullptr;
};

}  // namespace kuren
