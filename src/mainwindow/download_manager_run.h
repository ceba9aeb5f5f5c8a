#pragma once

#include <memory>
#include <string>

#include "mainwindow/run_manager.h"

namespace kuren {

class CUrlList;
struct CAppSettings;
struct CExtractOptions;

// The paths the download window needs, besides the list and the settings.
struct RunPaths {
    std::string settingsPath;
    std::string workingFolder;
    std::string tempFolder;
};

// Makes the download window of the program as the manager of each run.
RunManagerFactory DownloadManagerFactory(CUrlList& list, CAppSettings& settings,
                                         const CExtractOptions& extractOptions, RunPaths paths);

}  // namespace kuren
