#pragma once

#include <string>
#include <vector>

namespace kuren {

// What happens when a run has completed: the choice of the completion menu.
enum class CompletionAction {
    Nothing,
    HangUp,
    HangUpAndShutDown,
};

// Shutting down hangs up first.
inline bool HangsUp(CompletionAction action) {
    return action != CompletionAction::Nothing;
}
inline bool ShutsDown(CompletionAction action) {
    return action == CompletionAction::HangUpAndShutDown;
}

// The numbers the URL creation dialog opens with: those of its last creation.
struct UrlGeneratorMemory {
    int digits = 2;
    int from = 1;
    int to = 10;
};

// What one session of the program remembers besides the settings: chosen in menus and dialogs
// or given on the command line, and forgotten when the program ends. None of it is stored in
// KUREN.INI. One per process, owned by the application object.
struct CSessionState {
    CompletionAction completionAction = CompletionAction::Nothing;
    bool autosaveList = true;  // the list goes to KURENURL.INI before each pass and on closing
    UrlGeneratorMemory generator;
    std::vector<std::string> extractionHistory;  // page URLs entered for extraction, newest first
    // The direction the next click on a column's header sorts in; each click flips it.
    bool columnSortAscending[6] = {true, true, true, true, true, true};

    // From the command line; the URLs and the text are taken into the list as the window opens.
    bool autoStart = false;                 // option DL
    bool exitWhenDone = false;              // option DE
    std::vector<std::string> handoverUrls;  // options URL: and bare links
    std::string handoverText;               // option TEXT:
};

}  // namespace kuren
