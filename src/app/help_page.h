#pragma once

#include <string>
#include <vector>

namespace kuren {

inline constexpr const char* kHelpPageName = "zedireva.htm";
// The English help, beside the Japanese one.
inline constexpr const char* kEnglishHelpPageName = "zedireva_en.htm";

// The help folder of the source tree this program was built from.
std::string BuiltHelpFolder();

// The folders that may hold the help page, in the order they are searched: the working
// folder, the installed data folder beside the program (`programFolder`/../share/kuren), and
// the help folder of the source the program was built from.
std::vector<std::string> HelpPageFolders(const std::string& workingFolder,
                                         const std::string& programFolder,
                                         const std::string& builtFromFolder);

// The full path of the help page `pageName` in the first of those folders that holds it; empty
// when none does.
std::string FindHelpPage(const std::string& workingFolder, const std::string& programFolder,
                         const std::string& builtFromFolder = BuiltHelpFolder(),
                         const char* pageName = kHelpPageName);

// The help in the windows' language: the English page in English where there is one, else the
// Japanese page.
std::string FindHelpPageFor(bool english, const std::string& workingFolder,
                            const std::string& programFolder,
                            const std::string& builtFromFolder = BuiltHelpFolder());

}  // namespace kuren
