#pragma once

#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kuren {

// Resolves a host name to its first IPv4 address, blocking; false when it does not resolve.
// Must be safe on several threads at once.
using NameResolver = std::function<bool(const std::string& host, in_addr& address)>;

// The resolver of the program: getaddrinfo.
bool ResolveFirstIpv4(const std::string& host, in_addr& address);

// One host name look-up on a helper thread, so that the thread that needs the address can
// stop waiting (cancel, time-out) while the resolver is still busy. A look-up given up on
// keeps running to its end and its thread is joined then (at the latest when the program
// ends); nothing it touches belongs to the one who gave up.
class CNameLookup {
  public:
    CNameLookup(const std::string& host, NameResolver resolver);
    ~CNameLookup();
    CNameLookup(const CNameLookup&) = delete;
    CNameLookup& operator=(const CNameLookup&) = delete;

    // Waits at most timeout for the look-up; true once it has ended.
    bool Wait(std::chrono::milliseconds timeout);
    // After Wait returned true: whether the host resolved, and its address.
    bool resolved() const;
    in_addr address() const;

    // Waits at most timeout for every look-up given up on to end and joins their threads;
    // true when none is left.
    static bool JoinAbandoned(std::chrono::milliseconds timeout);

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kuren
