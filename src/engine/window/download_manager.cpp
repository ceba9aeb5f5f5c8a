#include "engine/window/download_manager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <optional>
#include <utility>

#include "engine/files/storage_path.h"
#include "engine/run/html_fetch_run.h"
#include "engine/run/run_driver.h"
#include "engine/window/dialog_units.h"
#include "engine/window/download_panel.h"
#include "engine/window/screen_places.h"
#include "settings/app_settings.h"
#include "settings/ini_section.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

constexpr const char* kSection = "DLMANAGER";
constexpr int kNoPosition = 99999;
// While a transfer stalls, or between two of its throttled refreshes, the panels still show
// what has arrived within this time.
constexpr int kFiguresRefreshMs = 1000;

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CDownloadManager::CDownloadManager(CUrlList& list, CAppSettings& settings, std::string settingsPath,
                                   QObject* mainWindow, Options options, QWidget* centreOver)
    : QWidget(centreOver, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      list_(list),
      settings_(settings),
      settingsPath_(std::move(settingsPath)),
      mainWindow_(mainWindow),
      options_(std::move(options)),
      centreOver_(centreOver) {
    if (!options_.clockText) {
        options_.clockText = LocalTimeText;
    }
    connect(&mover_, &CBackgroundMover::moveFinished, this, &CDownloadManager::MoveFinished);
    figuresTimer_.setInterval(kFiguresRefreshMs);
    connect(&figuresTimer_, &QTimer::timeout, this, &CDownloadManager::RefreshArrivedFigures);
    // No caption text of its own: an empty title would make Qt show the program's name.
    setWindowTitle(QStringLiteral(" "));

    // A small window centred on the main window; the panels make it grow to the right and down.
    const CDialogUnits units(*this);
    initialSize_ = QSize(units.X(39), units.Y(12));
    setFixedSize(initialSize_);
    move(DefaultCorner());
}

QPoint CDownloadManager::DefaultCorner() const {
    QRect around;
    if (centreOver_ != nullptr) {
        around = centreOver_->window()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        around = screen->availableGeometry();
    }
    return around.center() - QPoint(initialSize_.width() / 2, initialSize_.height() / 2);
}

// The workers post to this window and to the panels until they have been joined, so the run
// goes first; the posters, the mover and the panels follow.
CDownloadManager::~CDownloadManager() {
    if (!keysWritten_ && !panels_.empty()) {
        WriteWindowKeys();
    }
    driver_.reset();
}

CDownloadManager::StartOutcome CDownloadManager::StartRun() {
    if (driver_) {
        return {};
    }
    CPassDriver::Options pass;
    pass.workingFolder = options_.workingFolder;
    pass.tempFolder = options_.tempFolder;
    pass.mover = [this](const std::string& savedPath) { return MoveLater(savedPath); };
    pass.autosave = options_.autosave;
    pass.journalFolder = options_.journalFolder;
    pass.keepJournal = options_.keepJournal;
    pass.clockText = options_.clockText;
    pass.managerPoster = &managerPoster_;
    pass.panelPoster = [this](int worker) { return AddPanel(worker); };
    pass.mainWindowPoster = &runEndPoster_;
    pass.onTitle = [this](const std::string& text) { emit titleChanged(ToQString(text)); };
    pass.onStatusBar = [this](const std::string& text) { emit statusBarChanged(ToQString(text)); };
    pass.passesLeft = options_.passesLeft;
    pass.cookies = options_.cookies;
    auto driver = std::make_unique<CPassDriver>(list_, settings_, std::move(pass));
    pass_ = driver.get();
    driver_ = std::move(driver);

    StartOutcome outcome = pass_->StartRun();
    if (outcome.chosenStorageFolder) {
        settings_.storageFolder = *outcome.chosenStorageFolder;
    }
    if (!outcome.started) {
        if (options_.messages != nullptr) {
            options_.messages->push_back({outcome.message, RunMessageKind::Ok});
        }
        TellMainWindow(RunEvent::MessageQueued);
    }
    if (!panels_.empty()) {
        PlaceAndShow();
    }
    return outcome;
}

void CDownloadManager::StartHtmlFetch(std::string_view pageUrl,
                                      const CExtractOptions& extractOptions) {
    if (driver_) {
        return;
    }
    CHtmlFetchRun::Options fetch;
    fetch.tempFolder = options_.tempFolder;
    fetch.managerPoster = &managerPoster_;
    fetch.panelPoster = AddPanel(0);
    fetch.mainWindowPoster = &runEndPoster_;
    fetch.messages = options_.messages;
    fetch.onStatusBar = [this](const std::string& text) { emit statusBarChanged(ToQString(text)); };
    fetch.passesLeft = options_.passesLeft;
    fetch.cookies = options_.cookies;
    auto run = std::make_unique<CHtmlFetchRun>(list_, settings_, extractOptions, std::move(fetch));
    CHtmlFetchRun& started = *run;
    driver_ = std::move(run);
    PlaceAndShow();
    started.StartHtmlFetch(pageUrl);
}

CWorkerStopList CDownloadManager::CollectWorkers() {
    if (!driver_) {
        return {};
    }
    std::vector<CTransferWorker*> workers = driver_->CollectWorkers();
    if (workers.empty()) {
        return {};
    }
    ++stopLists_;
    QPointer<CDownloadManager> self(this);
    return CWorkerStopList(StopTargetsOf(workers), [self] {
        if (self) {
            self->ReleaseStopList();
        }
    });
}

bool CDownloadManager::RunStopped() const {
    return driver_ && driver_->Stopped();
}

void CDownloadManager::RefreshStatusBar() {
    if (driver_) {
        driver_->RefreshStatusBar();
    }
}

void CDownloadManager::ShowManager() {
    PutOnScreen(PlaceRect{pos().x(), pos().y(), 0, 0});
    showNormal();
    raise();
    settings_.managerShown = true;
}

void CDownloadManager::FlushJournal() {
    if (pass_ != nullptr) {
        pass_->FlushJournal();
    }
}

void CDownloadManager::UpdateSettings(const CAppSettings& settings) {
    if (pass_ != nullptr) {
        pass_->UpdateSettings(settings);
    }
}

// Once every panel is in: the window goes where it was (or back onto a screen) at its final size,
// before it is first shown. Moved again once shown, it would be placed before the window manager
// has told its frame, and land a title bar off.
void CDownloadManager::PlaceAndShow() {
    const CIniSection keys(settingsPath_, kSection);
    const int left = keys.GetInt("LEFT", kNoPosition);
    const int top = keys.GetInt("TOP", kNoPosition);
    std::optional<PlaceRect> corner;
    if (left != kNoPosition || top != kNoPosition) {
        corner = PlaceRect{left, top, 0, 0};
    }
    PutOnScreen(corner);
    settings_.managerShown = keys.GetInt("SHOW", 1) != 0;
    setVisible(settings_.managerShown);
    figuresTimer_.start();
}

void CDownloadManager::PutOnScreen(const std::optional<PlaceRect>& corner) {
    const QPoint fallback = DefaultCorner();
    const PlaceRect place = ChooseFixedPlace(corner, {width(), height()},
                                             {fallback.x(), fallback.y(), 0, 0}, CurrentScreens());
    if (QPoint(place.left, place.top) != pos()) {
        move(place.left, place.top);
    }
}

// Panel setup: stack the new panel under the previous one and fit the window around it.
Poster* CDownloadManager::AddPanel(int index) {
    auto* panel = new CDownloadPanel(this);
    panel->move(0, panels_.empty() ? 0 : panels_.back()->geometry().bottom() + 1);
    panel->show();
    setFixedSize(panel->geometry().right() + 1, panel->geometry().bottom() + 1);

    panel->SetEventHandler([this, index](RunEvent event) { HandlePanelEvent(index, event); });
    connect(panel, &CDownloadPanel::cancelRequested, this, [this, index] {
        if (driver_ && index < driver_->WorkerCount()) {
            driver_->worker(index).RequestCancel();
        }
    });
    connect(panel, &CDownloadPanel::stopAfterCurrentChanged, this, [this, index](bool stop) {
        if (driver_ && index < driver_->WorkerCount()) {
            driver_->worker(index).SetStopAfterCurrent(stop);
        }
    });
    panels_.push_back(panel);
    panelPosters_.push_back(std::make_unique<CQtPoster>(panel));
    return panelPosters_.back().get();
}

void CDownloadManager::HandlePanelEvent(int index, RunEvent event) {
    if (!driver_) {
        return;
    }
    CDownloadPanel* panel = panels_[static_cast<size_t>(index)];
    if (event == RunEvent::PanelClose) {
        // Its place stays empty; the window does not shrink.
        panel->hide();
        return;
    }
    // A refresh that finds nothing received was meant for a URL that has already made way for
    // the next one: the panel keeps its figures until the reset.
    if (event == RunEvent::PanelProgress && !BodyArrived(index)) {
        return;
    }
    driver_->HandlePanelEvent(index, event);
    panel->ShowFigures(driver_->figures(index));
}

bool CDownloadManager::BodyArrived(int index) const {
    if (index >= driver_->WorkerCount()) {
        return false;
    }
    const ProgressSnapshot progress = driver_->worker(index).progress().Snapshot();
    return progress.received > 0 || progress.responseReceived > 0;
}

// The workers refresh on a throttle and only when bytes arrive: the last bytes before a stall
// would not show until the transfer went on.
void CDownloadManager::RefreshArrivedFigures() {
    if (!driver_) {
        return;
    }
    for (int index = 0; index < PanelCount(); ++index) {
        // A cancelled panel is gone for good.
        if (!panels_[static_cast<size_t>(index)]->isHidden()) {
            HandlePanelEvent(index, RunEvent::PanelProgress);
        }
    }
}

bool CDownloadManager::event(QEvent* event) {
    if (event->type() != CRunEventEvent::EventType()) {
        return QWidget::event(event);
    }
    const RunEvent runEvent = static_cast<CRunEventEvent*>(event)->Event();
    if (runEvent == RunEvent::RunEnded || runEvent == RunEvent::MessageQueued) {
        heldRunEnd_ = runEvent;
        // A pass that a full disk stopped says so once, as the run's message.
        if (runEvent == RunEvent::RunEnded && pass_ != nullptr && pass_->StoppedForDiskFull() &&
            options_.messages != nullptr) {
            options_.messages->push_back({kDiskFullText, RunMessageKind::Ok});
            heldRunEnd_ = RunEvent::MessageQueued;
        }
        ForwardRunEndWhenFree();
    } else if (driver_) {
        driver_->HandleManagerEvent(runEvent);
    }
    return true;
}

void CDownloadManager::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    settings_.managerShown = false;
}

