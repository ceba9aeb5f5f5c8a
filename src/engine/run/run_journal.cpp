/*
 * Keeps a crash journal of URL-row changes beside the autosaved list and replays it on the next
 * start. The file holds the magic, a little-endian version and an opening frame tying it to the
 * autosave's stat identity. Row records follow, each framed as length, CRC-32 and payload.
 * CRunJournal owns one writer thread: Append queues frames under lock_, and WriterMain syncs each
 * finished download before writing the records behind it. A record whose file failed to sync is
 * rewritten as a failure and handed out through Notify. RecoverRunJournal replays a journal only
 * when its identity still matches the autosave, then deletes it and leftover temporaries.
 */
#include "engine/run/run_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/transfer_outcome.h"
#include "platform/file_util.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {

namespace {

constexpr std::string_view kMagic = "KURENJNL";
constexpr uint32_t kVersion = 1;
// No record comes near this; a larger length is a damaged frame, not a reason to read on.
constexpr uint32_t kMaximumFrame = 1u << 20;
constexpr size_t kFrameHead = 8;  // length and checksum
// ParseRecord rejects any stored state byte above this, so state values after Done read as damage.
constexpr uint8_t kLastState = static_cast<uint8_t>(UrlState::Done);

const std::array<uint32_t, 256>& CrcTable() {
    // Built once, on the first call; initialising a function-local static this way is thread-safe
    // in C++11 and later.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Table-driven CRC-32 with inverted start and end values. For an empty payload the result is
// 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
uint32_t Crc32(std::string_view bytes) {
    const auto& table = CrcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutU64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 32-bit length, then the bytes: "ab" becomes 02 00 00 00 'a' 'b'.
void PutText(std::string& out, std::string_view text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// Reads the little-endian values and texts of one checked payload.
class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    // Every read consumes bytes only when it succeeds, so a failed read leaves the position
    // unchanged.
    bool U8(uint8_t* value) {
        if (bytes_.size() < 1) {
            return false;
        }
        *value = static_cast<uint8_t>(bytes_[0]);
        bytes_.remove_prefix(1);
        return true;
    }
    bool U32(uint32_t* value) {
        uint64_t wide = 0;
        if (!Read(4, &wide)) {
            return false;
        }
        *value = static_cast<uint32_t>(wide);
        return true;
    }
    bool U64(uint64_t* value) { return Read(8, value); }
    bool Text(std::string* text) {
        uint32_t size = 0;
        // The length is consumed even when fewer bytes follow it; the caller then rejects the
        // whole payload.
        if (!U32(&size) || bytes_.size() < size) {
            return false;
        }
        text->assign(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return true;
    }
    bool AtEnd() const { return bytes_.empty(); }

  private:
    // Assembles count bytes, lowest first, into one value.
    bool Read(size_t count, uint64_t* value) {
        if (bytes_.size() < count) {
            return false;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i) {
            v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[i])) << (8 * i);
        }
        bytes_.remove_prefix(count);
        *value = v;
        return true;
    }
    std::string_view bytes_;
};

// Frames a payload built by `fill` at the end of `out`: length, checksum, payload.
template <typename Fill>
void AppendFrame(std::string& out, Fill fill) {
    const size_t head = out.size();
    // Eight placeholder bytes are overwritten once the payload's size and checksum are known.
    out.append(kFrameHead, '\0');
    fill(out);
    // The payload view is taken only after fill, since appending may have moved the string's
    // storage.
    const std::string_view payload(out.data() + head + kFrameHead, out.size() - head - kFrameHead);
    std::string frame;
    PutU32(frame, static_cast<uint32_t>(payload.size()));
    PutU32(frame, Crc32(payload));
    std::memcpy(out.data() + head, frame.data(), kFrameHead);
}

void AppendRowFrame(std::string& out, JournalEvent event, int row, UrlState state,
                    std::string_view url, std::string_view status, std::string_view time,
                    std::string_view file) {
    // Payload layout: event byte, state byte, 32-bit row, then the URL, status, time and file
    // texts.
    AppendFrame(out, [&](std::string& payload) {
        payload += static_cast<char>(event);
        payload += static_cast<char>(state);
        PutU32(payload, static_cast<uint32_t>(row));
        PutText(payload, url);
        PutText(payload, status);
        PutText(payload, time);
        PutText(payload, file);
    });
}

// The next frame's payload; nothing at the end of the bytes or at a frame that does not check.
std::optional<std::string_view> NextFrame(std::string_view& bytes, bool* damaged) {
    // A clean end returns nothing without setting damaged, so a caller can tell it from a torn
    // tail.
    if (bytes.empty()) {
        return std::nullopt;
    }
    Cursor head(bytes.substr(0, kFrameHead));
    uint32_t length = 0;
    uint32_t checksum = 0;
    // The checks short-circuit in order: with fewer than 8 bytes left a U32 read fails first, so
    // the subtraction never underflows. Five leftover bytes, for example, read the length but not
    // the checksum, and are marked damaged.
    if (!head.U32(&length) || !head.U32(&checksum) || length > kMaximumFrame ||
        bytes.size() - kFrameHead < length) {
        *damaged = true;
        return std::nullopt;
    }
    const std::string_view payload = bytes.substr(kFrameHead, length);
    if (Crc32(payload) != checksum) {
        *damaged = true;
        return std::nullopt;
    }
    // The input advances only past a frame whose checksum matched.
    bytes.remove_prefix(kFrameHead + length);
    return payload;
}

bool ParseRecord(std::string_view payload, JournalRecord* record) {
    Cursor in(payload);
    uint8_t event = 0;
    uint8_t state = 0;
    uint32_t row = 0;
    if (!in.U8(&event) || !in.U8(&state) || !in.U32(&row) || !in.Text(&record->url) ||
        !in.Text(&record->status) || !in.Text(&record->time) || !in.Text(&record->file) ||
        !in.AtEnd()) {
        return false;
    }
    // The event byte must lie between Started and Changed in JournalEvent's order, and the row
    // must fit a non-negative int.
    if (event < static_cast<uint8_t>(JournalEvent::Started) ||
        event > static_cast<uint8_t>(JournalEvent::Changed) || state > kLastState ||
        row > static_cast<uint32_t>(INT32_MAX)) {
        return false;
    }
    record->event = static_cast<JournalEvent>(event);
    record->state = static_cast<UrlState>(state);
    record->row = static_cast<int>(row);
    return true;
}

// Temporary autosave files ("UINI...tmp") that a save cut short left behind.
void RemoveAutosaveTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Requires at least one character between the prefix and the suffix: "UINI.tmp" (8
        // characters) stays and "UINIx.tmp" is removed. A failed unlink is ignored.
        if (name.size() > 8 && name.substr(0, 4) == "UINI" &&
            name.substr(name.size() - 4) == ".tmp") {
            ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace

std::optional<AutosaveIdentity> IdentifyFile(const std::string& path) {
    struct stat st {};
    // Missing paths and anything other than a regular file give no identity.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    AutosaveIdentity identity;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<int64_t>(st.st_size);
    // The modification time is in nanoseconds: 2 s plus 5 ns gives 2000000005.
    identity.modifiedNanoseconds =
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return identity;
}

std::string JournalOpening(const AutosaveIdentity& identity) {
    // The journal's header: magic, version, then one frame holding the autosave name and its
    // identity.
    std::string out(kMagic);
    PutU32(out, kVersion);
    AppendFrame(out, [&](std::string& payload) {
        PutText(payload, kAutosaveName);
        PutU64(payload, identity.device);
        PutU64(payload, identity.inode);
        PutU64(payload, static_cast<uint64_t>(identity.size));
        PutU64(payload, static_cast<uint64_t>(identity.modifiedNanoseconds));
    });
    return out;
}

void AppendJournalFrame(std::string& out, const JournalRecord& record) {
    AppendRowFrame(out, record.event, record.row, record.state, record.url, record.status,
                   record.time, record.file);
}

// Bad magic, a wrong version or an unreadable opening frame reject the whole journal. Damage after
// the opening only ends the record list, keeping the records read so far.
std::optional<JournalContents> ParseJournal(std::string_view bytes) {
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    bytes.remove_prefix(kMagic.size());
    Cursor version(bytes.substr(0, 4));
    uint32_t number = 0;
    if (!version.U32(&number) || number != kVersion) {
        return std::nullopt;
    }
    bytes.remove_prefix(4);
    JournalContents contents;
    const auto opening = NextFrame(bytes, &contents.damaged);
    if (!opening) {
        return std::nullopt;
    }
    Cursor in(*opening);
    std::string name;
    uint64_t size = 0;
    uint64_t modified = 0;
    if (!in.Text(&name) || !in.U64(&contents.identity.device) ||
        !in.U64(&contents.identity.inode) || !in.U64(&size) || !in.U64(&modified)) {
        return std::nullopt;
    }
    contents.identity.size = static_cast<int64_t>(size);
    contents.identity.modifiedNanoseconds = static_cast<int64_t>(modified);
    // Stops at the clean end, or at the first frame that fails its check or its parse, setting
    // damaged.
    while (auto payload = NextFrame(bytes, &contents.damaged)) {
        JournalRecord record;
        if (!ParseRecord(*payload, &record)) {
            contents.damaged = true;
            break;
        }
        contents.records.push_back(std::move(record));
    }
    return contents;
}

JournalReplay ReplayJournal(CUrlList& list, const std::vector<JournalRecord>& records) {
    JournalReplay replay;
    // The last record of each row decides; earlier ones were steps on the way.
    std::unordered_map<int, const JournalRecord*> last;
    for (const JournalRecord& record : records) {
        // A record whose row is out of range or now holds another URL belongs to a different list,
        // so it is counted as skipped.
        if (record.row < 0 || record.row >= list.RowCount() ||
            list.Text(record.row, UrlColumn::Url) != record.url) {
            ++replay.skipped;
            continue;
        }
        last[record.row] = &record;
    }
    CUrlListBatch batch(list);
    // Each row's last record is applied independently, so map order does not matter. Rows whose
    // last record is Started count as neither recovered nor skipped.
    for (const auto& [row, record] : last) {
        if (record->event == JournalEvent::Started) {
            continue;  // cut off while running: as it was before the pass
        }
        list.SetText(row, UrlColumn::Status, record->status);
        list.SetText(row, UrlColumn::Time, record->time);
        list.SetText(row, UrlColumn::File, record->file);
        list.SetState(row, record->state);
        ++replay.recovered;
    }
    return replay;
}

// Uses the same row and URL check as replay, skipping silently. The time column is left as it is,
// and the rows changed are returned.
std::vector<int> ApplyJournalCorrections(CUrlList& list,
                                         const std::vector<JournalCorrection>& corrections) {
    std::vector<int> applied;
    CUrlListBatch batch(list);
    for (const JournalCorrection& correction : corrections) {
        const JournalRecord& record = correction.record;
        if (record.row < 0 || record.row >= list.RowCount() ||
            list.Text(record.row, UrlColumn::Url) != record.url) {
            continue;
        }
        list.SetText(record.row, UrlColumn::Status, record.status);
        // The file column is cleared only when the correction emptied it because the created file
        // was removed; otherwise the list keeps its file text.
        if (record.file.empty()) {
            list.SetText(record.row, UrlColumn::File, record.file);
        }
        list.SetState(record.row, record.state);
        applied.push_back(record.row);
    }
    return applied;
}

JournalRecovery RecoverRunJournal(CUrlList& list, const std::string& folder,
                                  const std::function<bool()>& saveList) {
    JournalRecovery recovery;
    const std::string path = JoinPath(folder, kJournalName);
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        return recovery;
    }
    recovery.found = true;
    const std::optional<JournalContents> contents = ParseJournal(*bytes);
    const std::optional<AutosaveIdentity> autosave = IdentifyFile(JoinPath(folder, kAutosaveName));
    // The journal applies only to the autosave it was opened against: any change of device, inode,
    // size or modification time means the list on disk is another one, and the journal is just
    // deleted.
    if (contents && autosave && contents->identity == *autosave) {
        recovery.applied = true;
        recovery.replay = ReplayJournal(list, contents->records);
        recovery.saved = saveList();
        if (!recovery.saved) {
            // Still the journal of the autosave there: the next start tries again.
            return recovery;
        }
    }
    ::unlink(path.c_str());
    RemoveAutosaveTemporaries(folder);
    return recovery;
}

void EndRunJournal(const std::string& folder, bool autosaveOn, bool autosaved) {
    // When autosave is on but the last autosave did not succeed, the journal is kept so that the
    // next start can replay it over the older autosave.
    if (autosaveOn && !autosaved) {
        return;
    }
    ::unlink(JoinPath(folder, kJournalName).c_str());
}

CRunJournal::CRunJournal(const std::string& folder, const AutosaveIdentity& identity)
    : path_(JoinPath(folder, kJournalName)), identity_(identity) {
    // Started in the body, after every member is initialised, because the thread uses them at
    // once; the file itself is opened on that thread.
    writer_ = std::thread([this] { WriterMain(); });
}

CRunJournal::~CRunJournal() {
    Close();
}

void CRunJournal::Close() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The writer drains what is pending, syncs it and then exits. Appends made after this are
        // refused.
        stop_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) {
        writer_.join();
    }
    // Closed only after the join, since the writer thread writes through fd_. A second call finds
    // nothing left to join or close.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void CRunJournal::Append(JournalEvent event, int row, const CUrlRow& values, CPendingSync sync) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (stop_) {
            return;
        }
        // The frame is kept after a failure too: a file whose sync fails still needs the
        // record it corrects.
        if (!sync.Empty()) {
            // begin is the frame's offset within pending_, which SyncFiles uses to find the record
            // that belongs to a failed file. Offsets grow in append order.
            const Clock::time_point now = Clock::now();
            if (syncs_.empty()) {
                firstFileAt_ = now;
            }
            lastFileAt_ = now;
            syncs_.push_back({pending_.size(), std::move(sync)});
        }
        AppendRowFrame(pending_, event, row, values.state, values.Text(UrlColumn::Url),
                       values.Text(UrlColumn::Status), values.Text(UrlColumn::Time),
                       values.Text(UrlColumn::File));
        ++appended_;
        // A Finished record makes the writer fdatasync right after writing instead of waiting for
        // the interval.
        urgent_ = urgent_ || event == JournalEvent::Finished;
    }
    wake_.notify_one();
}

