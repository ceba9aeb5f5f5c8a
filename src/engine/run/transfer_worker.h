#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/files/saved_file.h"
#include "engine/http/connection.h"
#include "engine/http/http_exchange.h"
#include "engine/http/http_response.h"
#include "engine/run/download_job.h"
#include "engine/run/poster.h"
#include "engine/run/progress_figures.h"
#include "engine/run/status_lines.h"
#include "engine/run/worker_stop_list.h"

namespace kuren {

class CCookieJar;
class CRunState;
class CTransferSettings;
class CTransferWorker;

// What follows a URL in its worker, as FinishUrl decides it.
enum class UrlOutcome {
    Finished,  // the transfer outcome decides success
    Failed,
    NextUrl,  // fetch nextUrl for the same row
};

// The page step of an HTML fetch run: called for every job that carries a context, after the
// status is decided; may set the worker's nextUrl and return UrlOutcome::NextUrl.
using PageStep = std::function<UrlOutcome(CTransferWorker& worker, UrlOutcome outcome)>;

struct WorkerSetup {
    CRunState* run = nullptr;
    const CTransferSettings* settings = nullptr;
    Poster* manager = nullptr;  // receives RunEvent::WorkerStarted and RunEvent::WorkerDone
    Poster* panel = nullptr;    // receives the panel events
    std::string tempFolder;     // pages of an HTML fetch run
    std::string workingFolder;  // holds the program's own files, never written
    PageStep pageStep;
    // A success carries its file to be made durable (the pass keeps a journal, which syncs the
    // file before it records the success).
    bool durableFinish = false;
    // The run's cookies, shared by its workers and passes; none: requests carry no cookies.
    std::shared_ptr<CCookieJar> cookies;
};

// One connection of a pass: a worker thread that takes URL after URL from the run state,
// transfers each into its file and reports start and end through the run state's queues and
// posted commands. Never ends because of an error; errors end only the URL.
class CTransferWorker final : private IBodySink {
  public:
    CTransferWorker(WorkerSetup setup, std::unique_ptr<CDownloadJob> firstJob,
                    int startDelayMilliseconds);
    ~CTransferWorker();
    CTransferWorker(const CTransferWorker&) = delete;
    CTransferWorker& operator=(const CTransferWorker&) = delete;

    // Starts the thread; the worker counts as running until WorkerMain has ended.
    void Start();
    bool IsRunning() const { return running_.load(); }
    // Cuts a start pause short as well; the current URL ends with "ｷｬﾝｾﾙ".
    void RequestCancel();
    // The 予約 toggle: stop after the current URL (false undoes it before that URL ends).
    void SetStopAfterCurrent(bool stop) { stopAfterCurrent_ = stop; }
    // Waits until the thread has left WorkerMain, then joins it.
    void Join();

    // Read by the panel on its own thread.
    const TransferProgress& progress() const { return progress_; }
    CStatusLineQueue& statusLines() { return statusLines_; }

    // For the page step of an HTML fetch run (worker thread only).
    const CDownloadJob& job() const { return *job_; }
    const HttpResponseInfo& response() const { return response_; }
    CSavedFile& file() { return file_; }
    std::string nextUrl;

    // The thread procedure and its steps, public for driving a worker on the test thread.
    void WorkerMain();
    void StartUrl();
    void TransferUrl();
    UrlOutcome FinishUrl();
    // What follows a URL: stop, follow nextUrl, or report it and take the next job. False
    // when the worker is to end.
    bool AfterUrl(UrlOutcome outcome);
    void EndUrl(UrlOutcome outcome, bool stopped);
    const CTransferResult& result() const { return *result_; }

  private:
    void StartProgress(int64_t existingSize, int64_t contentLength) override;
    void WriteBody(const char* data, size_t count) override;

    void RunExchanges(const CAppSettings& settings);
    // Connects along the job's route: through the proxy's tunnel and into TLS for https; with
    // keep-alive it takes the connection kept from the URL before when it leads there.
    void OpenConnection(const CAppSettings& settings);
    // One exchange; a kept connection the server closed meanwhile is replaced once.
    ExchangeResult RunExchange(RequestKind kind, const CRequestJob& request, int64_t existingSize,
                               const CAppSettings& settings);
    // Sets what became of the URL; the row's text is made from it.
    void SetStatus(TransferOutcome outcome, std::string detail = {});
    // An answer the exchange refused: a whole answer where a continuation was asked for, or an
    // error code.
    void SetRefusedAnswer();
    UrlOutcome Finalize(UrlOutcome outcome, bool redirectMark);
    // Hands the finished file to the journal's sync; false when that cannot be done.
    bool MakeDurableLater();
    void PostStatusLine(const char* format);
    // True when cancelled meanwhile.
    bool WaitStartDelay(int milliseconds);
    // A 429 or 503 whose Retry-After asks for at most kMaxRetryAfterSeconds: pauses the host
    // for every worker and waits it out here (throws Cancelled). False when it asks for nothing
    // that is granted.
    bool WaitAsRetryAfterSays();
    // Waits until deadline (steady milliseconds), the panel counting the seconds down; a
    // cancel throws Cancelled.
    void WaitUntil(int64_t deadline);
    std::unique_ptr<CDownloadJob> TakeNextJob();

    WorkerSetup setup_;
    std::unique_ptr<CDownloadJob> job_;
    std::unique_ptr<CTransferResult> result_;
    CSavedFile file_;
    HttpResponseInfo response_;
    bool resumeCandidate_ = false;
    bool cdName_ = false;          // CDNAME as the URL began
    bool transferFailed_ = false;  // TransferUrl ended with an error: the status is set
    RequestKind lastKind_ = RequestKind::PlainGet;
    // Redirects followed for the current row: the URLs left, oldest first.
    std::vector<std::string> redirectTrail_;
    bool followingRedirect_ = false;
    TransferProgress progress_;
    static constexpr int64_t kMinRefreshMilliseconds = 100;
    int64_t lastRefreshMilliseconds_ = 0;
    CStatusLineQueue statusLines_;
    int startDelay_ = 0;
    int pauseMilliseconds_ = 0;  // before every URL after the first: WAITSEC as the pass began
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> stopAfterCurrent_{false};
    std::atomic<bool> running_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::thread thread_;
    std::unique_ptr<CConnection> connection_;
};

// How a stop of the run cancels and joins these workers.
std::vector<CWorkerStopList::Target> StopTargetsOf(const std::vector<CTransferWorker*>& workers);

}  // namespace kuren
