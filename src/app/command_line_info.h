#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/session_state.h"

namespace kuren {

// The command line of kuren. Each option is an argument of its own beginning with "/" or "-";
// names are case-sensitive and anything else is ignored:
//   DL          start the download as soon as the window is open (autoStart)
//   DE          close instead of reporting when a run ends (exitWhenDone)
//   URL:<url>   add a URL (repeatable, in order)
//   TEXT:<text> text to take in (the last one counts)
//   CD:<folder> working folder (the last one counts)
// An empty value after "URL:", "TEXT:" or "CD:" changes nothing. A bare argument that begins
// with "http://" or "https://" (any case) counts as "URL:" with it, so that a desktop entry or a
// browser can hand a link over.
class CAppCommandLineInfo {
  public:
    CAppCommandLineInfo(CSessionState& session, std::string& workingFolder)
        : session_(session), workingFolder_(workingFolder) {}
    virtual ~CAppCommandLineInfo() = default;

    // One argument with its "/" or "-" removed when `isFlag`; acts only on flags.
    virtual void ParseParam(std::string_view param, bool isFlag, bool isLast);

    // Every argument after the program name, in order.
    void ParseCommandLine(const std::vector<std::string>& args);

  private:
    CSessionState& session_;
    std::string& workingFolder_;
};

// What a start asks for before any option of the program's own: "--help" or "--version"
// anywhere on the line answers on stdout and ends, without window, lock or files.
enum class StartRequest { Run, Help, Version };

StartRequest FindStartRequest(const std::vector<std::string>& args);

// The text printed for `request` (empty for Run).
std::string StartRequestText(StartRequest request);

// The language the windows speak.
enum class UiLanguage { Japanese, English };

// "--lang ja|en" or "--lang=ja|en" anywhere on the line, the last one counting; none when it is
// absent or names another language. The other options pass over it: "-lang" is no option of
// theirs and "ja"/"en" no link.
std::optional<UiLanguage> FindLanguageOption(const std::vector<std::string>& args);

// True for an argument that is a link itself: "http://" or "https://", letters in any case.
bool IsBareUrl(std::string_view arg);

}  // namespace kuren
