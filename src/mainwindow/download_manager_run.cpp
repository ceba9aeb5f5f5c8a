/*
 * Adapts the download window to the IRunManager interface the main window drives runs through.
 * DownloadManagerFactory captures the list, settings, session and extract options by reference and
 * the paths and list-file callbacks by copy, and each call of the returned factory builds a fresh
 * adapter, which in turn builds a new CDownloadManager. The adapter forwards each run call, turns
 * the manager's Qt title and status signals into the plain string callbacks in RunTexts, and reads
 * the run's tally from its driver.
 */
#include "mainwindow/download_manager_run.h"

#include "engine/run/run_driver.h"
#include "engine/run/worker_stop_list.h"
#include "engine/window/download_manager.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "settings/session_state.h"

namespace kuren {

namespace {

// The download window seen through what the main window needs of a run.
class CDownloadManagerRun final : public IRunManager {
  public:
    // The session's autosave switch is read here, when the run's manager is made, so a change
    // takes effect from the next run on.
    CDownloadManagerRun(CUrlList& list, CAppSettings& settings, const CSessionState& session,
                        const CExtractOptions& extractOptions, const RunPaths& paths,
                        const RunListFile& listFile, QWidget* mainWindow,
                        std::vector<RunMessage>* messages, RunTexts texts)
        : extractOptions_(extractOptions) {
        CDownloadManager::Options options;
        options.workingFolder = paths.workingFolder;
        options.tempFolder = paths.tempFolder;
        options.messages = messages;
        options.passesLeft = texts.passesLeft;
        options.cookies = texts.cookies;
        // With autosave off the manager gets no save callback, journal folder or journal keeper.
        if (session.autosaveList) {
            options.autosave = listFile.save;
            options.journalFolder = paths.workingFolder;
            options.keepJournal = listFile.keepJournal;
        }
        manager_ = std::make_unique<CDownloadManager>(list, settings, paths.settingsPath,
                                                      mainWindow, std::move(options), mainWindow);
        // The string callbacks are copied into the lambdas, so they outlive the texts argument.
        QObject::connect(
            manager_.get(), &CDownloadManager::titleChanged,
            [setTitle = texts.setTitle](const QString& title) { setTitle(title.toStdString()); });
        QObject::connect(
            manager_.get(), &CDownloadManager::statusBarChanged,
            [setStatus = texts.setStatus](const QString& text) { setStatus(text.toStdString()); });
    }

    void StartRun() override { manager_->StartRun(); }
    void StartHtmlFetch(const std::string& url) override {
        manager_->StartHtmlFetch(url, extractOptions_);
    }
    CWorkerStopList CollectWorkers() override { return manager_->CollectWorkers(); }
    bool RunStopped() const override { return manager_->RunStopped(); }
    void RefreshStatusBar() override { manager_->RefreshStatusBar(); }
    void ShowManagerWindow() override { manager_->ShowManager(); }
    // Before a driver exists the tally is the default, all counts zero.
    RunTally Tally() const override {
        CRunDriver* driver = manager_->Driver();
        if (driver == nullptr) {
            return {};
        }
        return {driver->run().SuccessCount(), driver->run().FailureCount()};
    }
    void FlushJournal() override { manager_->FlushJournal(); }
    CDownloadManager& Manager() { return *manager_; }

  private:
    // Held by reference: the options object given to the factory must outlive every run it makes.
    const CExtractOptions& extractOptions_;
    std::unique_ptr<CDownloadManager> manager_;
};

}  // namespace

RunManagerFactory DownloadManagerFactory(CUrlList& list, CAppSettings& settings,
                                         const CSessionState& session,
                                         const CExtractOptions& extractOptions, RunPaths paths,
                                         RunListFile listFile) {
    // The referenced objects must outlive the factory and every manager it makes; paths and
    // listFile are copied once per factory and again into each adapter.
    return [&list, &settings, &session, &extractOptions, paths, listFile = std::move(listFile)](
               QWidget* mainWindow, std::vector<RunMessage>* messages, RunTexts texts) {
        return std::unique_ptr<IRunManager>(
            new CDownloadManagerRun(list, settings, session, extractOptions, paths, listFile,
                                    mainWindow, messages, std::move(texts)));
    };
}

}  // namespace kuren
