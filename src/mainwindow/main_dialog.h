#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/main_prompts.h"
#include "mainwindow/run_manager.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "settings/session_state.h"
#include "urllist/url_list.h"

class QLabel;

namespace kuren {

class CCommandSet;
class CDialogCommands;
class ICommandDialogs;
class CRoundButton;
class CRunControl;
class CUrlListModel;
class CUrlListView;

inline constexpr const char* kDropHintText = "ﾄﾞﾗｯｸﾞ&ﾄﾞﾛｯﾌﾟでURLが取り込めます";
inline constexpr const char* kMainTitle = "ｸﾚﾝ";

// What the main window is given by the application: the settings, the session state, the paths
// and the services that lie outside the window layer.
struct MainDialogContext {
    MainDialogContext(CAppSettings& s, CSessionState& state, CExtractOptions& o)
        : settings(s), session(state), extractOptions(o) {}

    CAppSettings& settings;
    CSessionState& session;
    CExtractOptions& extractOptions;
    std::string settingsPath;
    std::string workingFolder;
    std::string tempFolder;
    // Null: message boxes and the program's dialogs.
    IMainPrompts* prompts = nullptr;
    // Null: the download window.
    RunManagerFactory makeManager;
    // Null: the program's dialogs for the settings, list files, URL creation and the like.
    ICommandDialogs* dialogs = nullptr;
    // The help page's full path; null: "zedireva.htm" in the working folder.
    std::function<std::string()> findHelpPage;
    // Collects the texts and URLs of the hand-over files left by later starts.
    std::function<void(std::vector<std::string>& texts, std::vector<std::string>& urls)>
        takeHandoverFiles;
    // The end of a complete run: the report text, or nothing when the program is to close.
    std::function<std::optional<std::string>(const CSessionState&)> finishRun;
    std::function<void(const std::string& storageFolder)> removeEmptyFolders;
};

// The program's main window: the URL list, a status strip along the top, three round buttons
// along the bottom, the menus and their commands, and the control of runs.
class CMainDialog : public QMainWindow {
    Q_OBJECT
  public:
    explicit CMainDialog(MainDialogContext context, QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Initialisation: loads the autosave, takes hand-overs and the command line in, shows the
    // window and starts a run when asked to.
    void Open();

    // One command, as from a menu, a shortcut or a button.
    void ExecuteCommand(int id);
    // Ends the program without asking: a stop is made for a run that is on, the list is saved.
    void CloseForTermination();

    bool Busy() const;
    CUrlList& List() { return list_; }
    CUrlListModel& Model() { return *model_; }
    CUrlListView& View() { return *view_; }
    CCommandSet& Commands() { return *commands_; }
    CRoundButton& StartButton() { return *startButton_; }
    CRoundButton& ClipboardButton() { return *clipboardButton_; }
    CRoundButton& ExitButton() { return *exitButton_; }
    QString StatusText() const;
    bool DropsAccepted() const { return dropsAccepted_; }
    IMainPrompts& Prompts() { return *prompts_; }
    CRunControl& RunControl() { return *run_; }
    MainDialogContext& Context() { return context_; }

    // The selected rows, ascending.
    RowSelection Selection() const;
    void Select(const RowSelection& rows);

    // Takes a dropped text as the drop target does (Shift held: added at once).
    bool DropText(const QString& text, bool direct);

  signals:
    void closed();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class CRunControl;

    void BuildWidgets();
    void LayOut();
    void RestorePlacement();
    void SavePlacement();
    void SetStatusText(const std::string& text);
    void SetBusyLook(bool busy);
    void SetMarks();
    void SaveEnv();
    void RunHandoverIntake(std::vector<std::string> texts, std::vector<std::string> urls);
    void TakeHandoversNow();
    void OnDropArrived();
    void OnHeaderClicked(int column);
    void OnContextMenu(const QPoint& pos);
    void WhenDestroyed();
    // The command handlers; each returns at once when it is refused.
    bool HandleSettingCommand(int id);
    void HandleListCommand(int id);
    void Paste();
    void Copy();
    void ExtractManually();
    void OpenExtractOptions();

    MainDialogContext context_;
    std::unique_ptr<IMainPrompts> ownPrompts_;
    IMainPrompts* prompts_ = nullptr;
    CUrlList list_;
    CUrlListModel* model_ = nullptr;
    CUrlListView* view_ = nullptr;
    QLabel* status_ = nullptr;
    CRoundButton* clipboardButton_ = nullptr;
    CRoundButton* startButton_ = nullptr;
    CRoundButton* exitButton_ = nullptr;
    CCommandSet* commands_ = nullptr;
    std::unique_ptr<CRunControl> run_;
    std::unique_ptr<CDialogCommands> dialogCommands_;
    QSize templateSize_;
    int exitHeight_ = 0;
    int exitWidth_ = 0;
    int clipboardWidth_ = 0;
    int statusHeight_ = 0;
    bool laidOut_ = false;
    bool dropsAccepted_ = true;
    bool dropDirect_ = false;
    std::string droppedText_;
    bool destroyed_ = false;
};

}  // namespace kuren
