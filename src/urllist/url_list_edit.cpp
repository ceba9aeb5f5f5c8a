// Editing operations of the URL list: deletion with undo, selection, copy, state and Referer
// changes, saved files, sorting.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <numeric>

#include "engine/transfer_outcome.h"
#include "urllist/first_index.h"
#include "urllist/url_list.h"

namespace kuren {

namespace {

// The valid indices of a selection, ascending and without repeats.
RowSelection Clean(const RowSelection& selection, int rowCount) {
    RowSelection rows;
    rows.reserve(selection.size());
    // Indices outside 0..rowCount-1 are dropped. Example: {3, -1, 1, 3, 9} with 5 rows keeps {3,
    // 1, 3}; the sort and unique below then leave {1, 3}.
    for (int row : selection) {
        if (row >= 0 && row < rowCount) {
            rows.push_back(row);
        }
    }
    if (!std::is_sorted(rows.begin(), rows.end())) {
        std::sort(rows.begin(), rows.end());
    }
    // std::unique removes only adjacent repeats, which the sort has made neighbours.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// An empty result means realpath could not resolve the path, for example a missing entry; callers
// treat it as failure. The buffer realpath allocates is released with free.
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Whether `path` names an entry inside `folder` (at any depth), judged on the resolved folder
// of the entry, so that ".." or links in the saved-file text cannot reach elsewhere.
bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    // Only the parent folder is resolved, so a link in the last component is not followed. A path
    // without any "/" is refused.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return false;
    }
    std::string name = path.substr(slash + 1);
    // An empty, "." or ".." last component names the folder itself or its parent, not an entry
    // inside it.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // For "/f" the slash is at 0, so "/" is resolved instead of an empty string.
    std::string parent = RealPath(slash == 0 ? "/" : path.substr(0, slash));
    std::string root = RealPath(folder);
    if (parent.empty() || root.empty()) {
        return false;
    }
    if (parent == root) {
        return true;
    }
    // The trailing "/" stops "/data/dl2" from matching the root "/data/dl". Example: parent
    // "/data/dl/a" starts with "/data/dl/" and is inside. A root of "/" already ends in a slash.
    if (root != "/") {
        root += '/';
    }
    return parent.compare(0, root.size(), root) == 0;
}

// lstat does not follow links, so a dangling link still counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Stored rows get sortKey 0, since the key means something only during a sort. The observer hears
// only when availability flips, such as from empty to non-empty, not when one non-empty buffer
// replaces another.
void CUrlList::SetUndo(std::vector<CUrlRow> rows) {
    bool had = !undo_.empty();
    undo_ = std::move(rows);
    for (CUrlRow& row : undo_) {
        row.sortKey = 0;
    }
    if (observer_ != nullptr && had != !undo_.empty()) {
        observer_->UndoAvailabilityChanged(!undo_.empty());
    }
}

void CUrlList::BeginRecording() {
    // An empty list leaves the previous buffer usable.
    if (!rows_.empty()) {
        SetUndo({});
    }
}

void CUrlList::DeleteSelected(const RowSelection& selection) {
    // On an empty list the previous undo buffer stays usable.
    if (rows_.empty()) {
        return;
    }
    BeginRecording();
    RowSelection rows = Clean(selection, RowCount());
    std::vector<char> doomed(rows_.size(), 0);
    for (int row : rows) {
        doomed[static_cast<size_t>(row)] = 1;
    }
    std::vector<CUrlRow> removed;
    RemoveMarked(doomed, static_cast<int>(rows.size()), &removed);
    // Recorded from the last row to the first.
    std::reverse(removed.begin(), removed.end());
    // An all-invalid selection leaves the buffer empty, because BeginRecording has already
    // discarded it.
    SetUndo(std::move(removed));
}

void CUrlList::ClearAll() {
    if (rows_.empty()) {
        return;
    }
    BeginRecording();
    // Changes held back by a batch are sent first; their row range would no longer exist after the
    // removal.
    FlushChanged();
    if (observer_ != nullptr) {
        observer_->RowsAboutToBeRemoved(0, RowCount() - 1);
    }
    // The moved-from vector is left in an unspecified state, and clear() makes it reliably empty.
    std::vector<CUrlRow> removed = std::move(rows_);
    rows_.clear();
    if (observer_ != nullptr) {
        observer_->RowsRemoved();
    }
    // Reversed to match DeleteSelected, so the last row is recorded first.
    std::reverse(removed.begin(), removed.end());
    SetUndo(std::move(removed));
}

int CUrlList::RemoveDuplicates() {
    if (rows_.empty()) {
        return 0;
    }
    BeginRecording();
    std::vector<char> doomed;
    std::vector<int> order;
    int count = MarkDuplicates(doomed, &order);
    // Even when nothing is removed, BeginRecording has already emptied the previous undo buffer.
    if (count == 0) {
        return 0;
    }
    // Position of each removed row among the removed ones (they come out ascending).
    std::vector<int> rank(rows_.size(), 0);
    // Example: with rows 2 and 5 doomed, rank[2]=0 and rank[5]=1, their positions in `removed`.
    int next = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (doomed[i]) {
            rank[i] = next++;
        }
    }
    std::vector<CUrlRow> removed;
    RemoveMarked(doomed, count, &removed);
    std::vector<CUrlRow> recorded;
    recorded.reserve(removed.size());
    // The rows are recorded in the order MarkDuplicates found them, not in ascending row order.
    for (int row : order) {
        recorded.push_back(std::move(removed[static_cast<size_t>(rank[static_cast<size_t>(row)])]));
    }
    SetUndo(std::move(recorded));
    return count;
}

