#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/url_row.h"

namespace kuren {

// The one store of URL rows, in display order. Rows are addressed by index. Every change is
// made on the user-interface thread; a window's list model reads the rows from here.
class CUrlList {
  public:
    CUrlList(const CAppSettings& settings, const CExtractOptions& options)
        : settings_(settings), options_(options) {}

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const CUrlRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    const std::string& Text(int row, int column) const { return Row(row).columns[column]; }
    void SetText(int row, int column, std::string text);
    int GetState(int row) const { return Row(row).state; }
    void SetState(int row, int state);

    // Whether a download run takes the row.
    bool IsEligible(int row) const;

    // Adds one row at the end; returns its index, or -1 when the URL is not valid.
    int AddUrl(std::string_view url, std::optional<std::string_view> referer = std::nullopt);

    const CAppSettings& Settings() const { return settings_; }
    const CExtractOptions& ExtractOptions() const { return options_; }

  private:
    const CAppSettings& settings_;
    const CExtractOptions& options_;
    std::vector<CUrlRow> rows_;
};

}  // namespace kuren