// Called from UpdateRow with EnvMoveFiles set: the move runs on the mover thread and the row
// learns its outcome later; until then the file column stays as it was.
bool CDownloadManager::MoveLater(const std::string& savedPath) {
    CBackgroundMover::MoveFunction move = options_.move;
    if (!move) {
        move = [settings = settings_](const std::string& path) {
            return MoveFinishedFile(settings, path);
        };
    }
    mover_.Enqueue(pass_->run().MovingRow(), savedPath, std::move(move));
    return true;
}

void CDownloadManager::MoveFinished(int row, const QString& savedPath, bool moved) {
    if (!moved && row >= 0 && row < list_.RowCount()) {
        list_.SetText(row, UrlColumn::File, savedPath.toStdString());
        if (pass_ != nullptr) {
            pass_->run().NoteRowChanged(list_, row);
        }
    }
    ForwardRunEndWhenFree();
}

void CDownloadManager::ReleaseStopList() {
    --stopLists_;
    ForwardRunEndWhenFree();
}

// The main window destroys this window when it hears of the end, so the end waits for the
// moves still running and for anyone still waiting on the workers.
void CDownloadManager::ForwardRunEndWhenFree() {
    if (!heldRunEnd_ || mover_.Pending() > 0 || stopLists_ > 0) {
        return;
    }
    const RunEvent end = *std::exchange(heldRunEnd_, std::nullopt);
    figuresTimer_.stop();
    if (!panels_.empty()) {
        WriteWindowKeys();
    }
    TellMainWindow(end);
}

void CDownloadManager::TellMainWindow(RunEvent event) {
    if (mainWindow_ != nullptr) {
        PostRunEvent(mainWindow_, event);
    }
}

void CDownloadManager::WriteWindowKeys() {
    keysWritten_ = true;
    const CIniSection keys(settingsPath_, kSection);
    // Where the window system does not tell positions, the corner saved before stays.
    if (CurrentScreens().positionsKnown) {
        keys.WriteInt("LEFT", pos().x());
        keys.WriteInt("TOP", pos().y());
    }
    keys.WriteInt("SHOW", settings_.managerShown ? 1 : 0);
}

}  // namespace kuren