void CUrlList::UndoDelete() {
    if (undo_.empty()) {
        return;
    }
    // The buffer is emptied before InsertRows, so the store is consistent whenever the observer is
    // called.
    std::vector<CUrlRow> rows = std::move(undo_);
    undo_.clear();
    // Rows go back at the end of the list in the buffer's order, not at their former positions.
    InsertRows(RowCount(), std::move(rows));
    if (observer_ != nullptr) {
        observer_->UndoAvailabilityChanged(false);
    }
}

std::vector<std::string> CUrlList::UndoStrings() const {
    std::vector<std::string> strings;
    strings.reserve(undo_.size());
    for (const CUrlRow& row : undo_) {
        // States 0..4 become the digits "0".."4", so a Done row begins "4\t". Each line ends with
        // a TAB after the last column.
        std::string text(1, static_cast<char>('0' + static_cast<int>(row.state)));
        text += '\t';
        for (int column = 0; column < kColumnCount; ++column) {
            text += row.Text(ColumnAt(column));
            text += '\t';
        }
        strings.push_back(std::move(text));
    }
    return strings;
}

RowSelection CUrlList::SelectAll() const {
    RowSelection rows(rows_.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

RowSelection CUrlList::SelectByText(std::string_view text, bool negate) const {
    RowSelection rows;
    for (int i = 0; i < RowCount(); ++i) {
        // A case-sensitive substring search of the URL column. An empty text matches every row, so
        // with `negate` it selects none.
        bool match = Text(i, UrlColumn::Url).find(text) != std::string::npos;
        if (match != negate) {
            rows.push_back(i);
        }
    }
    return rows;
}

std::optional<std::string> CUrlList::CopySelected(const RowSelection& selection) const {
    RowSelection rows = Clean(selection, RowCount());
    // Returning nothing when no valid row is selected leaves the clipboard as it is.
    if (rows.empty()) {
        return std::nullopt;
    }
    // The line end of this platform's text: what an editor or terminal pasted into expects.
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            text += "\n";
        }
        text += Text(rows[i], UrlColumn::Url);
    }
    // A single URL gets no line end. Two or more also get one after the last URL, so rows a and b
    // give "a\nb\n".
    if (rows.size() > 1) {
        text += "\n";
    }
    return text;
}

void CUrlList::SetEnabled(const RowSelection& selection, UrlState value) {
    RowSelection rows = Clean(selection, RowCount());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        CUrlRow& row = rows_[static_cast<size_t>(*it)];
        row.state = value;
        // The status text is reset to the waiting text whatever `value` is.
        row.SetText(UrlColumn::Status, kRowWaiting);
    }
    if (!rows.empty()) {
        // One range covers everything from the lowest to the highest selected row, unselected rows
        // between them included. Example: {2, 7} reports 2..7.
        NotifyChanged(rows.front(), rows.back());
    }
}

