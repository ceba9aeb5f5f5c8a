/*
 * Finds the help page by trying a fixed list of folders in order and returning the first path that
 * names a regular file. HelpPageFolders builds the list, FindHelpPage searches it for one page
 * name, and FindHelpPageFor tries the English page before the default one.
 */
#include "app/help_page.h"

#include <filesystem>

namespace kuren {

// Set at build time when KUREN_HELP_SOURCE_DIR is defined; otherwise empty, and HelpPageFolders
// leaves the empty entry out.
std::string BuiltHelpFolder() {
#ifdef KUREN_HELP_SOURCE_DIR
    return KUREN_HELP_SOURCE_DIR;
#else
    return {};
#endif
}

std::vector<std::string> HelpPageFolders(const std::string& workingFolder,
                                         const std::string& programFolder,
                                         const std::string& builtFromFolder) {
    std::vector<std::string> folders;
    auto add = [&folders](const std::filesystem::path& folder) {
        if (!folder.empty()) {
            // Each folder is normalized, so "/opt/kuren/bin/../share/kuren" is stored as
            // "/opt/kuren/share/kuren".
            folders.push_back(folder.lexically_normal().string());
        }
    };
    add(workingFolder);
    // Without a program folder, the data folder is left out rather than becoming the relative path
    // "../share/kuren".
    if (!programFolder.empty()) {
        add(std::filesystem::path(programFolder) / ".." / "share" / "kuren");
    }
    add(builtFromFolder);
    return folders;
}

std::string FindHelpPage(const std::string& workingFolder, const std::string& programFolder,
                         const std::string& builtFromFolder, const char* pageName) {
    for (const std::string& folder :
         HelpPageFolders(workingFolder, programFolder, builtFromFolder)) {
        std::filesystem::path page = std::filesystem::path(folder) / pageName;
        // In its error_code form, is_regular_file returns false instead of throwing on an
        // unreadable path, so that folder is just skipped.
        std::error_code error;
        if (std::filesystem::is_regular_file(page, error)) {
            return page.string();
        }
    }
    return {};
}

std::string FindHelpPageFor(bool english, const std::string& workingFolder,
                            const std::string& programFolder, const std::string& builtFromFolder) {
    if (english) {
        std::string page =
            FindHelpPage(workingFolder, programFolder, builtFromFolder, kEnglishHelpPageName);
        if (!page.empty()) {
            return page;
        }
    }
    // In Japanese, or when no English page is found, the default page is searched for; the result
    // may still be empty.
    return FindHelpPage(workingFolder, programFolder, builtFromFolder);
}

}  // namespace kuren
