/*
 * The main window: the URL list and its view, a status line, three buttons and the command set,
 * laid out to a dialog template. Open loads the autosaved list, replays a journal a cut-off run
 * left, takes handed-over texts and URLs and shows the window. Runs go through CRunControl, which
 * reports back through the IMainWindow port, and run events posted by the download window arrive
 * as custom events. After a run the list is autosaved on a background thread once the run's
 * journal is closed. Any code that touches the list or the journal calls FinishBackgroundSave
 * first, so the thread and the window never use them at once.
 */
#include "mainwindow/main_dialog.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "dialogs/core_texts.h"
#include "dialogs/window_texts.h"
#include "engine/run/run_journal.h"
#include "engine/transfer_text.h"
#include "engine/window/dialog_units.h"
#include "engine/window/run_event_post.h"
#include "mainwindow/command_table.h"
#include "mainwindow/dialog_commands.h"
#include "mainwindow/download_manager_run.h"
#include "mainwindow/message_box_prompts.h"
#include "mainwindow/resources.h"
#include "mainwindow/round_button.h"
#include "mainwindow/run_control.h"
#include "mainwindow/svg_icon.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "mainwindow/wait_cursor.h"
#include "platform/file_util.h"
#include "settings/ini_section.h"
#include "urllist/list_files.h"

namespace kuren {

namespace {

// The window as its template was drawn, in dialog units, and the places of the buttons.
constexpr int kTemplateWidth = 195;
constexpr int kTemplateHeight = 114;
constexpr int kClipboardWidthUnits = 25;
constexpr int kExitWidthUnits = 48;
constexpr int kButtonHeightUnits = 22;
// How often an end requested from outside looks again whether a dialog still holds the window.
constexpr int kTerminationRetryMs = 50;

}  // namespace

// list_ and autosave_ read members of context_ after it is moved in, so context_ must stay
// declared before them.
CMainDialog::CMainDialog(MainDialogContext context, QWidget* parent)
    : QMainWindow(parent),
      context_(std::move(context)),
      list_(context_.settings, context_.extractOptions),
      autosave_(context_.workingFolder) {
    EnsureResources();
    if (context_.prompts) {
        prompts_ = context_.prompts;
    } else {
        ownPrompts_ = MakeMessageBoxPrompts(this, context_.settings, context_.session,
                                            context_.settingsPath, list_);
        prompts_ = ownPrompts_.get();
    }
    // A dialog-like window: no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Without a given factory each run uses the download window, whose autosave and journal hooks
    // call back into this window.
    if (!context_.makeManager) {
        context_.makeManager = DownloadManagerFactory(
            list_, context_.settings, context_.session, context_.extractOptions,
            {context_.settingsPath, context_.workingFolder, context_.tempFolder},
            RunListFile{
                [this] { SaveList(); },
                [this](std::unique_ptr<CRunJournal> journal) { KeepJournal(std::move(journal)); }});
    }
    // run_ and dialogCommands_ exist before the widgets are built, since both reach the window
    // through this port.
    IMainWindow& port = *this;
    run_ = std::make_unique<CRunControl>(port);
    dialogCommands_ = std::make_unique<CDialogCommands>(port, context_.dialogs);
    BuildWidgets();
}

// WhenDestroyed(false) saves without asking; the join that follows ends any background thread,
// which holds this, before the members go away.
CMainDialog::~CMainDialog() {
    WhenDestroyed(false);
    FinishBackgroundSave();
    run_.reset();
    view_->setModel(nullptr);
}

void CMainDialog::BuildWidgets() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    model_ = new CUrlListModel(list_, this);
    view_ = new CUrlListView(list_, central);
    view_->setModel(model_);
    // The view asks on each drag, so changes to dropsAccepted_ take effect at once.
    view_->SetDropsAccepted([this] { return dropsAccepted_; });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &CUrlListView::textDropped, this,
            [this](const QString& text, bool direct) { DropText(text, direct); });
    connect(view_, &QWidget::customContextMenuRequested, this, &CMainDialog::OnContextMenu);
    connect(view_->header(), &QHeaderView::sectionClicked, this, &CMainDialog::OnHeaderClicked);

    status_ = new QLabel(central);
    status_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    status_->setTextFormat(Qt::PlainText);

    clipboardButton_ = new CRoundButton(central);
    startButton_ = new CRoundButton(central);
    exitButton_ = new CRoundButton(central);
    connect(clipboardButton_, &QPushButton::clicked, this,
            [this] { ExecuteCommand(Command::Paste); });
    connect(startButton_, &QPushButton::clicked, this,
            [this] { ExecuteCommand(Command::DownloadStart); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { ExecuteCommand(Command::Exit); });

    commands_ = new CCommandSet(this);
    connect(commands_, &CCommandSet::commandTriggered, this, &CMainDialog::ExecuteCommand);
    connect(model_, &CUrlListModel::undoAvailabilityChanged, commands_,
            &CCommandSet::SetUndoEnabled);
}