void CUrlList::SetReferer(const RowSelection& selection, const std::string& referer) {
    RowSelection rows = Clean(selection, RowCount());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        CUrlRow& row = rows_[static_cast<size_t>(*it)];
        row.Field(UrlColumn::Referer) = referer;
        // Failed rows become Retry; every other state, Done and Disabled included, is kept.
        if (row.state == UrlState::Failed) {
            row.state = UrlState::Retry;
        }
    }
    if (!rows.empty()) {
        NotifyChanged(rows.front(), rows.back());
    }
}

DeleteFilesResult CUrlList::DeleteSavedFiles(const RowSelection& selection) {
    DeleteFilesResult result;
    if (rows_.empty()) {
        return result;
    }
    RowSelection rows = Clean(selection, RowCount());
    // These stay at INT_MAX and -1 when no row's file column is cleared.
    int first = INT_MAX;
    int last = -1;
    for (int index : rows) {
        CUrlRow& row = rows_[static_cast<size_t>(index)];
        const std::string& path = row.Text(UrlColumn::File);
        // A row with no saved file counts as neither a success nor a failure.
        if (path.empty()) {
            continue;
        }
        // A file that is already gone counts as deleted, and its column is cleared without
        // touching the disk.
        bool gone = !Exists(path);
        if (!gone) {
            // A list file may name any path; only files below our folders are ours to delete.
            struct stat st {};
            bool ours = IsInsideFolder(path, settings_.storageFolder) ||
                        IsInsideFolder(path, settings_.moveFolder);
            // Deletion needs all of these: the file is inside one of the folders, it is not a
            // directory by lstat, and unlink succeeds or finds the entry already gone. Anything
            // else is a failure and keeps the column.
            gone = ours && ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                   (::unlink(path.c_str()) == 0 || errno == ENOENT);
        }
        if (gone) {
            row.Field(UrlColumn::File).clear();
            first = std::min(first, index);
            last = std::max(last, index);
        } else {
            ++result.failures;
        }
    }
    NotifyChanged(first, last);
    // When no selected row had a file, the message is still the done text.
    result.message = result.failures > 0 ? kDeleteSavedFilesFailed : kDeleteSavedFilesDone;
    return result;
}

int CUrlList::RemoveDoneRows() {
    // Not recorded for undo: there is no BeginRecording, and nullptr is passed for the removed
    // rows, so the buffer keeps the previous deletion.
    std::vector<char> doomed(rows_.size(), 0);
    int count = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].state == UrlState::Done) {
            doomed[i] = 1;
            ++count;
        }
    }
    RemoveMarked(doomed, count, nullptr);
    return count;
}

void CUrlList::SortByColumn(UrlColumn column, bool& ascending) {
    // An out-of-range column returns before `ascending` is flipped.
    if (ColumnIndex(column) < 0 || ColumnIndex(column) >= kColumnCount) {
        return;
    }
    const int direction = ascending ? 1 : -1;
    // The flag is flipped before sorting, so the next call on the same column sorts the other way.
    ascending = !ascending;
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].sortKey = static_cast<int64_t>(i);
    }
    // Each cell carries the eight bytes that follow the prefix all cells share, big-endian,
    // so that most comparisons never touch the texts.
    size_t common = rows_.empty() ? 0 : rows_[0].Text(column).size();
    for (size_t i = 1; i < rows_.size() && common > 0; ++i) {
        const std::string& a = rows_[0].Text(column);
        const std::string& b = rows_[i].Text(column);
        size_t n = std::min(common, b.size());
        size_t k = 0;
        while (k < n && a[k] == b[k]) {
            ++k;
        }
        common = k;
    }
    struct Item {
        uint64_t key;
        std::string_view text;
        UrlState state;
        int index;
    };
    std::vector<Item> items;
    items.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        std::string_view text = rows_[i].Text(column);
        uint64_t key = 0;
        // Bytes past the end count as 0. Continuing the example, "1" gives key 0x3100000000000000
        // and "22" gives 0x3232000000000000. Equal keys fall back to comparing the full texts.
        for (size_t k = 0; k < 8; ++k) {
            size_t at = common + k;
            key = (key << 8) | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0u);
        }
        items.push_back({key, text, rows_[i].state, static_cast<int>(i)});
    }
    auto less = [column](const Item& a, const Item& b) {
        // On the Status column the state decides first, and the key and text only break ties.
        if (column == UrlColumn::Status && a.state != b.state) {
            return a.state > b.state;  // higher states first
        }
        if (a.key != b.key) {
            return a.key < b.key;
        }
        return a.text.compare(b.text) < 0;  // unsigned bytes
    };
    // Stable, so that rows that compare equal keep their order.
    if (direction > 0) {
        std::stable_sort(items.begin(), items.end(), less);
    } else {
        // Descending order swaps the arguments. Rows that compare equal keep their original
        // relative order in both directions, not reversed.
        std::stable_sort(items.begin(), items.end(),
                         [&less](const Item& a, const Item& b) { return less(b, a); });
    }
    std::vector<int> order;
    order.reserve(items.size());
    for (const Item& item : items) {
        order.push_back(item.index);
    }
    Reorder(order);
}