void CRunJournal::Flush() {
    std::unique_lock<std::mutex> lock(lock_);
    // Waits for the frames appended up to this call. The writer also releases waiters once the
    // journal has failed, so Flush returns then too.
    const uint64_t target = appended_;
    flushAsked_ = true;
    wake_.notify_one();
    synced_.wait(lock, [&] { return syncedCount_ >= target; });
}

bool CRunJournal::Failed() const {
    std::lock_guard<std::mutex> lock(lock_);
    return failed_;
}

void CRunJournal::SetCorrectionNotice(std::function<void()> notice) {
    std::unique_lock<std::mutex> lock(lock_);
    // Waits for a notice that Notify is running outside the lock. After this returns, the old
    // notice is no longer running and is not called again.
    noticed_.wait(lock, [this] { return !noticing_; });
    notice_ = std::move(notice);
}

std::vector<JournalCorrection> CRunJournal::TakeCorrections() {
    std::lock_guard<std::mutex> lock(lock_);
    return std::exchange(corrections_, {});
}

bool CRunJournal::Open() {
    // O_TRUNC replaces any earlier journal; O_NOFOLLOW refuses a symbolic link at the path. A
    // false result makes WriterMain set failed_.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return false;
    }
    // The opening and the file's entry are on disk before any record counts on them.
    return WriteAll(fd_, JournalOpening(identity_)) && ::fdatasync(fd_) == 0 &&
           SyncFolder(FolderOfPath(path_));
}

