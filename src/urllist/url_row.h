#pragma once

#include <cstdint>
#include <string>

namespace kuren {

// Columns of a row, in display order.
enum UrlColumn : int {
    ColStatus = 0,   // "状態"
    ColTime = 1,     // "時間"
    ColFile = 2,     // "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ"
    ColShort = 3,    // "URL簡易表示"
    ColUrl = 4,      // "URL"
    ColReferer = 5,  // "Referer"
    ColumnCount = 6,
};

// Row states (the row's image index).
enum UrlState : int {
    StateNew = 0,
    StateRetry = 1,  // "再"
    StateFailed = 2,
    StateDisabled = 3,  // "無効"
    StateDone = 4,      // "済"
};

struct CUrlRow {
    std::string columns[ColumnCount];
    int state = StateNew;
    int64_t sortKey = 0;  // meaningful only during a sort
};

}  // namespace kuren