void CUrlList::ShuffleSort() {
    if (rows_.empty()) {
        return;
    }
    struct Group {
        std::vector<int> rows;
        size_t next = 0;
    };
    std::vector<int> eligible;
    eligible.reserve(rows_.size());
    for (int i = 0; i < RowCount(); ++i) {
        if (IsEligible(rows_[static_cast<size_t>(i)])) {
            eligible.push_back(i);
        }
    }
    // A firstOfHost[k] equal to k starts a new host group; any other value points to an earlier
    // eligible position with the same host. URLs that do not split have an empty host and share
    // one group.
    std::vector<int> firstOfHost = FirstIndexOfEqual(static_cast<int>(eligible.size()), [&](int k) {
        return CUrlParts::HostOf(
            rows_[static_cast<size_t>(eligible[static_cast<size_t>(k)])].Text(UrlColumn::Url));
    });
    std::vector<Group> groups;
    std::vector<size_t> groupOf(eligible.size());
    for (size_t k = 0; k < eligible.size(); ++k) {
        size_t first = static_cast<size_t>(firstOfHost[k]);
        if (first == k) {
            groupOf[k] = groups.size();
            groups.emplace_back();
        } else {
            groupOf[k] = groupOf[first];
        }
        groups[groupOf[k]].rows.push_back(eligible[k]);
    }
    // Hosts in the order of their first row, one row of each per cycle.
    std::vector<int> order;
    order.reserve(rows_.size());
    std::vector<size_t> active(groups.size());
    std::iota(active.begin(), active.end(), 0);
    // Example: host A with rows 0, 1, 2 and host B with row 3 give 0, 3, 1, 2.
    while (!active.empty()) {
        size_t kept = 0;
        for (size_t g : active) {
            Group& group = groups[g];
            order.push_back(group.rows[group.next++]);
            if (group.next < group.rows.size()) {
                // Groups that still have rows are packed to the front in their order, and the rest
                // are dropped.
                active[kept++] = g;
            }
        }
        active.resize(kept);
    }
    for (int i = 0; i < RowCount(); ++i) {
        if (!IsEligible(rows_[static_cast<size_t>(i)])) {
            order.push_back(i);
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        // Each row's new position is recorded, counted from 1.
        rows_[static_cast<size_t>(order[i])].sortKey = static_cast<int64_t>(i) + 1;
    }
    Reorder(order);
}

std::vector<DraggedFile> CUrlList::FilesToDrag(const RowSelection& selection) const {
    std::vector<DraggedFile> files;
    for (int index : Clean(selection, RowCount())) {
        const std::string& path = Text(index, UrlColumn::File);
        struct stat st {};
        // stat follows links and only regular files are offered, unlike Exists, which uses lstat.
        if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            files.push_back({index, path});
        }
    }
    return files;
}

void CUrlList::FilesDragged(const std::vector<DraggedFile>& files) {
    for (const DraggedFile& file : files) {
        // Rows are checked again because the list may have changed during the drag. An entry whose
        // row is out of range or whose file text differs is skipped.
        if (file.row < 0 || file.row >= RowCount() ||
            Text(file.row, UrlColumn::File) != file.path) {
            continue;
        }
        if (!Exists(file.path)) {
            SetText(file.row, UrlColumn::File, std::string());
        }
    }
}

}  // namespace kuren
