/*
 * Fixes the program's paths at start-up. PreparePaths may first change the current folder, then
 * builds the settings and list paths from whatever folder is current, and takes the temporary
 * folder from the environment.
 */
#include "app/app_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/file_util.h"

namespace kuren {
namespace {

std::string TrimTrailingSlashes(std::string path) {
    // Keeps the root itself: "/" stays "/", while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string CurrentFolder() {
    // No fixed buffer: working folders deeper than 512 bytes are ordinary here.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    // A failed getcwd gives ".", so the later paths become relative rather than empty.
    return cwd ? std::string(cwd.get()) : std::string(".");
}

}  // namespace

std::string SystemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; "/var/tmp/" becomes "/var/tmp".
    return TrimTrailingSlashes((tmp && *tmp) ? tmp : "/tmp");
}

AppPaths PreparePaths(const std::string& requestedFolder) {
    AppPaths paths;
    if (!requestedFolder.empty() && ::chdir(requestedFolder.c_str()) != 0) {
        paths.requestedFolderFailed = true;
    }
    // Read back after chdir, so a failed change leaves the paths on the folder already current.
    paths.workingFolder = TrimTrailingSlashes(CurrentFolder());
    paths.settingsPath = JoinPath(paths.workingFolder, kSettingsFileName);
    paths.listPath = JoinPath(paths.workingFolder, kListFileName);
    paths.tempFolder = SystemTempFolder();
    return paths;
}

}  // namespace kuren
