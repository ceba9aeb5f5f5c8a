/*
 * Decides how a completed run ends from the completion action and option DE, returning the report
 * text, or nothing when the window closes.
 */
#include "app/completion_actions.h"

namespace kuren {

std::optional<std::string> FinishRun(const CSessionState& session) {
    if (!HangsUp(session.completionAction)) {
        if (session.exitWhenDone) {
            return std::nullopt;
        }
        return std::string(kRunCompletedText);
    }
    HangUpAll();
    if (ShutsDown(session.completionAction)) {
        return std::nullopt;
    }
    return std::string(kRunCompletedHungUpText);
}

bool HangUpAll() {
    return false;
}

}  // namespace kuren
