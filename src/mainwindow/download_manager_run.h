#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mainwindow/run_manager.h"

namespace kuren {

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

// Makes the download window of the program as the manager of each run. A pass writes the
// list first through `saveList` when the session's autosave is on.
RunManagerFactory DownloadManagerFactory(CUrlList& list, CAppSettings& settings,
                                         const CSessionState& session,
                                         const CExtractOptions& extractOptions, RunPaths paths,
                                         std::function<void()> saveList);

}  // namespace kuren
