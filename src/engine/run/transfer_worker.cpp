#include "engine/run/transfer_worker.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <optional>
#include <utility>

#include "engine/http/content_disposition.h"
#include "engine/http/retry_after.h"
#include "engine/http/route.h"
#include "engine/http/route_connection.h"
#include "engine/run/run_events.h"
#include "engine/run/run_state.h"
#include "engine/run/transfer_settings.h"
#include "engine/transfer_error.h"
#include "engine/transfer_text.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "settings/app_settings.h"

namespace kuren {

CTransferWorker::CTransferWorker(WorkerSetup setup, std::unique_ptr<CDownloadJob> firstJob,
                                 int startDelayMilliseconds)
    : setup_(std::move(setup)),
      job_(std::move(firstJob)),
      startDelay_(startDelayMilliseconds),
      connection_(std::make_unique<CConnection>(cancelRequested_)) {
    static NullPoster nobody;
    if (setup_.manager == nullptr) {
        setup_.manager = &nobody;
    }
    if (setup_.panel == nullptr) {
        setup_.panel = &nobody;
    }
    pauseMilliseconds_ = DelayUnitMilliseconds(*setup_.settings->Get());
}

CTransferWorker::~CTransferWorker() {
    if (thread_.joinable()) {
        RequestCancel();
        thread_.join();
    }
}

void CTransferWorker::Start() {
    running_ = true;
    thread_ = std::thread([this] { WorkerMain(); });
}

void CTransferWorker::RequestCancel() {
    cancelRequested_ = true;
    std::lock_guard<std::mutex> lock(wakeLock_);
    wake_.notify_all();
}

void CTransferWorker::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CTransferWorker::WorkerMain() {
    while (job_) {
        StartUrl();
        TransferUrl();
        if (!AfterUrl(FinishUrl())) {
            break;
        }
    }
    // A kept connection ends with the worker's last URL.
    connection_->Close();
    setup_.panel->Post(RunEvent::PanelClose);
    if (setup_.run != nullptr) {
        setup_.run->liveWorkers.fetch_sub(1);
    }
    running_ = false;
    // Exactly one RunEvent::WorkerDone follows every result queued as finished: this one follows
    // the last, after the count went down, so the window sees the pass end.
    setup_.manager->Post(RunEvent::WorkerDone);
}

bool CTransferWorker::AfterUrl(UrlOutcome outcome) {
    if (cancelRequested_ || stopAfterCurrent_) {
        // Takes precedence over a redirect: the URL is reported with its redirect note.
        EndUrl(outcome, true);
        return false;
    }
    if (outcome == UrlOutcome::NextUrl) {
        if (!followingRedirect_) {
            redirectTrail_.clear();  // a further page of an HTML fetch run is no redirect
        }
        auto settings = setup_.settings->Get();
        // A redirect from a secure URL to a plain one takes no Referer along.
        const bool downgrade = job_->urlParts.scheme == UrlScheme::Https &&
                               !StartsWithNoCase(nextUrl, SchemePrefix(UrlScheme::Https));
        job_ = CDownloadJob::Build(nextUrl, job_->row, job_->htmlContext,
                                   downgrade ? std::string_view() : job_->referer, *settings);
        result_.reset();  // a replaced URL is not reported
        return true;
    }
    EndUrl(outcome, false);
    redirectTrail_.clear();
    job_ = TakeNextJob();
    if (!job_) {
        return false;
    }
    setup_.manager->Post(RunEvent::WorkerDone);
    return true;
}

std::unique_ptr<CDownloadJob> CTransferWorker::TakeNextJob() {
    if (setup_.run == nullptr) {
        return nullptr;
    }
    auto ticket = setup_.run->TakeNextEntry();
    if (!ticket) {
        return nullptr;
    }
    auto settings = setup_.settings->Get();
    return CDownloadJob::Build(ticket->url, ticket->row, nullptr, ticket->referer, *settings);
}

void CTransferWorker::StartUrl() {
    if (setup_.run != nullptr) {
        result_ = setup_.run->NewResult(job_->row);
    } else {
        result_ = std::make_unique<CTransferResult>();
        result_->row = job_->row;
    }
    setup_.manager->Post(RunEvent::WorkerStarted);
    nextUrl.clear();
    response_.Reset();
    file_.specialName.clear();
    // The file of the previous URL is no business of this one, even when this URL never
    // gets as far as opening its own.
    file_.path.clear();
    file_.existingSize = 0;
    progress_.received = 0;
    progress_.expectedTotal = -1;
    progress_.responseLength = -1;
    progress_.responseReceived = 0;
    progress_.elapsed = 0;
    if (startDelay_ != 0) {
        WaitStartDelay(startDelay_);
    }
    startDelay_ = pauseMilliseconds_;
}

bool CTransferWorker::WaitStartDelay(int milliseconds) {
    std::unique_lock<std::mutex> lock(wakeLock_);
    return wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return cancelRequested_.load(); });
}

