#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/translatable.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/url_list_observer.h"
#include "urllist/url_parts.h"
#include "urllist/url_row.h"

namespace kuren {

// Texts the window shows in message boxes after the list operations.
inline constexpr const char* kAskDeleteSavedFiles = KUREN_TRANSLATE_NOOP(
    "kuren", "指定されたダウンロードファイルの削除を行います。よろしいですか？");
inline constexpr const char* kDeleteSavedFilesFailed =
    KUREN_TRANSLATE_NOOP("kuren", "いくつかのファイルの削除に失敗しました。");
inline constexpr const char* kDeleteSavedFilesDone =
    KUREN_TRANSLATE_NOOP("kuren", "正常に終了しました。");

// Short display and default Referer of a URL; `valid` is false when the URL does not split.
struct ShortDisplayResult {
    bool valid = false;
    std::string shortDisplay;
    std::string referer;
};

// Outcome of DeleteSavedFiles; `message` is empty when nothing is to be shown.
struct DeleteFilesResult {
    int failures = 0;
    bool failed() const { return failures > 0; }
    std::string message;
};

// A saved file offered when rows are dragged out of the window.
struct DraggedFile {
    int row = 0;
    std::string path;
};

// Selections are ascending lists of row indices.
using RowSelection = std::vector<int>;

// The one store of URL rows, in display order. Rows are addressed by index. Every change is
// made on the user-interface thread; a window's list model reads the rows from here.
class CUrlList {
  public:
    CUrlList(const CAppSettings& settings, const CExtractOptions& options)
        : settings_(settings), options_(options) {}
    CUrlList(const CUrlList&) = delete;
    CUrlList& operator=(const CUrlList&) = delete;

    // At most one observer; nullptr removes it.
    void SetObserver(IUrlListObserver* observer) { observer_ = observer; }

    // Between BeginBatch and the matching EndBatch, changes of texts and states reach the
    // observer as one range: when the outermost batch ends, or before rows are inserted,
    // removed or reordered. A pass over 100 000 rows then costs the view one update.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const CUrlRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    const std::string& Text(int row, UrlColumn column) const { return Row(row).Text(column); }
    void SetText(int row, UrlColumn column, std::string text);
    UrlState GetState(int row) const { return Row(row).state; }
    // Values outside 0-4 are ignored.
    void SetState(int row, UrlState state);

    // "再" for 1, "無効" for 3, "済" for 4, empty otherwise.
    static std::string_view StateMark(UrlState state);

    // Whether a download run takes the row.
    bool IsEligible(int row) const;
    static bool IsEligible(const CUrlRow& row);

    // Percent-decoding applied to every URL before it is stored.
    std::string DecodeUrl(std::string_view text) const;
    // The decoding itself, without looking at the settings.
    static std::string DecodeUrlText(std::string_view text);

    static ShortDisplayResult ShortDisplay(std::string_view url);

    // Adds one row at the end; returns its index, or -1 when the URL is not valid.
    int AddUrl(std::string_view url, std::optional<std::string_view> referer = std::nullopt);
    // Adds "Referer<TAB>URL" strings from an extraction, then removes duplicate URLs over the
    // whole list (not recorded for undo). Consumes the list; returns the number of rows added
    // before duplicates were removed.
    int AddHarvested(std::vector<std::string>& harvested);
    // Adds the URLs FindUrlsInText finds in the text, in order; returns how many.
    int AddFromText(std::string_view text);

    // Cursor over column 4 of the rows from the first.
    void ResetUrlCursor() { cursor_ = 0; }
    bool NextUrl(std::string* url);

    // The split of the first URL in the first line of clipboard text; `url` is empty when
    // that line holds none.
    static CUrlParts ClipboardUrl(std::string_view clipboardText);

    // Editing. Each takes the selected rows where it acts on them.
    void DeleteSelected(const RowSelection& selection);
    void ClearAll();
    // Removes later rows whose URL equals an earlier one's; returns how many went.
    int RemoveDuplicates();
    bool CanUndo() const { return !undo_.empty(); }
    void UndoDelete();
    // The undo buffer as text: state digit, TAB, the six columns each followed by TAB.
    std::vector<std::string> UndoStrings() const;
    RowSelection SelectAll() const;
    RowSelection SelectByText(std::string_view text, bool negate) const;
    // Text for the clipboard; nothing when the clipboard is to be left alone.
    std::optional<std::string> CopySelected(const RowSelection& selection) const;
    int PasteUrls(std::string_view clipboardText) { return AddFromText(clipboardText); }
    void SetEnabled(const RowSelection& selection, UrlState value);
    void SetReferer(const RowSelection& selection, const std::string& referer);
    // The file part of the delete-downloaded-files command (the question comes before it).
    DeleteFilesResult DeleteSavedFiles(const RowSelection& selection);
    // Deletes the finished rows, not recorded for undo; returns how many went.
    int RemoveDoneRows();
    // Sorts by one column; `ascending` is that column's direction and is flipped.
    void SortByColumn(UrlColumn column, bool& ascending);
    // Eligible rows first, alternating between hosts, then the others in their order.
    void ShuffleSort();
    // Saved files of the selected rows that exist, to be dragged out.
    std::vector<DraggedFile> FilesToDrag(const RowSelection& selection) const;
    // After a drag: rows whose file is gone (moved away) lose their saved-file column.
    void FilesDragged(const std::vector<DraggedFile>& files);

    // Bulk changes used by the list files: insert rows at `at` (clamped to the row count).
    void InsertRows(int at, std::vector<CUrlRow> rows);

    const CAppSettings& Settings() const { return settings_; }
    const CExtractOptions& ExtractOptions() const { return options_; }

  private:
    // A new row for a URL, or nothing when it is not valid.
    std::optional<CUrlRow> MakeRow(std::string_view url,
                                   std::optional<std::string_view> referer) const;
    // Removes the `count` rows marked in `doomed` (one flag per row) in one pass; the removed
    // rows go to `removed` in ascending order when it is given.
    void RemoveMarked(const std::vector<char>& doomed, int count, std::vector<CUrlRow>* removed);
    // Marks later duplicates of every URL; appends them to `order` in the order in which
    // comparing each row with the rows after it, from the last down, would find them.
    int MarkDuplicates(std::vector<char>& doomed, std::vector<int>* order) const;
    // Puts the rows in a new order: row i becomes the row at oldIndexOfNew[i].
    void Reorder(const std::vector<int>& oldIndexOfNew);
    void NotifyChanged(int first, int last);
    // Tells the observer about the changes held back by a batch.
    void FlushChanged();
    // Starts a delete-type operation: a non-empty list empties the undo buffer.
    void BeginRecording();
    void SetUndo(std::vector<CUrlRow> rows);

    const CAppSettings& settings_;
    const CExtractOptions& options_;
    std::vector<CUrlRow> rows_;
    std::vector<CUrlRow> undo_;  // rows of the last delete-type operation, in recorded order
    IUrlListObserver* observer_ = nullptr;
    size_t cursor_ = 0;
    int batchDepth_ = 0;
    int pendingFirst_ = -1;  // changed rows held back by a batch; -1 for none
    int pendingLast_ = -1;
};

// Holds a batch of the row store open for its lifetime.
class CUrlListBatch {
  public:
    explicit CUrlListBatch(CUrlList& list) : list_(list) { list_.BeginBatch(); }
    ~CUrlListBatch() { list_.EndBatch(); }
    CUrlListBatch(const CUrlListBatch&) = delete;
    CUrlListBatch& operator=(const CUrlListBatch&) = delete;

  private:
    CUrlList& list_;
};

}  // namespace kuren
