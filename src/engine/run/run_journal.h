#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/files/pending_sync.h"
#include "urllist/url_row.h"

namespace kuren {

class CUrlList;

// The journal of a pass, beside the list autosave in the working folder: the changes of the
// rows since that autosave was written, so that a run cut short by a crash or a power cut
// keeps what it finished. Its name is one of the program's own files (never a download).
inline constexpr const char* kJournalName = "KURENURL.JNL";

// What a record says of its row.
enum class JournalEvent : uint8_t {
    Started = 1,   // the row's URL has begun ("実行中")
    Finished = 2,  // the row's result (its file's data is on disk when it succeeded)
    Changed = 3,   // a later change of the row, such as the place of a moved file
};

// One record: the row by index and URL (indices refer to the autosave the journal follows),
// and the row's texts and state after the change.
struct JournalRecord {
    JournalEvent event = JournalEvent::Started;
    int row = -1;
    std::string url;
    UrlState state = UrlState::New;
    std::string status;
    std::string time;
    std::string file;
};

// The autosave a journal follows, as the file system knows it: a rewrite of the autosave (a
// new file renamed over the old) never has the same identity.
struct AutosaveIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const AutosaveIdentity&) const = default;
};

// The identity of the file at `path`; nothing when there is none.
std::optional<AutosaveIdentity> IdentifyFile(const std::string& path);

// The bytes of a journal: the file's opening with the identity, then one frame per record.
// A frame carries its length and a checksum, so a torn or damaged frame is known as such.
std::string JournalOpening(const AutosaveIdentity& identity);
void AppendJournalFrame(std::string& out, const JournalRecord& record);

// Reads journal bytes: the identity it follows and its records up to the first frame that is
// torn or damaged (nothing after that is trusted). Nothing when the opening is not a journal's.
struct JournalContents {
    AutosaveIdentity identity;
    std::vector<JournalRecord> records;
    bool damaged = false;  // the bytes ended in a frame that did not check
};
std::optional<JournalContents> ParseJournal(std::string_view bytes);

// Applies records to the rows read from the autosave they follow, in order. A record whose
// index and URL do not match a row is skipped; a row whose last record says it started keeps
// what the autosave says (its state before the pass).
struct JournalReplay {
    int recovered = 0;  // rows given a result or a later change
    int skipped = 0;
};
JournalReplay ReplayJournal(CUrlList& list, const std::vector<JournalRecord>& records);

// A success whose file did not reach the disk after all: the row's result as the journal
// recorded it instead ("ﾃﾞｨｽｸﾗｲﾄｴﾗｰ", failed).
struct JournalCorrection {
    JournalRecord record;
    bool diskFull = false;
};

// Gives the rows their corrections (matched by index and URL, as in a replay); returns the rows
// that changed.
std::vector<int> ApplyJournalCorrections(CUrlList& list,
                                         const std::vector<JournalCorrection>& corrections);

// At start, after the autosave of `folder` was read into `list`: a journal there means the
// last run did not end cleanly. Its records are applied when it follows that autosave, the
// autosave is written again by `saveList` (true when written), the journal removed (only once
// the autosave is written) and the temporary autosave files a cut save left are removed.
struct JournalRecovery {
    bool found = false;    // a journal was there
    bool applied = false;  // it followed the autosave and its records were applied
    JournalReplay replay;
    bool saved = false;  // the autosave was written
};
JournalRecovery RecoverRunJournal(CUrlList& list, const std::string& folder,
                                  const std::function<bool()>& saveList);

// After a run ended cleanly (or on a clean close): the list is in the autosave, or the user
// wants none, so the journal goes. `autosaved` is false when the autosave is on but its writing
// failed: the journal then stays, and the next start still has it.
void EndRunJournal(const std::string& folder, bool autosaveOn, bool autosaved);

// The one writer of a pass's journal. Records are handed over on the thread that owns the rows
// and written by a thread of its own: each is written at once, and the file is synced in groups,
// at most kSyncInterval after the first unsynced record and at once after a Finished one.
// Writing never waits on the disk on the caller's side. A write that fails (a full disk) stops
// the journal; what it wrote stays valid.
//
// A Finished record may bring its file's sync: the writer syncs the file before it writes the
// record, so no record of a success outlives its file. Such files are synced in groups, once
// none has finished for kFileQuiet or at most kSyncInterval after the first, with the records
// behind them waiting in order. Should that sync fail, the record says
// "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ" instead, and a correction waits for the owner of the rows. Files are synced even
// when the journal itself can no longer be written.
class CRunJournal {
  public:
    static constexpr int kSyncIntervalMilliseconds = 500;
    static constexpr int kFileQuietMilliseconds = 100;

    // Starts a new journal in `folder` (replacing one there) for the autosave `identity`.
    CRunJournal(const std::string& folder, const AutosaveIdentity& identity);
    // Close().
    ~CRunJournal();
    CRunJournal(const CRunJournal&) = delete;
    CRunJournal& operator=(const CRunJournal&) = delete;

    void Append(JournalEvent event, int row, const CUrlRow& values, CPendingSync sync = {});
    // Waits until every record appended so far is written and synced (tests, measurements).
    void Flush();
    // Writes and syncs what waits, files included, then ends the writer. Nothing is appended
    // afterwards.
    void Close();
    // A write or sync of the journal failed: it holds only what came before.
    bool Failed() const;

    // Called on the writer's thread when a correction waits. Once this returns, the notice it
    // replaced is not called any more.
    void SetCorrectionNotice(std::function<void()> notice);
    std::vector<JournalCorrection> TakeCorrections();

  private:
    using Clock = std::chrono::steady_clock;

    // A file to sync before the frame that starts at `begin` of the pending bytes is written.
    struct SyncEntry {
        size_t begin = 0;
        CPendingSync sync;
    };
    struct FailedSync {
        size_t begin = 0;
        SyncOutcome outcome = SyncOutcome::Failed;
        bool removed = false;
    };

    void WriterMain();
    bool Open();
    // Under the lock: what waits is to be taken now.
    bool BatchReady(Clock::time_point now) const;
    // Under the lock, with files waiting: when their group is synced.
    Clock::time_point FilesDue() const;
    // Syncs the files of a batch; where one failed, its record and every later one of that row
    // say so, and the corrections are added to `corrections`.
    void SyncFiles(std::string& batch, std::vector<SyncEntry>& syncs,
                   std::vector<JournalCorrection>& corrections);
    void Notify(std::vector<JournalCorrection> corrections);

    std::string path_;
    AutosaveIdentity identity_;
    int fd_ = -1;
    // Rows whose success was taken back, by index, with their URL; writer's thread only.
    std::unordered_map<int, std::string> corrected_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable synced_;
    std::string pending_;  // frames not yet handed to the writer
    std::vector<SyncEntry> syncs_;
    bool urgent_ = false;      // a frame that is to be synced at once waits
    bool flushAsked_ = false;  // Flush waits: nothing is held back for a group
    Clock::time_point firstFileAt_;
    Clock::time_point lastFileAt_;
    bool stop_ = false;
    bool failed_ = false;
    uint64_t appended_ = 0;     // frames appended
    uint64_t syncedCount_ = 0;  // frames written and synced (or dropped after a failure)
    std::vector<JournalCorrection> corrections_;
    std::function<void()> notice_;
    bool noticing_ = false;  // the writer is calling notice_, outside the lock
    std::condition_variable noticed_;
    std::thread writer_;
};

}  // namespace kuren