void CMainDialog::Open() {
    // A later start finds the window through the instance channel; the process id says one is
    // open.
    CIniSection(context_.settingsPath, "APPLICATION").WriteInt("WND", static_cast<int>(::getpid()));
    setWindowIcon(SvgIcon(QStringLiteral(":/icons/icon128.svg")));
    setWindowTitle(CoreText(kAppTitle));
    commands_->ShowMenus(menuBar(), false);
    SetMarks();
    if (context_.settings.Has(EnvTopMost)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    SetStatusText(kDropHintText);

    // Sizes of the template, measured in the window's font.
    const CDialogUnits units(*this);
    // Template units turn into pixels in the window's font, so the layout scales with it.
    QSize client(units.X(kTemplateWidth), units.Y(kTemplateHeight));
    exitWidth_ = units.X(kExitWidthUnits);
    exitHeight_ = units.Y(kButtonHeightUnits);
    clipboardWidth_ = units.X(kClipboardWidthUnits);
    statusHeight_ = status_->sizeHint().height();
    CIniSection window(context_.settingsPath, "WINDOW");
    // Each column width comes from WINDOW/LISTCOLn, n being the column index, with the model's
    // default when the key is missing.
    for (int column = 0; column < kColumnCount; ++column) {
        view_->header()->resizeSection(column,
                                       window.GetInt("LISTCOL" + std::to_string(column),
                                                     CUrlListModel::DefaultColumnWidth(column)));
    }
    {
        CWaitCursor wait;
        if (std::string note = AutosaveLoadNote(autosave_.Load(list_)); !note.empty()) {
            SetStatusText(note);
        }
        // A journal beside the autosave: the last run was cut off, and keeps what it finished.
        const JournalRecovery recovery =
            RecoverRunJournal(list_, context_.workingFolder, [this] { return bool(SaveList()); });
        if (recovery.applied) {
            SetStatusText(
                FormatText(TrUtf8(kJournalRecoveredFormat).c_str(), recovery.replay.recovered));
        }
    }
    // The template gave only the client area; the menu bar's height is added for the window size.
    templateSize_ = QSize(client.width(), client.height() + menuBar()->sizeHint().height());
    setMinimumSize(templateSize_);
    resize(templateSize_);
    // Set before the first LayOut, which does nothing until then; resize events before this point
    // are ignored.
    laidOut_ = true;
    LayOut();
    RestorePlacement();

    startButton_->setIcon(ButtonIcon(QStringLiteral(":/icons/icon147.svg")));
    clipboardButton_->setIcon(ButtonIcon(QStringLiteral(":/icons/icon146.svg")));
    exitButton_->setIcon(ButtonIcon(QStringLiteral(":/icons/icon148.svg")));

    // Handover files are taken first, then the command line's text and URLs, each through its own
    // intake.
    TakeHandoversNow();
    // The command line's text and URLs, taken in the same way.
    CSessionState& session = context_.session;
    std::vector<std::string> texts;
    if (!session.handoverText.empty()) {
        texts.push_back(session.handoverText);
    }
    RunHandoverIntake(std::move(texts), std::move(session.handoverUrls));
    session.handoverText.clear();
    session.handoverUrls.clear();
    show();
    if (session.autoStart) {
        // Queued so the start runs after the window is shown and the event loop is running.
        QueueCommand(Command::DownloadStart);
    }
}

void CMainDialog::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayOut();
}

