#include "engine/run/pass_driver.h"

#include <algorithm>
#include <utility>

#include "engine/files/storage_path.h"
#include "engine/run/run_events.h"
#include "settings/app_settings.h"
#include "urllist/url_list.h"

namespace kuren {

CPassDriver::CPassDriver(CUrlList& list, const CAppSettings& settings, Options options)
    : CRunDriver(list, settings, options.managerPoster, options.onStatusBar, options.passesLeft),
      options_(std::move(options)) {
    if (!options_.mover) {
        options_.mover = [this](const std::string& path) {
            return MoveFinishedFile(settings_, path);
        };
    }
    if (!options_.clockText) {
        options_.clockText = LocalTimeText;
    }
}

CPassDriver::StartOutcome CPassDriver::StartRun() {
    StartOutcome outcome;
    StorageFolderCheck folder = CheckStorageFolder(settings_.storageFolder, options_.workingFolder);
    outcome.notice = std::move(folder.notice);
    outcome.message = std::move(folder.message);
    if (folder.chosen) {
        outcome.chosenStorageFolder = folder.folder;
    }
    if (outcome.message.empty()) {
        outcome.message = run_.BuildJobList(list_, options_.autosave);
    }
    if (!outcome.message.empty()) {
        return outcome;
    }
    CAppSettings forPass = settings_;
    forPass.storageFolder = std::move(folder.folder);
    shared_.Set(forPass);
    // The connections start one delay unit apart.
    const int stagger = DelayUnitMilliseconds(forPass);
    run_.statusOverride.reset();
    RefreshStatusBar();

    const int connections = std::clamp(settings_.connectionCount, kMinConnections, kMaxConnections);
    const int n = std::min(run_.JobCount(), connections);
    run_.liveWorkers = n;
    for (int i = 0; i < n; ++i) {
        WorkerSetup setup;
        setup.tempFolder = options_.tempFolder;
        setup.workingFolder = options_.workingFolder;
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
        if (!done.htmlResult) {
            RefreshStatusBar();
        }
        if (done.runEnded) {
            EndRun(options_.mainWindowPoster, RunEvent::RunEnded);
        }
    }
}

}  // namespace kuren
