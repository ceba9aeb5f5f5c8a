#pragma once

#include "platform/translatable.h"

namespace kuren {

// Texts more than one window shows, in the context "kuren": the program's name, which is the title
// of the main window and of every message box, the main window's titles during and after a run, and
// its drop hint.
inline constexpr const char* kAppTitle = KUREN_TRANSLATE_NOOP("kuren", "ｸﾚﾝ");
inline constexpr const char* kHtmlFetchTitle = KUREN_TRANSLATE_NOOP("kuren", "HTML取得中 - ｸﾚﾝ");
inline constexpr const char* kCompletedTitle = KUREN_TRANSLATE_NOOP("kuren", "完了! - ｸﾚﾝ");
inline constexpr const char* kDropHintText =
    KUREN_TRANSLATE_NOOP("kuren", "ﾄﾞﾗｯｸﾞ&ﾄﾞﾛｯﾌﾟでURLが取り込めます");
// The status strip after the start found a run that had been cut off.
inline constexpr const char* kJournalRecoveredFormat =
    KUREN_TRANSLATE_NOOP("kuren", "中断されたﾀﾞｳﾝﾛｰﾄﾞの記録から %d 行の結果を復元しました");

}  // namespace kuren
