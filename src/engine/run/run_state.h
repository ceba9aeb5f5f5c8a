#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/files/saved_file.h"
#include "engine/run/download_job.h"
#include "platform/translatable.h"

namespace kuren {

class CRunJournal;
struct JournalCorrection;
class CUrlList;

// The status bar and the title during a pass.
inline constexpr const char kStatusBarFormat[] =
    KUREN_TRANSLATE_NOOP("kuren", "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:%d 失敗:%d ] 根性ﾙｰﾌﾟあと %d 回");
inline constexpr const char kRunTitleFormat[] =
    KUREN_TRANSLATE_NOOP("kuren", "(%d/%d)ﾀﾞｳﾝﾛｰﾄﾞ中 - ｸﾚﾝ");

// One job of a pass: a row with its URL and Referer, both stored once per pass.
struct JobEntry {
    int row = -1;
    size_t urlOffset = 0;  // into the pass's URL pool
    size_t urlLength = 0;
    int referer = -1;  // index into the distinct Referer texts, -1 for none
};

// What a worker takes: the entry's texts, copied out of the pool.
struct JobTicket {
    int row = -1;
    std::string url;
    std::string referer;
};

// Moves a finished file to the move folder; true when moved.
using FileMover = std::function<bool(const std::string& savedPath)>;

// The shared state of one download pass. Workers reach it from their threads through
// TakeNextEntry, NewResult and QueueFinished (all under runLock); everything else runs on the
// thread that owns the row store.
class CRunState final : public IFileClaims {
  public:
    CRunState() = default;
    CRunState(const CRunState&) = delete;
    CRunState& operator=(const CRunState&) = delete;

    // Turns the downloadable rows into the job list and marks them waiting. Returns the
    // message that refuses the pass, empty on success. `autosave` (none when the user turned
    // autosaving off) runs first when the list holds rows.
    std::string BuildJobList(CUrlList& list, const std::function<void()>& autosave = {});

    // A pass of one job that belongs to no row (the page of an HTML fetch run).
    void SetSingleJob(const JobTicket& job);

    // Worker side, each under runLock.
    std::optional<JobTicket> TakeNextEntry();
    std::unique_ptr<CTransferResult> NewResult(int row);
    void QueueFinished(std::unique_ptr<CTransferResult> result);
    // The first row to claim a file keeps it for the pass (a row may claim its own again).
    bool ClaimFile(const std::string& key, int row) override;
    // Once per folder and pass.
    bool FirstWriteInto(const std::string& folderKey) override;
    // A server asked to wait (Retry-After): the host (HostKeyOf) is paused until then (steady
    // milliseconds). While it is, TakeNextEntry hands out URLs of other hosts first.
    void PauseHost(const std::string& host, int64_t untilMilliseconds);
    // When the host's pause ends; 0 when it is not paused.
    int64_t HostPausedUntil(const std::string& host) const;

    // Window side: RunEvent::WorkerStarted. Returns true when a row was marked as running (the
    // title then changes).
    bool ApplyStarted(CUrlList& list, const std::string& timeText);

    // Window side: RunEvent::WorkerDone.
    struct DoneOutcome {
        bool runEnded = false;  // post RunEvent::RunEnded now
        // A result of an HTML fetch run, left to its own handling; rows are not touched.
        std::unique_ptr<CTransferResult> htmlResult;
    };
    DoneOutcome ApplyDone(CUrlList& list, const FileMover& mover, const std::string& timeText);

    // Writes a finished result into its row and counts it; its file's sync goes to the journal.
    void UpdateRow(CUrlList& list, CTransferResult& result, const FileMover& mover,
                   const std::string& timeText);

    // Row changes of the pass go to this journal from now on (null: none).
    void SetJournal(CRunJournal* journal) { journal_ = journal; }
    // A row changed after its result was written (a moved file that stayed put).
    void NoteRowChanged(const CUrlList& list, int row);
    // The journal took back successes whose files did not reach the disk: the rows say so, and
    // count as failures.
    void ApplyCorrections(CUrlList& list, const std::vector<JournalCorrection>& corrections);
    // A result ended on a full disk: the pass is to stop.
    bool DiskFull() const { return diskFull_; }

    std::string StatusBarText(int konjouCount) const;
    std::string TitleText() const;

    int JobCount() const;
    int NextJobIndex() const;
    // The row whose saved file UpdateRow hands to the mover, for a mover that reports later.
    int MovingRow() const { return movingRow_; }
    int SuccessCount() const { return successCount_; }
    int FailureCount() const { return failureCount_; }
    std::optional<std::string> statusOverride;
    // Follows the counts in the status bar (a problem the user is told about once).
    std::string statusNote;

    std::atomic<int> liveWorkers{0};
    std::atomic<bool> runStopped{false};

  private:
    // No finished result waits to be applied.
    bool NothingWaits() const;
    // The row shows that its URL began.
    void ShowStarted(CUrlList& list, int row, const std::string& timeText);
    static void ClaimFinishedFile(const CUrlList& list, int row,
                                  std::unordered_map<std::string, int>& claims,
                                  std::unordered_map<std::string, std::string>& folderKeys);

    // The next entry to hand out: the first not yet taken, unless its host is paused and an
    // entry of another host follows within kMaxPauseScan entries. Under runLock_.
    size_t PickEntryLocked();
    bool HostPausedLocked(const std::string& host, int64_t now) const;
    static constexpr size_t kMaxPauseScan = 1000;

    mutable std::mutex runLock_;
    std::vector<JobEntry> jobEntries_;
    std::vector<bool> takenOut_;  // entries handed out
    size_t firstUntaken_ = 0;
    std::unordered_map<std::string, int64_t> hostPauses_;  // host -> end of its pause
    std::string urlPool_;
    std::vector<std::string> refererList_;
    int nextJobIndex_ = 0;
    std::deque<int> startedQueue_;
    std::deque<std::unique_ptr<CTransferResult>> finishedQueue_;
    std::unordered_map<std::string, int> fileClaims_;  // file key -> row
    std::unordered_set<std::string> foldersWritten_;   // folder keys
    int successCount_ = 0;
    int failureCount_ = 0;
    bool runEndPosted_ = false;
    int movingRow_ = -1;
    bool diskFull_ = false;
    bool noMoreJobs_ = false;  // a worker met a full disk: no job is handed out any more
    CRunJournal* journal_ = nullptr;
};

// The host and port a URL's requests go to, as the pauses of a pass name it: lower case, the
// scheme's port when the URL names none.
std::string HostKeyOf(std::string_view url);

// A notice the status bar adds after its counts (" - " and the notice); empty for none.
inline std::string StatusNoteOf(const std::string& notice) {
    return notice.empty() ? std::string() : " - " + notice;
}

// The local time as "%H:%M", for the time column.
std::string LocalTimeText();

}  // namespace kuren
