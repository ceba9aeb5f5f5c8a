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

// Makes the download window of the program as the manager of each run; a delay below 0 is
// taken from the settings (WAITSEC) at each start.
RunManagerFactory DownloadManagerFactory(CUrlList& list, CAppSettings& settings,
                                         const CExtractOptions& extractOptions, RunPaths paths,
                                         int delayUnitMilliseconds = -1);

}  // namespace kuren
