#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace kuren {

// The workers a stop of the whole run waits for, handed from the download window to the
// cancelling notice. While the list exists the download window holds back the end of the run,
// so the main window cannot destroy the workers while someone still waits on them. It knows a
// worker only by how to cancel and join it, so that whoever waits needs no engine internals.
// Move-only; made, released and destroyed on the window thread, CancelAndWait on any thread.
class CWorkerStopList {
  public:
    struct Target {
        std::function<void()> cancel;  // asks the worker to end, returns at once
        std::function<void()> join;    // waits until the worker's thread has ended
    };

    CWorkerStopList() = default;
    CWorkerStopList(std::vector<Target> workers, std::function<void()> onRelease)
        : workers_(std::move(workers)), onRelease_(std::move(onRelease)) {}
    ~CWorkerStopList() { Release(); }
    CWorkerStopList(CWorkerStopList&& other) noexcept
        : workers_(std::move(other.workers_)), onRelease_(std::exchange(other.onRelease_, {})) {}
    CWorkerStopList& operator=(CWorkerStopList&& other) noexcept {
        if (this != &other) {
            Release();
            workers_ = std::move(other.workers_);
            onRelease_ = std::exchange(other.onRelease_, {});
        }
        return *this;
    }
    CWorkerStopList(const CWorkerStopList&) = delete;
    CWorkerStopList& operator=(const CWorkerStopList&) = delete;

    // At most five: one per connection.
    int Count() const { return static_cast<int>(workers_.size()); }

    // Raises every cancel flag, then waits without a time limit until every thread has ended.
    void CancelAndWait() {
        for (const Target& worker : workers_) {
            worker.cancel();
        }
        for (const Target& worker : workers_) {
            worker.join();
        }
    }

    // Forgets the workers and lets the end of the run go on; later calls do nothing.
    void Release() {
        workers_.clear();
        if (auto release = std::exchange(onRelease_, {})) {
            release();
        }
    }

  private:
    std::vector<Target> workers_;
    std::function<void()> onRelease_;
};

}  // namespace kuren
