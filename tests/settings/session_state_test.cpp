/*
 * Checks how each completion action maps to hanging up and shutting down, and that a
 * default-constructed session state starts with no action and autosaving on.
 */
#include "settings/session_state.h"

#include <gtest/gtest.h>

namespace kuren {
namespace {

TEST(SessionStateTest, CompletionActionsHangUpBeforeShuttingDown) {
    using enum CompletionAction;
    struct Case {
        CompletionAction action;
        bool hangsUp;
        bool shutsDown;
    } cases[] = {
        {Nothing, false, false},
        {HangUp, true, false},
        {HangUpAndShutDown, true, true},
    };
    for (const Case& c : cases) {
        // Tags any failing expectation with the action's integer value, so a failure shows which
        // row of the table broke.
        SCOPED_TRACE(static_cast<int>(c.action));
        EXPECT_EQ(HangsUp(c.action), c.hangsUp);
        EXPECT_EQ(ShutsDown(c.action), c.shutsDown);
    }
}

// A new session is the program's first start: no completion action, autosaving on.
TEST(SessionStateTest, ANewSessionStartsWithoutActionAndAutosaving) {
    CSessionState session;
    EXPECT_EQ(session.completionAction, CompletionAction::Nothing);
    EXPECT_TRUE(session.autosaveList);
}

}  // namespace
}  // namespace kuren
