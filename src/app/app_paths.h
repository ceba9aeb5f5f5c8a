#pragma once

#include <string>

namespace kuren {

inline constexpr const char* kSettingsFileName = "KUREN.INI";
inline constexpr const char* kListFileName = "KURENURL.INI";

// The folders and files fixed at start-up.
struct AppPaths {
    std::string workingFolder;           // the current folder after start-up, no trailing "/"
    std::string settingsPath;            // workingFolder + "/KUREN.INI"
    std::string listPath;                // workingFolder + "/KURENURL.INI"
    std::string tempFolder;              // the system's temporary folder, no trailing "/"
    bool requestedFolderFailed = false;  // the requested folder could not be made current
};

// Makes `requestedFolder` (when not empty) the current folder, then fixes every path from the
// folder that is current. A folder that cannot be entered leaves the current one in place.
AppPaths PreparePaths(const std::string& requestedFolder);

// $TMPDIR or /tmp, trailing "/" removed.
std::string SystemTempFolder();

}  // namespace kuren