void CTransferWorker::TransferUrl() {
    setup_.panel->Post(RunEvent::PanelReset);
    resumeCandidate_ = false;
    transferFailed_ = false;
    lastKind_ = RequestKind::PlainGet;
    // Only an answer that ended cleanly (or refused by its status, read to its end) leaves the
    // connection for the next URL; a cancel or any other failure closes it.
    bool keepConnection = true;
    try {
        auto settings = setup_.settings->Get();
        // A URL that does not split has no host to reach and no place for a file.
        if (!job_->urlParts.ok()) {
            throw TransferError(TransferOutcome::ConnectError);
        }
        // A host a server asked to leave alone is waited for (other workers took other hosts).
        WaitUntil(setup_.run != nullptr ? setup_.run->HostPausedUntil(HostKeyOf(job_->urlParts.url))
                                        : 0);
        cdName_ = settings->cdName;
        const SaveGuard guard{setup_.workingFolder, setup_.run, job_->row};
        resumeCandidate_ = file_.OpenForJob(job_->urlParts, job_->htmlContext != nullptr,
                                            settings->storageFolder, setup_.tempFolder, guard);
        for (bool waited = false;;) {
            try {
                try {
                    RunExchanges(*settings);
                } catch (const ResumeMismatch&) {
                    // The resource no longer continues the partial file: it is fetched whole,
                    // and the partial file stays until the new download is complete.
                    connection_->Close();
                    file_.StartAfresh();
                    resumeCandidate_ = false;
                    response_.Reset();
                    RunExchanges(*settings);
                }
                break;
            } catch (const TransferError& error) {
                // Once per URL and pass, a server that asks for a short wait gets it.
                if (waited || error.outcome() != TransferOutcome::HttpError ||
                    !WaitAsRetryAfterSays()) {
                    throw;
                }
                waited = true;
                response_.Reset();
            }
        }
    } catch (const TransferError& error) {
        transferFailed_ = true;
        keepConnection = error.outcome() == TransferOutcome::HttpError ||
                         error.outcome() == TransferOutcome::AlreadyThere;
        if (error.outcome() == TransferOutcome::HttpError) {
            SetRefusedAnswer();
        } else {
            SetStatus(error.outcome(), error.detail());
        }
    } catch (const std::exception&) {
        // Nothing but TransferError is expected here; a worker must not die of anything else.
        transferFailed_ = true;
        keepConnection = false;
        SetStatus(TransferOutcome::ReceiveError);
    }
    if (!keepConnection || cancelRequested_ || !connection_->isIdle()) {
        connection_->Close();
    }
    file_.EndTransfer();
}

bool CTransferWorker::WaitAsRetryAfterSays() {
    if (response_.statusCode != "429" && response_.statusCode != "503") {
        return false;
    }
    const std::optional<int64_t> seconds =
        RetryAfterSeconds(response_.retryAfter, static_cast<int64_t>(std::time(nullptr)));
    if (!seconds || *seconds > kMaxRetryAfterSeconds) {
        return false;
    }
    const int64_t until = SteadyMilliseconds() + *seconds * 1000;
    if (setup_.run != nullptr) {
        setup_.run->PauseHost(HostKeyOf(job_->urlParts.url), until);
    }
    connection_->Close();  // the wait outlasts any idle allowance
    WaitUntil(until);
    return true;
}