void CRunJournal::SyncFiles(std::string& batch, std::vector<SyncEntry>& syncs,
                            std::vector<JournalCorrection>& corrections) {
    std::vector<FailedSync> failures;
    // Failures are collected in the order of their frames' offsets, which the single pass below
    // relies on when it advances next.
    for (SyncEntry& entry : syncs) {
        const SyncOutcome outcome = entry.sync.Sync();
        if (outcome != SyncOutcome::Durable) {
            // As when a write fails: a full disk keeps no file the URL created.
            const bool removed = outcome == SyncOutcome::DiskFull && entry.sync.RemoveCreated();
            failures.push_back({entry.begin, outcome, removed});
        }
    }
    syncs.clear();
    // With no failure now and none earlier, the batch is written unchanged.
    if (failures.empty() && corrected_.empty()) {
        return;
    }
    const std::string failedText = StatusText(TransferOutcome::DiskWriteError);
    std::string out;
    out.reserve(batch.size());
    std::string_view rest = batch;
    size_t next = 0;
    while (!rest.empty()) {
        const size_t begin = batch.size() - rest.size();
        bool damaged = false;
        const std::optional<std::string_view> payload = NextFrame(rest, &damaged);
        if (!payload) {
            break;  // never: these are the writer's own frames
        }
        JournalRecord record;
        if (ParseRecord(*payload, &record)) {
            // The frame at a failed file's offset becomes a failure with the disk-write status.
            // For example, with frames at offsets 0 and 60 and the file of offset 60 failing, only
            // the second frame is rewritten.
            if (next < failures.size() && failures[next].begin == begin) {
                record.state = UrlState::Failed;
                record.status = failedText;
                if (failures[next].removed) {
                    record.file.clear();
                }
                // corrected_ persists across batches, so later records of the same row and URL
                // also stay failed and cannot overwrite the correction on replay.
                corrected_[record.row] = record.url;
                corrections.push_back({record, failures[next].outcome == SyncOutcome::DiskFull});
                ++next;
            } else if (const auto it = corrected_.find(record.row);
                       it != corrected_.end() && it->second == record.url) {
                record.state = UrlState::Failed;
                record.status = failedText;
            }
        }
        AppendJournalFrame(out, record);
    }
    batch.swap(out);
}

