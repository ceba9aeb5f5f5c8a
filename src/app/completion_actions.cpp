#include "app/completion_actions.h"

namespace kuren {

std::optional<std::string> FinishRun(const CAppSettings& settings) {
    if ((settings.completionAction & kCompletionHangUp) == 0) {
        if (settings.exitWhenDone == 1) {
            return std::nullopt;
        }
        return std::string(kRunCompletedText);
    }
    HangUpAll();
    if (settings.completionAction & kCompletionShutDown) {
        return std::nullopt;
    }
    return std::string(kRunCompletedHungUpText);
}

bool HangUpAll() {
    return false;
}

}  // namespace kuren