void CTransferWorker::WaitUntil(int64_t deadline) {
    int64_t shown = -1;
    for (;;) {
        const int64_t left = deadline - SteadyMilliseconds();
        if (left <= 0) {
            return;
        }
        const int64_t seconds = (left + 999) / 1000;
        if (seconds != shown) {
            shown = seconds;
            statusLines_.Append(FormatText(kWaitingLineFormat, static_cast<int>(seconds)));
            setup_.panel->Post(RunEvent::PanelStatus);
        }
        // Wakes at the next whole second, or at once for a cancel.
        if (WaitStartDelay(static_cast<int>(left - (seconds - 1) * 1000))) {
            throw TransferError(TransferOutcome::Cancelled);
        }
    }
}

void CTransferWorker::RunExchanges(const CAppSettings& settings) {
    const CRequestJob request{HostWithoutUserInfo(job_->urlParts.host),
                              job_->route.requestTarget,
                              job_->referer,
                              {},
                              setup_.cookies.get(),
                              &job_->cookieOrigin};
    if (resumeCandidate_) {
        PostStatusLine(kResumeCheckLineFormat);
        OpenConnection(settings);
        PostStatusLine(kResumePrepareLineFormat);
        lastKind_ = RequestKind::Head;
        if (RunExchange(RequestKind::Head, request, file_.existingSize, settings) ==
            ExchangeResult::PeerDropped) {
            connection_->Close();
            throw TransferError(TransferOutcome::PeerDropped);
        }
        // A server that closed before answering the HEAD gave nothing to continue from.
        if (response_.statusCode.empty()) {
            throw TransferError(TransferOutcome::HttpError);
        }
        if (file_.CoversLength(response_.contentLength)) {
            throw TransferError(TransferOutcome::AlreadyThere);
        }
        // The ranged GET follows on the same connection when it was kept.
        if (!connection_->isIdle()) {
            connection_->Close();
        }
    }
    PostStatusLine(kConnectLineFormat);
    OpenConnection(settings);
    PostStatusLine(kReceiveLineFormat);
    lastKind_ = resumeCandidate_ ? RequestKind::RangedGet : RequestKind::PlainGet;
    if (RunExchange(lastKind_, request, file_.RangeStart(), settings) ==
        ExchangeResult::PeerDropped) {
        connection_->Close();
        throw TransferError(TransferOutcome::PeerDropped);
    }
    // Without close-notify a cut cannot be told from the end: short of the announced length
    // it is a failed receive, never a finished file.
    if (connection_->closedWithoutNotify() && response_.contentLength >= 0 &&
        progress_.responseReceived.load() < response_.contentLength) {
        throw TransferError(TransferOutcome::ReceiveError);
    }
}

ExchangeResult CTransferWorker::RunExchange(RequestKind kind, const CRequestJob& request,
                                            int64_t existingSize, const CAppSettings& settings) {
    ExchangeResult result =
        Exchange(kind, request, existingSize, settings, *connection_, response_, *this);
    if (result == ExchangeResult::DroppedWhileIdle) {
        // The server closed the kept connection while it was idle: no failure, the request
        // goes once more on a fresh connection (which never gives this result).
        connection_->Close();
        OpenConnection(settings);
        result = Exchange(kind, request, existingSize, settings, *connection_, response_, *this);
    }
    return result;
}

void CTransferWorker::OpenConnection(const CAppSettings& settings) {
    OpenRoute(*connection_, job_->route, settings, response_);
}

void CTransferWorker::SetStatus(TransferOutcome outcome, std::string detail) {
    result_->status = TransferStatus{outcome, std::move(detail)};
}

void CTransferWorker::SetRefusedAnswer() {
    if (response_.statusCode == "200") {
        SetStatus(TransferOutcome::NoResume);
    } else {
        SetStatus(TransferOutcome::HttpError, response_.statusCode);
    }
}