void CRunJournal::Notify(std::vector<JournalCorrection> corrections) {
    std::function<void()> notice;
    {
        std::lock_guard<std::mutex> lock(lock_);
        corrections_.insert(corrections_.end(), std::make_move_iterator(corrections.begin()),
                            std::make_move_iterator(corrections.end()));
        // The notice is copied and called outside the lock, so it may call TakeCorrections, which
        // takes lock_, without deadlocking.
        notice = notice_;
        noticing_ = static_cast<bool>(notice);
    }
    if (!notice) {
        return;
    }
    notice();
    {
        std::lock_guard<std::mutex> lock(lock_);
        noticing_ = false;
    }
    noticed_.notify_all();
}

// Called with lock_ held. Stopping or a flush takes the batch at once; with no file waiting, any
// pending frame is enough.
bool CRunJournal::BatchReady(Clock::time_point now) const {
    if (stop_ || flushAsked_) {
        return true;
    }
    if (syncs_.empty()) {
        return !pending_.empty();
    }
    return now >= FilesDue();
}

CRunJournal::Clock::time_point CRunJournal::FilesDue() const {
    // The earlier of a quiet period after the latest finished file and a fixed interval after the
    // first. Files that keep finishing closer together than kFileQuietMilliseconds are therefore
    // capped by the interval from the first.
    return std::min(lastFileAt_ + std::chrono::milliseconds(kFileQuietMilliseconds),
                    firstFileAt_ + std::chrono::milliseconds(kSyncIntervalMilliseconds));
}

