#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <utility>

#include "urllist/status_text_reader.h"

namespace kuren {

// Columns of a row, in display order.
enum class UrlColumn {
    Status,   // "状態"
    Time,     // "時間"
    File,     // "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ"
    Short,    // "URL簡易表示"
    Url,      // "URL"
    Referer,  // "Referer"
};
inline constexpr int kColumnCount = 6;

// The column at a view's or a file's position 0..kColumnCount-1.
constexpr UrlColumn ColumnAt(int index) {
    return static_cast<UrlColumn>(index);
}
constexpr int ColumnIndex(UrlColumn column) {
    return static_cast<int>(column);
}

// Row states (the row's image index).
enum class UrlState {
    New,
    Retry,  // "再"
    Failed,
    Disabled,  // "無効"
    Done,      // "済"
};

// One row of the list: its six texts, its state and what its status text stands for. The
// status text changes only through SetText, so the outcome kept beside it always matches.
class CUrlRow {
  public:
    const std::string& Text(UrlColumn column) const { return columns_[ColumnIndex(column)]; }
    // Every column but the status, for writing in place.
    std::string& Field(UrlColumn column) {
        assert(column != UrlColumn::Status);
        return columns_[ColumnIndex(column)];
    }
    void SetText(UrlColumn column, std::string text) {
        if (column == UrlColumn::Status) {
            outcome_ = RowOutcome::Of(text);
        }
        columns_[ColumnIndex(column)] = std::move(text);
    }
    const RowOutcome& outcome() const { return outcome_; }

    UrlState state = UrlState::New;
    int64_t sortKey = 0;  // meaningful only during a sort

  private:
    std::string columns_[kColumnCount];
    RowOutcome outcome_;
};

}  // namespace kuren