void CMainDialog::LayOut() {
    if (!laidOut_) {
        return;
    }
    // QRect's right and bottom are inclusive, hence the +1; a 390-pixel-wide area gives right 390.
    QRect c = centralWidget()->rect();
    int left = c.left();
    int top = c.top();
    int right = c.right() + 1;
    int bottom = c.bottom() + 1;
    view_->setGeometry(left, top + statusHeight_, right - left,
                       bottom - exitHeight_ - (top + statusHeight_));
    status_->setGeometry(left, top, right - left, statusHeight_);
    // With right 390, exitWidth_ 96 and clipboardWidth_ 50, the start button spans x 51 with width
    // (390-96-1)-51 = 242.
    int rowTop = bottom - exitHeight_ + 1;
    clipboardButton_->setGeometry(left, rowTop, clipboardWidth_ - left, exitHeight_ - 1);
    exitButton_->setGeometry(right - exitWidth_, rowTop, exitWidth_, bottom - rowTop);
    startButton_->setGeometry(clipboardWidth_ + 1, rowTop,
                              (right - exitWidth_ - 1) - (clipboardWidth_ + 1), bottom - rowTop);
}

// Runs once; later calls, from the destructor after a close, return at once.
void CMainDialog::WhenDestroyed(bool mayAsk) {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    FinishBackgroundSave();
    bool saved = false;
    if (context_.session.autosaveList) {
        // A list save already failing in the status notes has been reported, so closing does not
        // report it again.
        const bool told = saveNotes_.Failing(SavedFile::List);
        FileWriteResult result = SaveList();
        saved = result.Written();
        // The message appears only when the caller may ask, the failure is new and the autosave
        // does not already hold this list.
        if (!saved && mayAsk && !told && !autosave_.Holds(list_)) {
            prompts_->Message(ListLostAtCloseText(result), PromptIcon::Exclamation);
        }
    }
    EndRunJournal(context_.workingFolder, context_.session.autosaveList, saved);
    if (laidOut_) {
        SavePlacement();
    }
}

QString CMainDialog::StatusText() const {
    return status_->text();
}

void CMainDialog::SetStatusText(const std::string& text) {
    statusText_ = text;
    ShowStatus();
}

// Save-failure notes follow the status text after two spaces and also become its tooltip; no notes
// clear the tooltip.
void CMainDialog::ShowStatus() {
    const std::string notes = saveNotes_.Text();
    const QString status = CoreText(statusText_);
    status_->setText(notes.empty() ? status
                                   : status + QStringLiteral("  ") + QString::fromStdString(notes));
    status_->setToolTip(QString::fromStdString(notes));
}

FileWriteResult CMainDialog::SaveList() {
    // Joined first so no background write runs alongside this one and any late corrections are in
    // the list before it is written.
    FinishBackgroundSave();
    run_->FlushJournal();
    FileWriteResult saved = autosave_.Save(list_);
    NoteSave(SavedFile::List, saved, saved ? std::string() : ListSaveFailedNote(saved));
    return saved;
}

void CMainDialog::NoteSave(SavedFile file, const FileWriteResult& result, std::string note) {
    // Record's result decides the refresh; after destruction the status line is not touched.
    if (saveNotes_.Record(file, result, std::move(note)) && !destroyed_) {
        ShowStatus();
    }
}

void CMainDialog::SetTitle(const std::string& title) {
    setWindowTitle(CoreText(title));
}

void CMainDialog::ShowReadyForDrops() {
    dropsAccepted_ = true;
    SetStatusText(kDropHintText);
}

void CMainDialog::FocusList() {
    view_->setFocus();
}

void CMainDialog::QueueCommand(Command command) {
    QMetaObject::invokeMethod(
        this, [this, command] { ExecuteCommand(command); }, Qt::QueuedConnection);
}

// Any earlier background thread is finished before a new journal is held.
void CMainDialog::KeepJournal(std::unique_ptr<CRunJournal> journal) {
    FinishBackgroundSave();
    endedJournal_ = std::move(journal);
}