void CRunJournal::WriterMain() {
    const bool opened = Open();
    std::string writing;
    std::vector<SyncEntry> syncing;
    std::vector<JournalCorrection> corrections;
    bool unsynced = false;
    uint64_t taken = 0;  // frames taken from the callers so far
    Clock::time_point syncDue;
    std::unique_lock<std::mutex> lock(lock_);
    // After a failed open nothing is written, but the loop still runs so that Flush and Close are
    // released.
    failed_ = failed_ || !opened;
    for (;;) {
        // Files are synced in groups: once no file has finished for a moment, or at the
        // latest a sync interval after the first, so that files that finish together share
        // the disk's commits. Records behind them wait with them, in order.
        for (;;) {
            const Clock::time_point now = Clock::now();
            // Wakes either for a ready batch or because earlier written frames are due for their
            // fdatasync.
            if (BatchReady(now) || (unsynced && now >= syncDue)) {
                break;
            }
            Clock::time_point due = Clock::time_point::max();
            if (!syncs_.empty()) {
                due = FilesDue();
            }
            if (unsynced) {
                due = std::min(due, syncDue);
            }
            // With nothing timed, only Append, Flush or Close can wake the writer.
            if (due == Clock::time_point::max()) {
                wake_.wait(lock);
            } else {
                wake_.wait_until(lock, due);
            }
        }
        bool urgent = false;
        // A wake only for a due sync takes no frames, and taken keeps its earlier count.
        if (BatchReady(Clock::now())) {
            writing.swap(pending_);
            pending_.clear();
            syncing.swap(syncs_);
            syncs_.clear();
            urgent = std::exchange(urgent_, false);
            urgent = std::exchange(flushAsked_, false) || urgent;
            taken = appended_;
        }
        // Copied under the lock and then released, so Append is never blocked during disk work.
        const bool stopping = stop_;
        bool failed = failed_;
        lock.unlock();

        // The files first: a record of a success is written only once its file is durable.
        if (!syncing.empty()) {
            // Runs even after a failure, so failed files are still removed and reported.
            SyncFiles(writing, syncing, corrections);
        }
        if (!failed && !writing.empty()) {
            if (!WriteAll(fd_, writing)) {
                failed = true;
            } else if (!unsynced) {
                // The sync deadline is set by the first unsynced write only, so later writes share
                // that fdatasync.
                unsynced = true;
                syncDue = Clock::now() + std::chrono::milliseconds(kSyncIntervalMilliseconds);
            }
        }
        writing.clear();
        if (!failed && unsynced && (urgent || stopping || Clock::now() >= syncDue)) {
            failed = ::fdatasync(fd_) != 0;
            unsynced = false;
        }
        // Told once the correction is in the journal, so that it is what a crash leaves.
        if (!corrections.empty()) {
            Notify(std::exchange(corrections, {}));
        }

        if (failed) {
            unsynced = false;  // nothing more is written, so nothing waits for a sync
        }
        lock.lock();
        failed_ = failed_ || failed;
        // syncedCount_ advances only when everything written has been synced, or nothing more can
        // be, so Flush means durable.
        if (failed_ || !unsynced) {
            syncedCount_ = taken;
            synced_.notify_all();
        }
        // Ends only once stop is seen and nothing is left queued; since Append refuses work after
        // stop_, this is reached.
        if (stopping && pending_.empty() && syncs_.empty()) {
            break;
        }
    }
}

}  // namespace kuren
