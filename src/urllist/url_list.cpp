/*
 * Holds the rows of the URL list and builds, inserts, removes and reorders them, telling an
 * optional observer about each change. URLs become rows through MakeRow: percent escapes before
 * the query are decoded, then the URL is split for its short display and a derived referer, and a
 * URL that does not split gives no row. Edits to single rows are reported through NotifyChanged,
 * which merges them into one pending range while a batch is open; inserts, removals and reorders
 * flush that range first, so the observer sees it with row indexes from before rows shift.
 */
#include "urllist/url_list.h"

#include <algorithm>
#include <iterator>

#include "engine/transfer_outcome.h"
#include "urllist/first_index.h"
#include "urllist/urls_in_text.h"

namespace kuren {

namespace {

// Only digits and upper-case A to F count, so "%2f" is not an escape and is copied as written.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;  // lower-case letters are not decoded
}

// Length of the well-formed UTF-8 character at bytes[k], or 0 when none starts there.
size_t Utf8CharLength(const std::string& bytes, size_t k) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char c = at(k);
    if (c < 0x80) {
        return 1;
    }
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The lead and second-byte limits follow UTF-8 well-formedness: C0, C1 and F5 and above never
    // start a character, E0 needs A0..BF (no overlong form), ED needs 80..9F (no surrogate), F0
    // needs 90..BF and F4 needs 80..8F (nothing past U+10FFFF); for example ED A0 80 gives 0.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A character cut off by the end of the run gives 0, so its escapes stay written.
    if (k + length > bytes.size()) {
        return 0;
    }
    if (at(k + 1) < low || at(k + 1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (at(k + i) < 0x80 || at(k + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Emits a run of consecutive escapes. Bytes that form whole UTF-8 characters are decoded; an
// escape whose byte would leave the text invalid, or would put a control character into the
// URL, stays as written.
void EmitEscapeRun(std::string_view written, const std::string& bytes, std::string& out) {
    size_t k = 0;
    while (k < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[k]);
        // Each byte of the run came from exactly three written characters, so byte k's escape is
        // written[k*3, k*3+3); for example "%0A" stays "%0A", while "%E3%81%82" becomes the three
        // bytes of one character.
        size_t length = (c < 0x20 || c == 0x7F) ? 0 : Utf8CharLength(bytes, k);
        if (length == 0) {
            out.append(written.substr(k * 3, 3));
            ++k;
        } else {
            out.append(bytes, k, length);
            k += length;
        }
    }
}

}  // namespace

void CUrlList::NotifyChanged(int first, int last) {
    // A reversed range is ignored, and without an observer nothing is even recorded.
    if (observer_ == nullptr || first > last) {
        return;
    }
    if (batchDepth_ == 0) {
        observer_->RowsChanged(first, last);
        return;
    }
    // pendingFirst_ below zero means nothing is pending; otherwise the range widens to cover both,
    // so changes to rows 3 and then 7 report rows 3 to 7.
    if (pendingFirst_ < 0) {
        pendingFirst_ = first;
        pendingLast_ = last;
    } else {
        pendingFirst_ = std::min(pendingFirst_, first);
        pendingLast_ = std::max(pendingLast_, last);
    }
}

void CUrlList::FlushChanged() {
    if (pendingFirst_ < 0) {
        return;
    }
    int first = pendingFirst_;
    // The end is clamped to the rows there now; if none remain, first exceeds last and nothing is
    // reported.
    int last = std::min(pendingLast_, RowCount() - 1);
    pendingFirst_ = pendingLast_ = -1;
    if (observer_ != nullptr && first <= last) {
        observer_->RowsChanged(first, last);
    }
}

void CUrlList::EndBatch() {
    // An EndBatch with no batch open does nothing; only the outermost EndBatch flushes.
    if (batchDepth_ > 0 && --batchDepth_ == 0) {
        FlushChanged();
    }
}

void CUrlList::SetText(int row, UrlColumn column, std::string text) {
    // A row or column out of range is ignored and nothing is reported.
    if (row < 0 || row >= RowCount() || ColumnIndex(column) < 0 ||
        ColumnIndex(column) >= kColumnCount) {
        return;
    }
    rows_[static_cast<size_t>(row)].SetText(column, std::move(text));
    NotifyChanged(row, row);
}

void CUrlList::SetState(int row, UrlState state) {
    if (row < 0 || row >= RowCount() || state < UrlState::New || state > UrlState::Done) {
        return;
    }
    rows_[static_cast<size_t>(row)].state = state;
    NotifyChanged(row, row);
}

std::string_view CUrlList::StateMark(UrlState state) {
    switch (state) {
        case UrlState::Retry:
            return "再";
        case UrlState::Disabled:
            return "無効";
        case UrlState::Done:
            return "済";
        default:
            // New and Failed have no mark and are written as an empty FUNC; ReadRecords then tells
            // them apart by whether the status text is kRowWaiting.
            return {};
    }
}

bool CUrlList::IsEligible(const CUrlRow& row) {
    switch (row.state) {
        case UrlState::Disabled:
        case UrlState::Done:
            return false;
        case UrlState::Failed:
            // A failed row is retried unless its status says 404 or 403 with nothing noted after
            // it.
            return !IsRefusedForGood(row.outcome());
        default:
            return true;
    }
}

bool CUrlList::IsEligible(int row) const {
    return IsEligible(Row(row));
}

std::string CUrlList::DecodeUrlText(std::string_view text) {
    // Text with neither '%' nor '+' is returned unchanged.
    if (text.find_first_of("%+") == std::string_view::npos) {
        return std::string(text);
    }
    // Only the part before the first '?' is decoded; the query is appended as written, so
    // "a+b?x+y" becomes "a b?x+y".
    size_t query = std::min(text.find('?'), text.size());
    std::string out;
    out.reserve(text.size());
    std::string run;
    size_t i = 0;
    while (i < query) {
        size_t runStart = i;
        run.clear();
        // Consecutive escapes are gathered into one run so that a multi-byte character spread over
        // several escapes can be checked as a whole; a '%' without two valid hex digits after it
        // is copied as an ordinary character.
        while (i < query && text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
            run.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 3;
        }
        if (!run.empty()) {
            EmitEscapeRun(text.substr(runStart, i - runStart), run, out);
            continue;
        }
        out.push_back(text[i] == '+' ? ' ' : text[i]);
        ++i;
    }
    out.append(text.substr(query));
    return out;
}

std::string CUrlList::DecodeUrl(std::string_view text) const {
    if (settings_.Has(EnvNoUrlDecode)) {
        return std::string(text);
    }
    return DecodeUrlText(text);
}

ShortDisplayResult CUrlList::ShortDisplay(std::string_view url) {
    ShortDisplayResult result;
    CUrlPartsView parts;
    // A URL that does not split leaves valid false and both strings empty.
    if (!CUrlPartsView::Split(url, &parts)) {
        return result;
    }
    result.valid = true;
    // The short display is "name / host", with "無題" standing in when the path has no file name.
    std::string_view name = parts.fileName.empty() ? std::string_view("無題") : parts.fileName;
    result.shortDisplay.reserve(name.size() + 3 + parts.host.size());
    result.shortDisplay.append(name).append(" / ").append(parts.host);
    // The folder of the file, or the whole path with its query when there is no file name.
    std::string_view tail =
        parts.fileName.empty()
            ? parts.path
            : parts.plainPath.substr(0, parts.plainPath.size() - parts.fileName.size());
    const std::string_view scheme = SchemePrefix(parts.scheme);
    result.referer.reserve(scheme.size() + 1 + parts.host.size() + tail.size());
    result.referer.append(scheme).append(parts.host);
    if (parts.slashMissing) {
        result.referer.push_back('/');
    }
    result.referer.append(tail);
    return result;
}

std::optional<CUrlRow> CUrlList::MakeRow(std::string_view url,
                                         std::optional<std::string_view> referer) const {
    // The URL is decoded before it is split, so a row keeps and displays the decoded form; a given
    // referer, even an empty one, replaces the derived one.
    std::string stored = DecodeUrl(url);
    ShortDisplayResult display = ShortDisplay(stored);
    if (!display.valid) {
        return std::nullopt;
    }
    CUrlRow row;
    row.SetText(UrlColumn::Status, kRowWaiting);
    row.Field(UrlColumn::Short) = std::move(display.shortDisplay);
    row.Field(UrlColumn::Url) = std::move(stored);
    row.Field(UrlColumn::Referer) = referer ? std::string(*referer) : std::move(display.referer);
    return row;
}

void CUrlList::InsertRows(int at, std::vector<CUrlRow> rows) {
    if (rows.empty()) {
        return;
    }
    // FlushChanged comes before the insert so that pending indexes still name the rows they were
    // recorded for.
    at = std::clamp(at, 0, RowCount());
    int last = at + static_cast<int>(rows.size()) - 1;
    FlushChanged();
    if (observer_ != nullptr) {
        observer_->RowsAboutToBeInserted(at, last);
    }
    // An empty list takes the new vector as a whole instead of inserting element by element.
    if (rows_.empty()) {
        rows_ = std::move(rows);
    } else {
        rows_.insert(rows_.begin() + at, std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
    }
    if (observer_ != nullptr) {
        observer_->RowsInserted();
    }
}

int CUrlList::AddUrl(std::string_view url, std::optional<std::string_view> referer) {
    std::optional<CUrlRow> row = MakeRow(url, referer);
    if (!row) {
        return -1;
    }
    int index = RowCount();
    std::vector<CUrlRow> one;
    one.push_back(std::move(*row));
    InsertRows(index, std::move(one));
    return index;
}

int CUrlList::AddHarvested(std::vector<std::string>& harvested) {
    std::vector<CUrlRow> batch;
    batch.reserve(harvested.size());
    bool digitsOnly = options_.Has(TypeDigitInName);
    for (const std::string& entry : harvested) {
        std::string_view text = entry;
        // An entry is "referer TAB URL"; without a tab it is only a URL and the referer is derived
        // from it.
        size_t tab = text.find('\t');
        std::optional<std::string_view> referer;
        std::string_view url = text;
        if (tab != std::string_view::npos) {
            referer = text.substr(0, tab);
            url = text.substr(tab + 1);
        }
        if (digitsOnly && !HasDigitInName(url)) {
            continue;
        }
        if (std::optional<CUrlRow> row = MakeRow(url, referer)) {
            batch.push_back(std::move(*row));
        }
    }
    // The vector is emptied even of entries that gave no row.
    harvested.clear();
    int added = static_cast<int>(batch.size());
    InsertRows(RowCount(), std::move(batch));
    std::vector<char> doomed;
    // Duplicates are removed across the whole list, keeping the first row of each URL, so the
    // returned count can exceed how much the list actually grew.
    int count = MarkDuplicates(doomed, nullptr);
    RemoveMarked(doomed, count, nullptr);
    return added;
}

int CUrlList::AddFromText(std::string_view text) {
    std::vector<std::string> urls = FindUrlsInText(text);
    std::vector<CUrlRow> batch;
    batch.reserve(urls.size());
    for (const std::string& url : urls) {
        if (std::optional<CUrlRow> row = MakeRow(url, std::nullopt)) {
            batch.push_back(std::move(*row));
        }
    }
    int added = static_cast<int>(batch.size());
    InsertRows(RowCount(), std::move(batch));
    return added;
}

bool CUrlList::NextUrl(std::string* url) {
    // The cursor only moves forward; once it passes the last row every call returns false.
    if (cursor_ >= rows_.size()) {
        return false;
    }
    *url = rows_[cursor_++].Text(UrlColumn::Url);
    return true;
}

CUrlParts CUrlList::ClipboardUrl(std::string_view clipboardText) {
    // Only the first line of the clipboard is searched; if no URL found there splits, the result
    // of splitting an empty text is returned.
    std::string_view line = clipboardText.substr(0, clipboardText.find_first_of("\r\n"));
    for (const std::string& url : FindUrlsInText(line)) {
        if (CUrlParts parts = CUrlParts::Split(url); parts.ok()) {
            return parts;
        }
    }
    return CUrlParts::Split({});
}

int CUrlList::MarkDuplicates(std::vector<char>& doomed, std::vector<int>* order) const {
    doomed.assign(rows_.size(), 0);
    std::vector<int> first = FirstIndexOfEqual(
        RowCount(), [this](int i) -> std::string_view { return Row(i).Text(UrlColumn::Url); });
    // (first row of the URL, duplicate row), in row order.
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < RowCount(); ++i) {
        int owner = first[static_cast<size_t>(i)];
        // A row whose entry in first is not its own index repeats an earlier row's URL and is
        // marked for removal.
        if (owner != i) {
            doomed[static_cast<size_t>(i)] = 1;
            found.emplace_back(owner, i);
        }
    }
    if (order != nullptr) {
        // Each kept row, in order, takes its later copies from the last one up.
        std::reverse(found.begin(), found.end());
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        order->clear();
        order->reserve(found.size());
        for (const auto& pair : found) {
            order->push_back(pair.second);
        }
    }
    return static_cast<int>(found.size());
}

void CUrlList::RemoveMarked(const std::vector<char>& doomed, int count,
                            std::vector<CUrlRow>* removed) {
    if (count <= 0) {
        return;
    }
    if (removed != nullptr) {
        removed->clear();
        removed->reserve(static_cast<size_t>(count));
    }
    // A few contiguous ranges are reported one by one, so that a view keeps its place;
    // anything more scattered is one reset.
    constexpr int kMaxRanges = 8;
    std::vector<std::pair<int, int>> ranges;
    // The scan stops as soon as a ninth range has been started, which is enough to choose the
    // reset path below.
    for (int i = 0; i < RowCount() && static_cast<int>(ranges.size()) <= kMaxRanges; ++i) {
        if (!doomed[static_cast<size_t>(i)]) {
            continue;
        }
        if (!ranges.empty() && ranges.back().second == i - 1) {
            ranges.back().second = i;
        } else {
            ranges.emplace_back(i, i);
        }
    }
    FlushChanged();
    if (observer_ != nullptr && static_cast<int>(ranges.size()) <= kMaxRanges) {
        std::vector<CUrlRow> taken;
        // Ranges are removed from the last one back, so the indexes of earlier ranges stay valid.
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            observer_->RowsAboutToBeRemoved(it->first, it->second);
            auto from = rows_.begin() + it->first;
            auto to = rows_.begin() + it->second + 1;
            if (removed != nullptr) {
                // Collected last range first; put back in ascending order below.
                taken.insert(taken.begin(), std::make_move_iterator(from),
                             std::make_move_iterator(to));
            }
            rows_.erase(from, to);
            observer_->RowsRemoved();
        }
        if (removed != nullptr) {
            *removed = std::move(taken);
        }
        return;
    }
    if (observer_ != nullptr) {
        observer_->AboutToReset();
    }
    // Without an observer the removal always takes this path; rows that are kept are moved down in
    // place, keeping their order.
    size_t keep = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (doomed[i]) {
            if (removed != nullptr) {
                removed->push_back(std::move(rows_[i]));
            }
        } else {
            if (keep != i) {
                rows_[keep] = std::move(rows_[i]);
            }
            ++keep;
        }
    }
    rows_.resize(keep);
    if (observer_ != nullptr) {
        observer_->ResetDone();
    }
}

void CUrlList::Reorder(const std::vector<int>& oldIndexOfNew) {
    FlushChanged();
    if (observer_ != nullptr) {
        observer_->RowsAboutToBeReordered();
    }
    std::vector<CUrlRow> sorted;
    sorted.reserve(rows_.size());
    // oldIndexOfNew gives, for each new position, the old index of its row and must name every old
    // row once; for example [2, 0, 1] puts old row 2 first.
    for (int old : oldIndexOfNew) {
        sorted.push_back(std::move(rows_[static_cast<size_t>(old)]));
    }
    rows_.swap(sorted);
    if (observer_ != nullptr) {
        observer_->RowsReordered(oldIndexOfNew);
    }
}

}  // namespace kuren
