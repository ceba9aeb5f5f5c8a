/*
 * Runs a download pass on top of CRunDriver that can keep a journal of finished files. StartRun
 * checks the storage folder and autosaves the list while building jobs. When the autosave changed
 * on disk, it opens a CRunJournal bound to that file's identity, then starts workers staggered by
 * the delay unit. Manager events apply starts and results, merge the journal's corrections after a
 * failed sync, and cancel the workers once the disk is full. The destructor detaches the journal
 * and hands it to keepJournal when given.
 */
#include "engine/run/pass_driver.h"

#include <algorithm>
#include <utility>

#include "engine/files/storage_path.h"
#include "engine/run/run_events.h"
#include "platform/file_util.h"
#include "settings/app_settings.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {

CPassDriver::CPassDriver(CUrlList& list, const CAppSettings& settings, Options options)
    : CRunDriver(list, settings, options.managerPoster, options.onStatusBar, options.passesLeft),
      options_(std::move(options)) {
    cookies_ = options_.cookies;
    if (!options_.mover) {
        options_.mover = [this](const std::string& path) {
            return MoveFinishedFile(settings_, path);
        };
    }
    if (!options_.clockText) {
        options_.clockText = LocalTimeText;
    }
}

// The journal's writer is told no more before the workers are joined; they never reach it.
CPassDriver::~CPassDriver() {
    run_.SetJournal(nullptr);
    if (journal_ != nullptr) {
        // The notice posts to this driver's manager poster, so it is cleared before the journal is
        // handed on and may outlive the driver.
        journal_->SetCorrectionNotice(nullptr);
        if (options_.keepJournal) {
            options_.keepJournal(std::move(journal_));
        }
    }
}

bool CPassDriver::Autosave() {
    // Without a journal folder, the result is false, so no journal is opened.
    if (options_.journalFolder.empty()) {
        options_.autosave();
        return false;
    }
    // A rewrite renames a new file over the old one: a changed identity means it was written.
    const std::string path = JoinPath(options_.journalFolder, kAutosaveName);
    const std::optional<AutosaveIdentity> before = IdentifyFile(path);
    options_.autosave();
    const std::optional<AutosaveIdentity> after = IdentifyFile(path);
    // A file that is missing afterwards, or whose identity did not change, counts as not written.
    return after && after != before;
}

CPassDriver::StartOutcome CPassDriver::StartRun() {
    StartOutcome outcome;
    StorageFolderCheck folder = CheckStorageFolder(settings_.storageFolder, options_.workingFolder);
    outcome.notice = std::move(folder.notice);
    outcome.message = std::move(folder.message);
    // chosenStorageFolder is set only when the check chose a folder.
    if (folder.chosen) {
        outcome.chosenStorageFolder = folder.folder;
    }
    bool autosaved = false;
    if (outcome.message.empty()) {
        std::function<void()> autosave;
        if (options_.autosave) {
            autosave = [this, &autosaved] { autosaved = Autosave(); };
        }
        outcome.message = run_.BuildJobList(list_, autosave);
    }
    if (!outcome.message.empty()) {
        return outcome;
    }
    // Row indices of the journal refer to the autosave just written; when it could not be
    // written, the journal of the earlier pass stays with the autosave it follows.
    if (autosaved) {
        const std::string path = JoinPath(options_.journalFolder, kAutosaveName);
        if (const std::optional<AutosaveIdentity> identity = IdentifyFile(path)) {
            journal_ = std::make_unique<CRunJournal>(options_.journalFolder, *identity);
            journal_->SetCorrectionNotice(
                [poster = &ManagerPoster()] { poster->Post(RunEvent::SyncFailed); });
            run_.SetJournal(journal_.get());
        }
    }
    // The pass works with a copy whose storage folder is the checked one, leaving settings_
    // unchanged.
    CAppSettings forPass = settings_;
    forPass.storageFolder = std::move(folder.folder);
    shared_.Set(forPass);
    // The connections start one delay unit apart.
    const int stagger = DelayUnitMilliseconds(forPass);
    run_.statusOverride.reset();
    if (cookies_) {
        run_.statusNote = StatusNoteOf(cookies_->TakeNotice());
    }
    RefreshStatusBar();

    const int connections = std::clamp(settings_.connectionCount, kMinConnections, kMaxConnections);
    const int n = std::min(run_.JobCount(), connections);
    run_.liveWorkers = n;
    for (int i = 0; i < n; ++i) {
        WorkerSetup setup;
        setup.tempFolder = options_.tempFolder;
        setup.workingFolder = options_.workingFolder;
        // Workers finish durably only when this pass opened a journal.
        setup.durableFinish = journal_ != nullptr;
        AddWorker(std::move(setup), options_.panelPoster ? options_.panelPoster(i) : nullptr,
                  nullptr, i * stagger);
    }
    StartWorkers();
    outcome.started = true;
    return outcome;
}

void CPassDriver::HandleManagerEvent(RunEvent event) {
    if (event == RunEvent::WorkerStarted) {
        if (run_.ApplyStarted(list_, options_.clockText()) && options_.onTitle) {
            options_.onTitle(run_.TitleText());
        }
    } else if (event == RunEvent::WorkerDone) {
        auto done = run_.ApplyDone(list_, options_.mover, options_.clockText());
        // The failure note is added to the status once per driver.
        if (journal_ != nullptr && !journalNoted_ && journal_->Failed()) {
            journalNoted_ = true;
            run_.statusNote += kJournalFailedNote;
        }
        if (!done.htmlResult) {
            RefreshStatusBar();
        }
        // Checked after every result and after corrections, so the stop follows the first report
        // of a full disk.
        StopIfDiskFull();
        if (done.runEnded) {
            EndRun(options_.mainWindowPoster, RunEvent::RunEnded);
        }
    } else if (event == RunEvent::SyncFailed && journal_ != nullptr) {
        run_.ApplyCorrections(list_, journal_->TakeCorrections());
        RefreshStatusBar();
        StopIfDiskFull();
    }
}

void CPassDriver::FlushJournal() {
    if (journal_ == nullptr) {
        return;
    }
    // Corrections are applied right after the flush, on the calling thread.
    journal_->Flush();
    run_.ApplyCorrections(list_, journal_->TakeCorrections());
}

void CPassDriver::StopIfDiskFull() {
    // stoppedForDiskFull_ makes the stop and cancel happen only once.
    if (run_.DiskFull() && !stoppedForDiskFull_) {
        stoppedForDiskFull_ = true;
        run_.runStopped = true;
        CancelAll();
    }
}

}  // namespace kuren
