/*
 * Implements the shared state of a download pass. BuildJobList or SetSingleJob fills the job
 * entries, a URL pool and a Referer table under runLock_. Worker threads then take entries, queue
 * started rows and finished results. The thread that owns the rows drains those queues with
 * ApplyStarted and ApplyDone, writes each result into its row, and sends every row change to the
 * journal when one is set. The counts, movingRow_ and runEndPosted_ are touched only on the owner
 * thread. The job entries are replaced only before workers run.
 */
#include "engine/run/run_state.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "engine/http/host_port.h"
#include "engine/http/route.h"
#include "engine/run/run_journal.h"
#include "engine/transfer_text.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/translatable.h"
#include "urllist/url_list.h"

namespace kuren {

// The autosave runs before any row is touched, so it holds the rows as they were before this pass
// cleared their times and marked them waiting.
std::string CRunState::BuildJobList(CUrlList& list, const std::function<void()>& autosave) {
    if (list.RowCount() > 0 && autosave) {
        autosave();
    }
    // Every URL is appended to one pool and addressed by offset and length; each distinct Referer
    // is stored once and addressed by index.
    std::vector<JobEntry> entries;
    std::string pool;
    std::vector<std::string> referers;
    std::unordered_map<std::string, int> refererIndex;
    // Files that finished rows keep from earlier passes are theirs: a later pass must not
    // write another row's download over them.
    std::unordered_map<std::string, int> claims;
    std::unordered_map<std::string, std::string> folderKeys;
    for (int row = 0; row < list.RowCount(); ++row) {
        // The time column is cleared for every row, eligible or not.
        list.SetText(row, UrlColumn::Time, "");
        if (!list.IsEligible(row)) {
            // Ineligible rows take no job, but finished ones still claim their files for the pass.
            ClaimFinishedFile(list, row, claims, folderKeys);
            continue;
        }
        const std::string& url = list.Text(row, UrlColumn::Url);
        const std::string& referer = list.Text(row, UrlColumn::Referer);
        JobEntry entry;
        entry.row = row;
        entry.urlOffset = pool.size();
        entry.urlLength = url.size();
        pool += url;
        if (!referer.empty()) {
            // On a duplicate, emplace keeps the existing index. For example, Referers "a", "b",
            // "a" get indices 0, 1, 0, and referers holds two texts.
            auto [it, added] = refererIndex.emplace(referer, static_cast<int>(referers.size()));
            if (added) {
                referers.push_back(referer);
            }
            entry.referer = it->second;
        }
        entries.push_back(entry);
        const UrlState state = list.GetState(row);
        // A row that failed or was already retrying stays Retry; every other eligible row restarts
        // as New.
        list.SetState(row, state == UrlState::Retry || state == UrlState::Failed ? UrlState::Retry
                                                                                 : UrlState::New);
        list.SetText(row, UrlColumn::Status, kRowWaiting);
    }
    // With no eligible row, the pass state under runLock_ keeps what it held; only the rows' time
    // columns were cleared.
    if (entries.empty()) {
        return KUREN_TRANSLATE_NOOP("kuren", "有効なURLがありません。");
    }
    // The whole pass state is replaced in one locked step. Resetting noMoreJobs_ keeps a disk-full
    // stop from a previous pass from blocking this one.
    std::lock_guard<std::mutex> lock(runLock_);
    jobEntries_ = std::move(entries);
    takenOut_.assign(jobEntries_.size(), false);
    firstUntaken_ = 0;
    hostPauses_.clear();
    urlPool_ = std::move(pool);
    refererList_ = std::move(referers);
    nextJobIndex_ = 0;
    noMoreJobs_ = false;
    fileClaims_ = std::move(claims);
    foldersWritten_.clear();
    return {};
}

void CRunState::ClaimFinishedFile(const CUrlList& list, int row,
                                  std::unordered_map<std::string, int>& claims,
                                  std::unordered_map<std::string, std::string>& folderKeys) {
    const std::string& path = list.Text(row, UrlColumn::File);
    // Only Done rows with a file path claim anything; an empty key claims nothing.
    if (list.GetState(row) != UrlState::Done || path.empty()) {
        return;
    }
    std::string key = FileClaimKeyOfPath(path, folderKeys);
    if (!key.empty()) {
        // emplace keeps the first row to claim a key, so among rows that share a file the earliest
        // one in the list holds it.
        claims.emplace(std::move(key), row);
    }
}

// The pool holds just this URL, so the entry keeps offset 0. With no claims, any file the job
// writes is free to take.
void CRunState::SetSingleJob(const JobTicket& job) {
    std::lock_guard<std::mutex> lock(runLock_);
    urlPool_ = job.url;
    refererList_.clear();
    JobEntry entry;
    entry.row = job.row;
    entry.urlLength = job.url.size();
    if (!job.referer.empty()) {
        refererList_.push_back(job.referer);
        entry.referer = 0;
    }
    jobEntries_.assign(1, entry);
    takenOut_.assign(1, false);
    firstUntaken_ = 0;
    hostPauses_.clear();
    nextJobIndex_ = 0;
    fileClaims_.clear();
    foldersWritten_.clear();
}

std::optional<JobTicket> CRunState::TakeNextEntry() {
    size_t index;
    {
        std::lock_guard<std::mutex> lock(runLock_);
        // nextJobIndex_ counts entries handed out. While it is below the entry count, at least one
        // entry is untaken, so PickEntryLocked always finds one.
        if (noMoreJobs_ || nextJobIndex_ >= static_cast<int>(jobEntries_.size())) {
            return std::nullopt;
        }
        index = PickEntryLocked();
        ++nextJobIndex_;
    }
    // The entries and the pool do not change while the pass runs.
    const JobEntry& entry = jobEntries_[index];
    JobTicket ticket;
    ticket.row = entry.row;
    // The copies are made outside the lock because the entries and the pool do not change while
    // the pass runs.
    ticket.url = urlPool_.substr(entry.urlOffset, entry.urlLength);
    if (entry.referer >= 0) {
        ticket.referer = refererList_[static_cast<size_t>(entry.referer)];
    }
    return ticket;
}

// Example: entries 0 and 1 are paused host A and entry 2 is host B. The scan picks 2, entry 0
// stays untaken, and firstUntaken_ stays 0. If none of the first kMaxPauseScan untaken entries is
// free, the first untaken one is handed out anyway.
size_t CRunState::PickEntryLocked() {
    while (firstUntaken_ < takenOut_.size() && takenOut_[firstUntaken_]) {
        ++firstUntaken_;
    }
    size_t pick = firstUntaken_;
    if (!hostPauses_.empty()) {
        const int64_t now = SteadyMilliseconds();
        // Expired pauses are dropped first, so the scan stops at once when none remains.
        std::erase_if(hostPauses_, [now](const auto& pause) { return pause.second <= now; });
        size_t scanned = 0;
        for (size_t i = firstUntaken_;
             !hostPauses_.empty() && i < takenOut_.size() && scanned < kMaxPauseScan; ++i) {
            if (takenOut_[i]) {
                continue;
            }
            ++scanned;
            const JobEntry& entry = jobEntries_[i];
            if (!HostPausedLocked(
                    HostKeyOf(std::string_view(urlPool_).substr(entry.urlOffset, entry.urlLength)),
                    now)) {
                pick = i;
                break;
            }
        }
    }
    takenOut_[pick] = true;
    return pick;
}

bool CRunState::HostPausedLocked(const std::string& host, int64_t now) const {
    auto found = hostPauses_.find(host);
    return found != hostPauses_.end() && found->second > now;
}

void CRunState::PauseHost(const std::string& host, int64_t untilMilliseconds) {
    std::lock_guard<std::mutex> lock(runLock_);
    // A new host starts at 0, so the first time stored wins; after that, a shorter pause never
    // cuts a longer one.
    int64_t& until = hostPauses_[host];
    until = std::max(until, untilMilliseconds);
}

int64_t CRunState::HostPausedUntil(const std::string& host) const {
    std::lock_guard<std::mutex> lock(runLock_);
    // at() looks up the key that HostPausedLocked has just found under the same lock.
    return HostPausedLocked(host, SteadyMilliseconds()) ? hostPauses_.at(host) : 0;
}

std::string HostKeyOf(std::string_view url) {
    CUrlParts parts = CUrlParts::Split(url);
    if (!parts.ok()) {
        return {};
    }
    const HostPort split = SplitHostPort(HostWithoutUserInfo(parts.host));
    std::string key;
    for (char c : split.host) {
        key += LowerAscii(c);
    }
    key += ':';
    // A port mark with no digits, as in "host:", counts as no port and falls back to the scheme's
    // default.
    key += split.hasPort && !split.port.empty() ? std::string(split.port)
                                                : std::to_string(DefaultPort(parts.scheme));
    return key;
}

std::unique_ptr<CTransferResult> CRunState::NewResult(int row) {
    auto result = std::make_unique<CTransferResult>();
    result->row = row;
    std::lock_guard<std::mutex> lock(runLock_);
    // The row is queued before the worker posts WorkerStarted, so each posted event finds its row
    // waiting.
    startedQueue_.push_back(row);
    return result;
}

void CRunState::QueueFinished(std::unique_ptr<CTransferResult> result) {
    std::lock_guard<std::mutex> lock(runLock_);
    // Every further file would meet the full disk as well: the workers take no more jobs.
    noMoreJobs_ = noMoreJobs_ || result->diskFull;
    finishedQueue_.push_back(std::move(result));
}

bool CRunState::ClaimFile(const std::string& key, int row) {
    std::lock_guard<std::mutex> lock(runLock_);
    auto [it, added] = fileClaims_.emplace(key, row);
    // Claiming again for the same row succeeds; only a different row is refused.
    return added || it->second == row;
}

bool CRunState::FirstWriteInto(const std::string& folderKey) {
    std::lock_guard<std::mutex> lock(runLock_);
    // insert reports true only the first time a folder key is seen in this pass.
    return foldersWritten_.insert(folderKey).second;
}

bool CRunState::ApplyStarted(CUrlList& list, const std::string& timeText) {
    int row;
    {
        std::lock_guard<std::mutex> lock(runLock_);
        if (startedQueue_.empty()) {
            // The queue may be empty when ApplyDone already showed this row's start and removed
            // it.
            return false;
        }
        row = startedQueue_.front();
        startedQueue_.pop_front();
    }
    if (row < 0 || row >= list.RowCount()) {
        return false;
    }
    ShowStarted(list, row, timeText);
    return true;
}

void CRunState::ShowStarted(CUrlList& list, int row, const std::string& timeText) {
    list.SetText(row, UrlColumn::Time, timeText);
    list.SetText(row, UrlColumn::Status, kRowRunning);
    if (journal_ != nullptr) {
        // The Started record is taken after the status is set, so it carries the running row's
        // texts.
        journal_->Append(JournalEvent::Started, row, list.Row(row));
    }
}

CRunState::DoneOutcome CRunState::ApplyDone(CUrlList& list, const FileMover& mover,
                                            const std::string& timeText) {
    DoneOutcome outcome;
    std::unique_ptr<CTransferResult> result;
    bool startWaits = false;
    {
        std::lock_guard<std::mutex> lock(runLock_);
        if (!finishedQueue_.empty()) {
            result = std::move(finishedQueue_.front());
            finishedQueue_.pop_front();
        }
        // A worker queues a start before it posts it: one that was held up in between may
        // post it after this result. The start is shown now, before the result, and the late
        // event finds nothing of this row to show.
        if (result && !result->htmlContext) {
            // Every queued start of this row is removed, not just the first. HTML-context results
            // keep their queued starts.
            const auto kept = std::remove(startedQueue_.begin(), startedQueue_.end(), result->row);
            startWaits = kept != startedQueue_.end();
            startedQueue_.erase(kept, startedQueue_.end());
        }
    }
    if (result && result->htmlContext) {
        outcome.htmlResult = std::move(result);
        return outcome;
    }
    // A result whose row is out of range changes no row, but it still counts toward ending the
    // pass below.
    if (result && result->row >= 0 && result->row < list.RowCount()) {
        if (startWaits) {
            ShowStarted(list, result->row, timeText);
        }
        UpdateRow(list, *result, mover, timeText);
    }
    // Every worker queues its last result before it leaves the count, so once no worker is
    // left every result is queued, and the pass is over when none waits. The queue is looked at
    // after the count: looked at before, a last result queued in between would be left behind.
    // Ending it only once keeps a result that is handled after the last worker left from ending
    // it a second time.
    if (!runEndPosted_ && liveWorkers.load() <= 0 && NothingWaits()) {
        runEndPosted_ = true;
        outcome.runEnded = true;
        // Only the last result handled decides whether the pass is marked stopped.
        if (result && result->stopped) {
            runStopped = true;
        }
    }
    return outcome;
}

bool CRunState::NothingWaits() const {
    std::lock_guard<std::mutex> lock(runLock_);
    return finishedQueue_.empty();
}

void CRunState::UpdateRow(CUrlList& list, CTransferResult& result, const FileMover& mover,
                          const std::string& timeText) {
    const int row = result.row;
    // ShowStarted wrote the start time, so the column reads finish then start, for example "12:05
    // ← 12:01".
    list.SetText(row, UrlColumn::Time, timeText + " ← " + list.Text(row, UrlColumn::Time));
    list.SetText(row, UrlColumn::Status, result.StatusText());
    if (result.Succeeded()) {
        list.SetState(row, UrlState::Done);
        ++successCount_;
    } else {
        list.SetState(row, UrlState::Failed);
        ++failureCount_;
    }
    if (!result.savedPath.empty()) {
        // movingRow_ is set before the mover runs, so a mover that reports later can ask MovingRow
        // which row it moved.
        movingRow_ = row;
        const bool moved = list.Settings().Has(EnvMoveFiles) && mover && mover(result.savedPath);
        if (!moved) {
            list.SetText(row, UrlColumn::File, result.savedPath);
        }
    }
    diskFull_ = diskFull_ || result.diskFull;
    if (journal_ != nullptr) {
        // The Finished record is appended last, so it holds the row's final texts and state. The
        // file's pending sync moves out of the result into the journal.
        journal_->Append(JournalEvent::Finished, row, list.Row(row), std::move(result.pendingSync));
    }
}

void CRunState::ApplyCorrections(CUrlList& list,
                                 const std::vector<JournalCorrection>& corrections) {
    const std::vector<int> rows = ApplyJournalCorrections(list, corrections);
    const int count = static_cast<int>(rows.size());
    // Each corrected row moves from the success count to the failure count; the clamp keeps the
    // success count from going below zero.
    successCount_ = std::max(0, successCount_ - count);
    failureCount_ += count;
    for (const JournalCorrection& correction : corrections) {
        diskFull_ = diskFull_ || correction.diskFull;
    }
    for (int row : rows) {
        // Each changed row gets a Changed record, so the journal's last word for that row is the
        // corrected failure.
        NoteRowChanged(list, row);
    }
}

void CRunState::NoteRowChanged(const CUrlList& list, int row) {
    if (journal_ != nullptr && row >= 0 && row < list.RowCount()) {
        journal_->Append(JournalEvent::Changed, row, list.Row(row));
    }
}

std::string CRunState::StatusBarText(int konjouCount) const {
    if (statusOverride) {
        // An override replaces the whole text, counts and note included.
        return *statusOverride;
    }
    return FormatText(kStatusBarFormat, successCount_, failureCount_, konjouCount) + statusNote;
}

std::string CRunState::TitleText() const {
    std::lock_guard<std::mutex> lock(runLock_);
    // The first number counts entries handed out, not finished ones: for example "(3/10)" once
    // three of ten were taken.
    return FormatText(kRunTitleFormat, nextJobIndex_, static_cast<int>(jobEntries_.size()));
}

int CRunState::JobCount() const {
    std::lock_guard<std::mutex> lock(runLock_);
    return static_cast<int>(jobEntries_.size());
}

int CRunState::NextJobIndex() const {
    std::lock_guard<std::mutex> lock(runLock_);
    return nextJobIndex_;
}

std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local copy, so concurrent calls do not share the static buffer that
    // localtime uses.
    localtime_r(&now, &local);
    char text[16];
    // "HH:MM" and its terminator fit well within the 16 bytes.
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

}  // namespace kuren
