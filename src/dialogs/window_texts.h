#pragma once

namespace kuren {

// Texts more than one window shows: the program's name, which is the title of the main window
// and of every message box, the main window's titles during and after a run, and its drop hint.
inline constexpr const char* kAppTitle = "ｸﾚﾝ";
inline constexpr const char* kHtmlFetchTitle = "HTML取得中 - ｸﾚﾝ";
inline constexpr const char* kCompletedTitle = "完了! - ｸﾚﾝ";
inline constexpr const char* kDropHintText = "ﾄﾞﾗｯｸﾞ&ﾄﾞﾛｯﾌﾟでURLが取り込めます";
// The status strip after the start found a run that had been cut off.
inline constexpr const char* kJournalRecoveredFormat =
    "中断されたﾀﾞｳﾝﾛｰﾄﾞの記録から %d 行の結果を復元しました";

}  // namespace kuren
