#include "engine/http/name_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace kuren {

struct CNameLookup::State {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool resolved = false;
    in_addr address{};

    void Finish(bool ok, in_addr found) {
        std::lock_guard<std::mutex> guard(lock);
        resolved = ok;
        address = found;
        done = true;
        ended.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(lock);
        return ended.wait_for(guard, timeout, [this] { return done; });
    }
};

namespace {

// Threads of look-ups whose waiter gave up. Each is joined once it has ended: when a later one
// is handed over, on request, or when the program ends.
class AbandonedLookups {
  public:
    static AbandonedLookups& Instance() {
        static AbandonedLookups instance;
        return instance;
    }

    ~AbandonedLookups() {
        for (Entry& entry : entries_) {
            entry.thread.join();
        }
    }

    void Add(std::thread thread, std::shared_ptr<CNameLookup::State> state) {
        std::lock_guard<std::mutex> guard(lock_);
        JoinEnded();
        entries_.push_back({std::move(thread), std::move(state)});
    }

    bool JoinAll(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::lock_guard<std::mutex> guard(lock_);
        for (Entry& entry : entries_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            entry.state->WaitFor(std::max(left, std::chrono::milliseconds(0)));
        }
        JoinEnded();
        return entries_.empty();
    }

  private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<CNameLookup::State> state;
    };

    // Joining an ended look-up waits only for its thread to return.
    void JoinEnded() {
        auto ended = [](Entry& entry) {
            std::lock_guard<std::mutex> stateGuard(entry.state->lock);
            return entry.state->done;
        };
        for (size_t i = 0; i < entries_.size();) {
            if (ended(entries_[i])) {
                entries_[i].thread.join();
                std::swap(entries_[i], entries_.back());
                entries_.pop_back();
            } else {
                ++i;
            }
        }
    }

    std::mutex lock_;
    std::vector<Entry> entries_;
};

}  // namespace

bool ResolveFirstIpv4(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return false;
    }
    sockaddr_in first{};
    std::memcpy(&first, list->ai_addr, sizeof first);
    freeaddrinfo(list);
    address = first.sin_addr;
    return true;
}

CNameLookup::CNameLookup(const std::string& host, NameResolver resolver)
    : state_(std::make_shared<State>()) {
    auto run = [state = state_, host, resolver = std::move(resolver)] {
        in_addr found{};
        const bool ok = resolver(host, found);
        state->Finish(ok, found);
    };
    try {
        thread_ = std::thread(run);
    } catch (const std::system_error&) {
        run();  // no thread to be had: resolve here, uncancellable but working
    }
}

CNameLookup::~CNameLookup() {
    if (!thread_.joinable()) {
        return;
    }
    if (Wait(std::chrono::milliseconds(0))) {
        thread_.join();
    } else {
        AbandonedLookups::Instance().Add(std::move(thread_), state_);
    }
}

bool CNameLookup::Wait(std::chrono::milliseconds timeout) {
    return state_->WaitFor(timeout);
}

bool CNameLookup::resolved() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->resolved;
}

in_addr CNameLookup::address() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->address;
}

bool CNameLookup::JoinAbandoned(std::chrono::milliseconds timeout) {
    return AbandonedLookups::Instance().JoinAll(timeout);
}

}  // namespace kuren
