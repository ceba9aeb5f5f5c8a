#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/run_manager.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "settings/session_state.h"

namespace kuren {

class ICommandDialogs;
class IMainPrompts;

// What the main window is given by the application: the settings, the session state, the paths
// and the services that lie outside the window layer.
struct MainDialogContext {
    MainDialogContext(CAppSettings& s, CSessionState& state, CExtractOptions& o)
        : settings(s), session(state), extractOptions(o) {}

    CAppSettings& settings;
    CSessionState& session;
    CExtractOptions& extractOptions;
    std::string settingsPath;
    std::string workingFolder;
    std::string tempFolder;
    // Null: message boxes and the program's dialogs.
    IMainPrompts* prompts = nullptr;
    // Null: the download window.
    RunManagerFactory makeManager;
    // Null: the program's dialogs for the settings, list files, URL creation and the like.
    ICommandDialogs* dialogs = nullptr;
    // The help page's full path; null: "zedireva.htm" in the working folder.
    std::function<std::string()> findHelpPage;
    // Collects the texts and URLs of the hand-over files left by later starts.
    std::function<void(std::vector<std::string>& texts, std::vector<std::string>& urls)>
        takeHandoverFiles;
    // The end of a complete run: the report text, or nothing when the program is to close.
    std::function<std::optional<std::string>(const CSessionState&)> finishRun;
    std::function<void(const std::string& storageFolder)> removeEmptyFolders;
    // A run has ended by itself (NOTIFY on): tells the desktop, unless the user is looking.
    std::function<void(const RunTally& run)> notifyRunEnded;
};

}  // namespace kuren
