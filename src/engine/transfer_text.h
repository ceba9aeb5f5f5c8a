#pragma once

#include <string>
#include <string_view>

namespace kuren {

// printf-style formatting into a std::string (no std::format on this toolchain).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Final status texts of a row and their notes. A row counts as a success exactly when its
// text begins with kStatusDone.
inline constexpr const char kStatusDone[] = "終了";
inline constexpr const char kStatusAlreadyThere[] = "終了*(既に存在)";
inline constexpr const char kStatusPartialFormat[] = "途中終了(%.2f/%.2fKb)";
inline constexpr const char kStatusErrorFormat[] = "ｴﾗｰ(%s)";
inline constexpr const char kStatusNoResume[] = "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ";
inline constexpr const char kStatusLocationSkippedFormat[] = "ﾛｹｰｼｮﾝ回避(URL:%s)";
inline constexpr const char kStatusPeerDropped[] = "強制切断";
inline constexpr const char kStatusConnectError[] = "接続ｴﾗｰ";
inline constexpr const char kStatusCancelled[] = "ｷｬﾝｾﾙ";
inline constexpr const char kStatusDiskWriteError[] = "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ";
inline constexpr const char kStatusFileOpenError[] = "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ";
inline constexpr const char kStatusTooManyRedirects[] = "ﾘﾀﾞｲﾚｸﾄ過多";
// Another row of the run writes the file this URL would be saved as (its name is shown).
inline constexpr const char kStatusSameFileFormat[] = "ﾌｧｲﾙ名重複(%s)";
inline constexpr const char kNoteLocationFormat[] = "*(ﾛｹｰｼｮﾝ URL:%s)";
inline constexpr const char kRowRunning[] = "実行中";
inline constexpr const char kRowWaiting[] = "-";
inline constexpr const char kUntitled[] = "無題";

bool IsSuccessText(const std::string& statusText);

// A server's text (a Location) made fit for a status: control bytes, TAB and DEL become %XX,
// so it can neither break a row's line nor its columns in a list file.
std::string QuoteServerText(std::string_view text);

// Appends c as "%XX" (upper-case hex).
void AppendPercentEscape(std::string& out, unsigned char c);

}  // namespace kuren