void CMainDialog::SaveListAfterRun() {
    // Only a download pass keeps a journal; other runs leave the autosave as it is.
    if (endedJournal_ == nullptr && !IdentifyFile(JoinPath(context_.workingFolder, kJournalName))) {
        return;
    }
    if (!context_.session.autosaveList) {
        // Autosave off: the journal is ended without a save.
        FinishBackgroundSave();
        EndRunJournal(context_.workingFolder, false, false);
        return;
    }
    std::unique_ptr<CRunJournal> journal = std::move(endedJournal_);
    FinishBackgroundSave();
    // The list as it is now, written once the journal has synced the files its rows call done.
    backgroundSave_ = std::thread([this, journal = std::move(journal),
                                   write = autosave_.SaveLater(list_),
                                   folder = context_.workingFolder]() mutable {
        std::vector<JournalCorrection> corrections;
        if (journal != nullptr) {
            journal->Close();
            corrections = journal->TakeCorrections();
            journal.reset();
        }
        if (!corrections.empty()) {
            // Some of those rows are wrong: the window corrects them and saves again.
            lateCorrections_ = std::move(corrections);
            QMetaObject::invokeMethod(
                this,
                [this, folder] {
                    FinishBackgroundSave();
                    // A pass that began since wrote the corrected list and has a journal of its
                    // own.
                    if (!Busy()) {
                        // During a new run the corrected list is not saved here.
                        EndRunJournal(folder, true, SaveList().Written());
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        FileWriteResult saved = write();
        // The journal ends on the thread; the status note goes back to the window's thread, which
        // owns the widgets.
        EndRunJournal(folder, true, saved.Written());
        QMetaObject::invokeMethod(
            this,
            [this, saved] {
                NoteSave(SavedFile::List, saved, saved ? std::string() : ListSaveFailedNote(saved));
            },
            Qt::QueuedConnection);
    });
}

void CMainDialog::FinishBackgroundSave() {
    if (backgroundSave_.joinable()) {
        backgroundSave_.join();
    }
    // A journal kept but never handed to a thread is closed here, and its corrections join any the
    // thread left.
    if (endedJournal_ != nullptr) {
        endedJournal_->Close();
        std::vector<JournalCorrection> corrections = endedJournal_->TakeCorrections();
        lateCorrections_.insert(lateCorrections_.end(), corrections.begin(), corrections.end());
        endedJournal_.reset();
    }
    if (!lateCorrections_.empty()) {
        // std::exchange leaves lateCorrections_ empty, so each correction is applied once.
        ApplyJournalCorrections(list_, std::exchange(lateCorrections_, {}));
    }
}

bool CMainDialog::Busy() const {
    return run_->Busy();
}

RowSelection CMainDialog::Selection() const {
    return view_->SelectedRows();
}

void CMainDialog::Select(const RowSelection& rows) {
    view_->SelectRows(rows);
}

void CMainDialog::SetMarks() {
    commands_->SetMarks(context_.settings, context_.session);
}

void CMainDialog::SaveEnv() {
    FileWriteResult saved = context_.settings.Save(context_.settingsPath);
    NoteSave(SavedFile::Settings, saved, saved ? std::string() : SettingsSaveFailedNote(saved));
}

void CMainDialog::SetBusyLook(bool busy) {
    dropsAccepted_ = !busy;
    startButton_->setEnabled(!busy);
    clipboardButton_->setEnabled(!busy);
    commands_->ShowMenus(menuBar(), busy);
    // The marks are set again because ShowMenus has just replaced the menus.
    SetMarks();
    exitButton_->setIcon(ButtonIcon(busy ? QStringLiteral(":/icons/icon145.svg")
                                         : QStringLiteral(":/icons/icon148.svg")));
    if (!busy) {
        // The title a run changed is restored only on the way back to idle.
        setWindowTitle(CoreText(kAppTitle));
        view_->setFocus();
    }
}

bool CMainDialog::event(QEvent* event) {
    // Only the download window posts to the main window.
    if (event->type() == CRunEventEvent::EventType()) {
        // The event is handled here and goes no further.
        HandleRunEvent(static_cast<CRunEventEvent*>(event)->Event());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainDialog::HandoverArrived() {
    if (!destroyed_) {
        run_->HandoverArrived();
    }
}

void CMainDialog::closeEvent(QCloseEvent* event) {
    // The run control may refuse the close, for instance under a run; the window then stays open.
    if (!run_->CloseRule()) {
        event->ignore();
        return;
    }
    // While terminating nobody is asked about a lost list.
    WhenDestroyed(!terminating_);
    event->accept();
    emit closed();
}

void CMainDialog::CloseForTermination() {
    // A question or report open at this moment is closed (a question then counts as No), and
    // the program ends once its loop has returned.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        modal->close();
        QTimer::singleShot(kTerminationRetryMs, this, &CMainDialog::CloseForTermination);
        return;
    }
    terminating_ = true;  // nobody is there to answer
    run_->StopForTermination();
    close();
}

bool CMainDialog::DropText(const QString& text, bool direct) {
    // A refused drop returns false to the view, which leaves the drop unaccepted.
    if (!dropsAccepted_) {
        return false;
    }
    droppedText_ = text.toStdString();
    dropDirect_ = direct;
    // Further drops are refused until this one has been taken in.
    dropsAccepted_ = false;
    // Taken in once the drop has returned to the source.
    QMetaObject::invokeMethod(
        this, [this] { OnDropArrived(); }, Qt::QueuedConnection);
    return true;
}

void CMainDialog::OnDropArrived() {
    // Busy or destroyed by the time the queued call runs: the text is dropped and drops stay off.
    if (destroyed_ || Busy()) {
        return;
    }
    if (context_.settings.Has(Env2DropRemovesDone)) {
        list_.RemoveDoneRows();
    }
    dropsAccepted_ = true;
    std::string text = std::move(droppedText_);
    droppedText_.clear();
    if (dropDirect_) {
        CWaitCursor wait;
        list_.AddFromText(text);
        return;
    }
    // An indirect drop opens the extract options dialog; an accepted URL starts an HTML fetch.
    std::optional<std::string> url =
        prompts_->ExtractOptionsDialog(ExtractDialogUse::GivenUrl, text, context_.extractOptions);
    if (url) {
        run_->StartHtmlFetch(*url);
    }
}

void CMainDialog::TakeHandoversNow() {
    std::vector<std::string> texts;
    std::vector<std::string> urls;
    if (context_.takeHandoverFiles) {
        context_.takeHandoverFiles(texts, urls);
    }
    RunHandoverIntake(std::move(texts), std::move(urls));
}

void CMainDialog::RunHandoverIntake(std::vector<std::string> texts, std::vector<std::string> urls) {
    // An empty text is added so that URLs alone still get a turn, since URLs are only added on
    // turn 0.
    if (texts.empty() && !urls.empty()) {
        texts.emplace_back();
    }
    CWaitCursor wait;
    // For texts {"a", "b"} and one URL, turn 0 adds "a" and the URL, then removes duplicates; turn
    // 1 adds "b" and removes duplicates again.
    for (size_t turn = 0; turn < texts.size(); ++turn) {
        bool anything = !texts[turn].empty();
        list_.AddFromText(texts[turn]);
        if (turn == 0) {
            anything = anything || !urls.empty();
            for (const std::string& url : urls) {
                list_.AddUrl(url);
            }
            urls.clear();
        }
        if (anything) {
            list_.RemoveDuplicates();
        }
    }
}

void CMainDialog::OnHeaderClicked(int column) {
    // Clicks while busy or on a section index out of range are ignored.
    if (Busy() || column < 0 || column >= kColumnCount) {
        return;
    }
    CWaitCursor wait;
    // The direction for each column comes from the session.
    list_.SortByColumn(ColumnAt(column), context_.session.columnSortAscending[column]);
}

void CMainDialog::OnContextMenu(const QPoint& pos) {
    if (Busy()) {
        return;
    }
    // The position comes in viewport coordinates and is mapped to the screen for the popup.
    commands_->ContextMenu()->popup(view_->viewport()->mapToGlobal(pos));
}

}  // namespace kuren