void CTransferWorker::StartProgress(int64_t existingSize, int64_t contentLength) {
    // Only an accepted answer head opens the file for writing; only it can name the file.
    std::optional<std::string> serverName;
    if (cdName_ && file_.TakesServerName()) {
        serverName = ContentDispositionFileName(response_.contentDisposition);
    }
    file_.BeginWrite(contentLength, serverName.value_or(std::string()));
    const int64_t now = SteadyMilliseconds();
    progress_.startSeconds = now / 1000;
    progress_.startMilliseconds = static_cast<int>(now % 1000);
    progress_.elapsed = 0;
    progress_.previousElapsed = 0;
    progress_.chunkInterval = 0;
    progress_.responseReceived = 0;
    progress_.postCounter = 1;
    progress_.postEvery = 2;
    lastRefreshMilliseconds_ = now - kMinRefreshMilliseconds;
    if (contentLength < 0) {
        progress_.expectedTotal = -1;
        progress_.received = 0;
        progress_.responseLength = -1;
    } else {
        // A resumed range starts inside the file; its first bytes are checked, not counted.
        progress_.received = file_.existingSize;
        progress_.responseLength = contentLength;
        progress_.expectedTotal = existingSize + contentLength;
    }
}

void CTransferWorker::WriteBody(const char* data, size_t count) {
    const int64_t appended = static_cast<int64_t>(file_.WriteChunk(data, count));
    const int64_t n = static_cast<int64_t>(count);
    const int64_t received = progress_.received.load(std::memory_order_relaxed) + appended;
    progress_.received.store(received, std::memory_order_relaxed);
    progress_.responseReceived.store(progress_.responseReceived.load(std::memory_order_relaxed) + n,
                                     std::memory_order_relaxed);

    const int64_t now = SteadyMilliseconds();
    int64_t seconds = now / 1000 - progress_.startSeconds;
    int64_t milliseconds = now % 1000 - progress_.startMilliseconds;
    if (milliseconds < 0) {
        seconds -= 1;
        milliseconds += 1000;
    }
    const double elapsed = static_cast<double>(seconds) + static_cast<double>(milliseconds) * 0.001;
    progress_.elapsed.store(elapsed, std::memory_order_relaxed);
    progress_.chunkInterval = elapsed - progress_.previousElapsed;
    progress_.previousElapsed = elapsed;

    const double interval = progress_.chunkInterval;
    progress_.postEvery = interval >= 2.0   ? 1
                          : interval >= 1.0 ? 4
                          : interval >= 0.5 ? 8
                          : interval >= 0.1 ? 16
                                            : 24;
    // On a fast link one refresh per 24 chunks is still hundreds a second; at most one per
    // kMinRefreshMilliseconds keeps the panel's thread free. The last chunk always refreshes.
    const bool due = progress_.postCounter >= progress_.postEvery &&
                     now - lastRefreshMilliseconds_ >= kMinRefreshMilliseconds;
    if (due || received == progress_.expectedTotal.load(std::memory_order_relaxed)) {
        setup_.panel->Post(RunEvent::PanelProgress);
        progress_.postCounter = 0;
        lastRefreshMilliseconds_ = now;
    }
    progress_.postCounter += 1;
}

UrlOutcome CTransferWorker::FinishUrl() {
    followingRedirect_ = false;
    if (!response_.statusCode.empty() && response_.statusCode[0] == '3') {
        auto settings = setup_.settings->Get();
        if (!settings->Has(EnvNoLocation)) {
            CUrlParts target = CUrlParts::Split(response_.location);
            if (target.ok()) {
                // A loop never ends by itself: it ends at once, and any chain after so many hops.
                const bool seen = target.url == job_->urlParts.url ||
                                  std::find(redirectTrail_.begin(), redirectTrail_.end(),
                                            target.url) != redirectTrail_.end();
                if (seen || redirectTrail_.size() >= kMaximumRedirects) {
                    SetStatus(TransferOutcome::TooManyRedirects);
                    return Finalize(UrlOutcome::Failed, false);
                }
                redirectTrail_.push_back(job_->urlParts.url);
                followingRedirect_ = true;
                nextUrl = target.url;
                return Finalize(UrlOutcome::NextUrl, true);
            }
        }
        SetStatus(TransferOutcome::LocationSkipped, QuoteServerText(response_.location));
        return Finalize(UrlOutcome::Failed, false);
    }
    if (transferFailed_) {
        return Finalize(UrlOutcome::Failed, false);
    }
    const char* expected = lastKind_ == RequestKind::RangedGet ? "206" : "200";
    if (response_.statusCode != expected) {
        SetStatus(TransferOutcome::HttpError, response_.statusCode);
        return Finalize(UrlOutcome::Failed, false);
    }
    const int64_t received = progress_.received.load();
    const int64_t expectedTotal = progress_.expectedTotal.load();
    if (response_.contentLength > 0 && received < expectedTotal) {
        SetStatus(TransferOutcome::Partial, PartialDetail(received, expectedTotal));
        return Finalize(UrlOutcome::Finished, false);
    }
    SetStatus(TransferOutcome::Done);
    return Finalize(UrlOutcome::Finished, false);
}

