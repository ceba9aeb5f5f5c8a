#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mainwindow/run_manager.h"

namespace kuren {

class CRunJournal;
class CUrlList;
struct CAppSettings;
struct CExtractOptions;
struct CSessionState;

// The paths the download window needs, besides the list and the settings.
struct RunPaths {
    std::string settingsPath;
    std::string workingFolder;
    std::string tempFolder;
};

// What a pass asks of the owner of the list file when the session's autosave is on: the list
// written as the pass begins, and its journal kept when the pass is over.
struct RunListFile {
    std::function<void()> save;
    std::function<void(std::unique_ptr<CRunJournal>)> keepJournal;
};

// Makes the download window of the program as the manager of each run.
RunManagerFactory DownloadManagerFactory(CUrlList& list, CAppSettings& settings,
                                         const CSessionState& session,
                                         const CExtractOptions& extractOptions, RunPaths paths,
                                         RunListFile listFile);

}  // namespace kuren
