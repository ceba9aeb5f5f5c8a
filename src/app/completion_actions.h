#pragma once

#include <optional>
#include <string>

#include "platform/translatable.h"
#include "settings/session_state.h"

namespace kuren {

inline constexpr const char* kRunCompletedText =
    KUREN_TRANSLATE_NOOP("kuren", "ダウンロードが完了しました。");
inline constexpr const char* kRunCompletedHungUpText =
    KUREN_TRANSLATE_NOOP("kuren", "ダウンロードが完了し、ダイヤルアップ切断を実行しました。");

// The end of a completed run: hangs up when asked and returns the report text, or nothing when
// the window is to close (option DE without hang-up, or shut-down chosen).
std::optional<std::string> FinishRun(const CSessionState& session);

// Hangs up every dial-up connection. There is no dial-up networking here, so nothing is hung up
// and the answer is false; the report text does not depend on it.
bool HangUpAll();

}  // namespace kuren