UrlOutcome CTransferWorker::Finalize(UrlOutcome outcome, bool redirectMark) {
    const bool nothingKept = progress_.received.load() == 0 && file_.existingSize == 0;
    if (job_->htmlContext) {
        if (setup_.pageStep) {
            outcome = setup_.pageStep(*this, outcome);
        }
        file_.RemoveFile();  // a fetched page is never kept
        return outcome;
    }
    // A download that replaces a file takes its place only when complete.
    if (!file_.Settle(outcome == UrlOutcome::Finished && result_->Succeeded())) {
        SetStatus(TransferOutcome::DiskWriteError);
        outcome = UrlOutcome::Failed;
    }
    // A full disk keeps no file this URL began: the room goes back, and a continued partial
    // keeps what it had.
    if (outcome == UrlOutcome::Failed && (nothingKept || (file_.diskFull && file_.Created()))) {
        file_.RemoveFile();
        return outcome;
    }
    if (redirectMark) {
        result_->notes +=
            FormatText(kNoteLocationFormat, QuoteServerText(job_->urlParts.url).c_str());
        if (nothingKept) {
            file_.RemoveFile();
        }
    }
    file_.ApplyTypeExtension(result_->notes, response_.contentType);
    if (setup_.durableFinish && outcome == UrlOutcome::Finished && result_->Succeeded() &&
        !MakeDurableLater()) {
        result_->notes.clear();
        SetStatus(TransferOutcome::DiskWriteError);
        outcome = UrlOutcome::Failed;
        if (file_.diskFull && file_.Created()) {
            file_.RemoveFile();
        }
    }
    return outcome;
}

bool CTransferWorker::MakeDurableLater() {
    CPendingSync& sync = result_->pendingSync;
    if (!file_.PrepareSync(sync)) {
        return false;
    }
    // Too many wait already: this one is synced here, and the worker waits for the disk.
    if (!sync.Empty() && CPendingSync::Waiting() > CPendingSync::kMaximumWaiting) {
        const SyncOutcome synced = sync.Sync();
        sync = CPendingSync();
        file_.diskFull = file_.diskFull || synced == SyncOutcome::DiskFull;
        return synced == SyncOutcome::Durable;
    }
    return true;
}

void CTransferWorker::EndUrl(UrlOutcome outcome, bool stopped) {
    result_->failed = outcome == UrlOutcome::Failed;
    result_->htmlContext = job_->htmlContext;
    result_->savedPath = file_.path;
    result_->stopped = stopped;
    result_->diskFull = file_.diskFull;
    if (setup_.run != nullptr) {
        setup_.run->QueueFinished(std::move(result_));
    }
    job_.reset();
}

void CTransferWorker::PostStatusLine(const char* format) {
    statusLines_.Append(FormatText(format, job_->displayName.c_str()));
    setup_.panel->Post(RunEvent::PanelStatus);
}

std::vector<CWorkerStopList::Target> StopTargetsOf(const std::vector<CTransferWorker*>& workers) {
    std::vector<CWorkerStopList::Target> targets;
    targets.reserve(workers.size());
    for (CTransferWorker* worker : workers) {
        targets.push_back({[worker] { worker->RequestCancel(); }, [worker] { worker->Join(); }});
    }
    return targets;
}

}  // namespace kuren
