#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/file_notices.h"
#include "engine/run/run_journal.h"
#include "mainwindow/command.h"
#include "mainwindow/main_dialog_context.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/main_window_port.h"
#include "settings/window_place.h"
#include "urllist/list_autosave.h"
#include "urllist/url_list.h"

class QLabel;

namespace kuren {

class CCommandSet;
enum class CommandChoice;
class CDialogCommands;
class CRoundButton;
class CRunControl;
class CUrlListModel;
class CUrlListView;

// The program's main window: the URL list, a status strip along the top, three round buttons
// along the bottom, the menus and their commands, and the control of runs.
class CMainDialog : public QMainWindow, private IMainWindow {
    Q_OBJECT
  public:
    explicit CMainDialog(MainDialogContext context, QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Initialisation: loads the autosave, takes hand-overs and the command line in, shows the
    // window and starts a run when asked to.
    void Open();

    // One command, as from a menu, a shortcut or a button.
    void ExecuteCommand(Command command);
    // The end of a run, as the download window tells it.
    void HandleRunEvent(RunEvent event);
    // A later start left hand-over files: taken in now, or at the end of the run that is on.
    void HandoverArrived();
    // Ends the program without asking: a stop is made for a run that is on, the list is saved.
    void CloseForTermination();

    bool Busy() const override;
    CUrlList& List() override { return list_; }
    CUrlListModel& Model() { return *model_; }
    CUrlListView& View() { return *view_; }
    CCommandSet& Commands() { return *commands_; }
    CRoundButton& StartButton() { return *startButton_; }
    CRoundButton& ClipboardButton() { return *clipboardButton_; }
    CRoundButton& ExitButton() { return *exitButton_; }
    QString StatusText() const;
    bool DropsAccepted() const { return dropsAccepted_; }
    IMainPrompts& Prompts() override { return *prompts_; }
    CRunControl& RunControl() { return *run_; }
    MainDialogContext& Context() override { return context_; }

    // The selected rows, ascending.
    RowSelection Selection() const override;
    void Select(const RowSelection& rows) override;

    // Takes a dropped text as the drop target does (Shift held: added at once).
    bool DropText(const QString& text, bool direct);

  signals:
    void closed();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // What the run control and the dialog commands may do with the window.
    QWidget* Widget() override { return this; }
    void FocusList() override;
    void SetTitle(const std::string& title) override;
    void SetStatusText(const std::string& text) override;
    void SetBusyLook(bool busy) override;
    void ShowReadyForDrops() override;
    void SetMarks() override;
    void TakeHandoversNow() override;
    void QueueCommand(Command command) override;
    void SaveListAfterRun() override;

    void BuildWidgets();
    void LayOut();
    void RestorePlacement();
    void SavePlacement();
    // A first start's size: every column at its width and a screenful of rows.
    PlaceSize PreferredSize() const;
    void SaveEnv();
    // Writes the list autosave file; a failure is noted once in the status strip.
    FileWriteResult SaveList();
    // Waits for the end-of-run save, so that saves reach the disk in the order they were made,
    // and for the journal of the last pass; rows whose files did not reach the disk are
    // corrected.
    void FinishBackgroundSave();
    // The journal of a pass that just ended, still syncing its last files.
    void KeepJournal(std::unique_ptr<CRunJournal> journal);
    // A save nobody asked for: its failure stands after the status text until that file saves.
    void NoteSave(SavedFile file, const FileWriteResult& result, std::string note);
    void ShowStatus();
    void RunHandoverIntake(std::vector<std::string> texts, std::vector<std::string> urls);
    void OnDropArrived();
    void OnHeaderClicked(int column);
    void OnContextMenu(const QPoint& pos);
    // Saves the list and the window's place. `mayAsk`: a list that cannot be written and would
    // be lost is said in a message box.
    void WhenDestroyed(bool mayAsk);
    // The command handlers; each returns at once when it is refused.
    void Choose(CommandChoice choice, int value);
    void ToggleTopMost();
    void HandleListCommand(Command command);
    void Paste();
    void Copy();
    void ExtractManually();
    void OpenExtractOptions();

    MainDialogContext context_;
    std::unique_ptr<IMainPrompts> ownPrompts_;
    IMainPrompts* prompts_ = nullptr;
    CUrlList list_;
    CListAutosave autosave_;
    // The save at the end of a run writes and syncs off the window thread.
    std::thread backgroundSave_;
    // The last pass's journal until the end-of-run save (or the next save) has waited for it.
    std::unique_ptr<CRunJournal> endedJournal_;
    // Successes it took back, for the rows; set by the end-of-run save's thread before it ends.
    std::vector<JournalCorrection> lateCorrections_;
    CSaveNotes saveNotes_;
    std::string statusText_;  // shown before the notes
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
    // The place read at start; kept as it was where the window system cannot tell positions.
    std::optional<PlaceRect> savedPlace_;
    int exitHeight_ = 0;
    int exitWidth_ = 0;
    int clipboardWidth_ = 0;
    int statusHeight_ = 0;
    bool laidOut_ = false;
    bool dropsAccepted_ = true;
    bool dropDirect_ = false;
    std::string droppedText_;
    bool destroyed_ = false;
    bool terminating_ = false;
};

}  // namespace kuren
