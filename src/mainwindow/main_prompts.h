#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kuren {

class CWorkerStopList;
struct CExtractOptions;

enum class PromptIcon { None, Information, Exclamation, Stop };

// How the extraction options dialog is opened.
enum class ExtractDialogUse {
    GivenUrl,      // a dropped URL or a retry: may run at once, depending on the settings
    Manual,        // the history to choose from; never runs by itself
    SettingsOnly,  // no URL, no run: only the options are saved
};

// How the user left the completion report.
enum class CompletionChoice { Closed, Redownload };

// Everything the main window asks the user, in one place, so that tests answer the questions
// without looking for boxes on the screen. Message boxes carry the application name as title;
// a question counts as Yes only when the user said Yes.
class IMainPrompts {
  public:
    virtual ~IMainPrompts() = default;
    virtual void Message(const std::string& text, PromptIcon icon) = 0;
    virtual bool AskYesNo(const std::string& text, PromptIcon icon) = 0;
    // The completion report with its text.
    virtual CompletionChoice ShowCompletion(const std::string& text) = 0;
    // The cancelling notice: cancels the given workers and returns when every one has ended
    // (at once when there are none).
    virtual void ShowCancelling(CWorkerStopList& workers) = 0;
    // The extraction options dialog over a copy of `options`; the changed copy comes back in
    // `options` when the user confirmed. Returns the URL to fetch when it ended with "実行(&E)".
    virtual std::optional<std::string> ExtractOptionsDialog(ExtractDialogUse use,
                                                            const std::string& givenUrl,
                                                            CExtractOptions& options) = 0;
};

}  // namespace kuren
