#include "app/kuren_app.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include "app/app_paths.h"
#include "app/command_line_info.h"
#include "app/completion_actions.h"
#include "app/desktop_notifier.h"
#include "app/empty_folder_sweeper.h"
#include "app/handover_file.h"
#include "app/help_page.h"
#include "app/instance_lock.h"
#include "app/qt_services.h"
#include "app/termination_watcher.h"
#include "app/ui_language.h"
#include "engine/window/run_event_post.h"
#include "mainwindow/main_dialog.h"

namespace kuren {
namespace {

CKurenApp* theApp = nullptr;

// Sockets report a closed peer as an error, never as a signal that ends the process.
bool InitSocketLayer() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGPIPE, &action, nullptr) == 0;
}

}  // namespace

CKurenApp::CKurenApp(std::vector<std::string> args, IMessageSink* messages, IPowerControl* power)
    : args_(std::move(args)), messages_(messages), power_(power) {
    if (!messages_) {
        ownMessages_ = std::make_unique<CMessageBoxSink>();
        messages_ = ownMessages_.get();
    }
    if (!power_) {
        ownPower_ = std::make_unique<CLogindPowerControl>();
        power_ = ownPower_.get();
    }
    if (!theApp) {
        theApp = this;
    }
}

CKurenApp::~CKurenApp() {
    ReleaseInstanceLock();
    if (theApp == this) {
        theApp = nullptr;
    }
}

CKurenApp* CKurenApp::Instance() {
    return theApp;
}

bool CKurenApp::InitInstance() {
    if (!InitSocketLayer()) {
        messages_->ShowMessage(kSocketInitFailedText);
        return false;
    }
    // From the start, so that a request to end that comes before the window is open still ends
    // the program the normal way once the window runs.
    CTerminationWatcher watcher;
    CAppCommandLineInfo commandLine(session, workingFolder);
    commandLine.ParseCommandLine(args_);
    PreparePaths();

    if (!AcquireInstanceLock()) {
        WriteHandoverFile();
        // The first instance's channel answers only while it runs; without it the file waits
        // for the next window on this folder.
        SendInstanceCommand(workingFolder, ID_TAKE_HANDOVER);
        return false;
    }

    settings.Load(settingsPath);
    extractOptions.Load(settingsPath);
    {
        MainDialogContext context{settings, session, extractOptions};
        context.settingsPath = settingsPath;
        context.workingFolder = workingFolder;
        context.tempFolder = tempFolder;
        context.prompts = mainPrompts;
        context.takeHandoverFiles = [this](std::vector<std::string>& texts,
                                           std::vector<std::string>& urls) {
            TakeHandoverFiles(texts, urls);
        };
        context.finishRun = [](const CSessionState& s) { return FinishRun(s); };
        context.removeEmptyFolders = [](const std::string& folder) { RemoveEmptyFolders(folder); };
        context.findHelpPage = [folder = workingFolder] {
            return FindHelpPageFor(CurrentUiLanguage() == UiLanguage::English, folder,
                                   QCoreApplication::applicationDirPath().toStdString());
        };
        CMainDialog* shown = nullptr;
        CDesktopNotifier notifier(
            [&shown] {
                if (shown != nullptr) {
                    shown->showNormal();
                    shown->raise();
                    shown->activateWindow();
                }
            },
            QDBusConnection::sessionBus());
        context.notifyRunEnded = [&notifier](const RunTally& run) {
            // A user looking at one of the program's windows sees the end already.
            if (QApplication::activeWindow() == nullptr) {
                notifier.NotifyRunEnded(run.succeeded, run.failed);
            }
        };
        CMainDialog window(std::move(context));
        shown = &window;
        mainWindow_ = &window;
        QEventLoop loop;
        QObject::connect(&window, &CMainDialog::closed, &loop, &QEventLoop::quit);
        QObject::connect(&watcher, &CTerminationWatcher::terminationRequested, &window,
                         &CMainDialog::CloseForTermination);
        window.Open();
        if (watcher.Requested()) {
            window.CloseForTermination();
        }
        if (window.isVisible()) {
            loop.exec();
        }
        mainWindow_ = nullptr;
    }
    // Only the choice at the moment the window closes counts, whether or not a run happened.
    if (ShutsDown(session.completionAction)) {
        power_->PowerOff();
    }
    ReleaseInstanceLock();
    return false;
}

void CKurenApp::PreparePaths() {
    AppPaths paths = kuren::PreparePaths(workingFolder);
    if (paths.requestedFolderFailed) {
        messages_->ShowMessage(kBadWorkingFolderText);
    }
    workingFolder = paths.workingFolder;
    settingsPath = paths.settingsPath;
    listPath = paths.listPath;
    tempFolder = paths.tempFolder;
}

bool CKurenApp::AcquireInstanceLock() {
    instanceLock_ = std::make_unique<CInstanceLock>();
    if (!instanceLock_->Acquire(workingFolder)) {
        instanceLock_.reset();
        return false;
    }
    QObject::connect(instanceLock_.get(), &CInstanceLock::commandReceived, [this](int id) {
        // Before the window exists there is nothing to tell: it takes the files in as it opens.
        // The hand-over is the one command a later start sends.
        if (mainWindow_ != nullptr && id == ID_TAKE_HANDOVER) {
            CMainDialog* window = mainWindow_;
            QMetaObject::invokeMethod(
                window, [window] { window->HandoverArrived(); }, Qt::QueuedConnection);
        }
    });
    return true;
}

void CKurenApp::ReleaseInstanceLock() {
    instanceLock_.reset();
}

bool CKurenApp::WriteHandoverFile() {
    HandoverWriteResult result =
        kuren::WriteHandoverFile(workingFolder, session.handoverText, session.handoverUrls);
    if (result.status == HandoverWriteStatus::Failed) {
        messages_->ShowMessage(kHandoverFailedText);
        return false;
    }
    return true;
}

void CKurenApp::TakeHandoverFiles(std::vector<std::string>& texts, std::vector<std::string>& urls) {
    kuren::TakeHandoverFiles(workingFolder, texts, urls);
}

}  // namespace kuren
