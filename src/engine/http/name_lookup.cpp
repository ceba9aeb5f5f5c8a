/*
 * Runs each host-name look-up on its own thread and shares the outcome through a reference-counted
 * State, so the thread that needs the address can stop waiting while the resolver is still busy.
 * The constructor starts the thread, Wait blocks on State's condition variable, and resolved and
 * addresses read State under its lock. A CNameLookup destroyed before its look-up ends hands its
 * thread and State to the process-wide AbandonedLookups. That list joins each thread once it has
 * ended: when another is added, in JoinAbandoned, or in its own destructor at program end.
 */
#include "engine/http/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace kuren {

// The owner and the look-up thread share State through shared_ptr, so it lives until both have let
// go; every field is read and written under lock.
struct CNameLookup::State {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool resolved = false;
    std::vector<SocketAddress> addresses;

    // resolved is true only when the resolver succeeded and gave at least one address; done is set
    // under the lock before all waiters are woken.
    void Finish(bool ok, std::vector<SocketAddress> found) {
        std::lock_guard<std::mutex> guard(lock);
        resolved = ok && !found.empty();
        addresses = std::move(found);
        done = true;
        ended.notify_all();
    }
    // The predicate covers spurious wake-ups and a Finish that came before the wait, so a zero
    // timeout still returns true once the look-up has ended.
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
    // A function-local static: built on first use and destroyed at program exit.
    static AbandonedLookups& Instance() {
        static AbandonedLookups instance;
        return instance;
    }

    // At program exit, every thread still listed is joined, blocking until its resolver returns.
    ~AbandonedLookups() {
        for (Entry& entry : entries_) {
            entry.thread.join();
        }
    }

    // Ended look-ups are joined on each Add, so the list keeps mostly those still running.
    void Add(std::thread thread, std::shared_ptr<CNameLookup::State> state) {
        std::lock_guard<std::mutex> guard(lock_);
        JoinEnded();
        entries_.push_back({std::move(thread), std::move(state)});
    }

    // One deadline covers all entries: with a 500 ms timeout and a first entry ending after 400
    // ms, the rest share about 100 ms, and past the deadline each is only checked. Add blocks on
    // lock_ meanwhile.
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
        // done is read under the state's own lock, where Finish writes it.
        auto ended = [](Entry& entry) {
            std::lock_guard<std::mutex> stateGuard(entry.state->lock);
            return entry.state->done;
        };
        for (size_t i = 0; i < entries_.size();) {
            if (ended(entries_[i])) {
                entries_[i].thread.join();
                // Swapping with the last entry removes in constant time; i stays put so the entry
                // swapped in is checked next.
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

void SocketAddress::SetPort(int port) {
    // Any family other than AF_INET6, an unset one included, is written as IPv4.
    const uint16_t value = htons(static_cast<uint16_t>(port));
    if (storage.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = value;
    } else {
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = value;
    }
}

bool SocketAddress::FromLiteral(const std::string& text, SocketAddress& address) {
    // Reset first, so a failed parse leaves a zeroed address of length 0.
    address = SocketAddress{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        address.length = sizeof(sockaddr_in);
        return true;
    }
    std::string bare = text;
    // IPv4 is tried on the text as given; only then are a URL literal's brackets dropped, "[::1]"
    // becoming "::1".
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        address.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

bool ResolveAllAddresses(const std::string& host, std::vector<SocketAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return false;
    }
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        // Other families, and addresses longer than the storage, are skipped so the copy stays in
        // bounds.
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) ||
            entry->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(list);
    // addresses is appended to, not cleared.
    return !addresses.empty();
}

CNameLookup::CNameLookup(const std::string& host, NameResolver resolver)
    : state_(std::make_shared<State>()) {
    // The lambda holds its own copies of the state, host and resolver, so it needs nothing from a
    // CNameLookup destroyed before it ends.
    auto run = [state = state_, host, resolver = std::move(resolver)] {
        std::vector<SocketAddress> found;
        const bool ok = resolver(host, found);
        state->Finish(ok, std::move(found));
    };
    try {
        thread_ = std::thread(run);
    } catch (const std::system_error&) {
        run();  // no thread to be had: resolve here, uncancellable but working
    }
}

CNameLookup::~CNameLookup() {
    // When no thread could be started the look-up already ran inline; there is nothing to join.
    if (!thread_.joinable()) {
        return;
    }
    // A zero wait only asks whether the look-up has ended, so destruction never waits on the
    // resolver.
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

// A copy is returned under the lock, so it cannot meet a Finish halfway.
std::vector<SocketAddress> CNameLookup::addresses() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->addresses;
}

bool CNameLookup::JoinAbandoned(std::chrono::milliseconds timeout) {
    return AbandonedLookups::Instance().JoinAll(timeout);
}

}  // namespace kuren
