#pragma once

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kuren {

// One address of a host, IPv6 or IPv4; its port is set by whoever connects.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    void SetPort(int port);
    // The address of a literal: dotted IPv4, or IPv6 with or without its brackets.
    static bool FromLiteral(const std::string& text, SocketAddress& address);
};

// Resolves a host name to every address it has, in the resolver's order, blocking; false when
// it does not resolve. Must be safe on several threads at once.
using NameResolver =
    std::function<bool(const std::string& host, std::vector<SocketAddress>& addresses)>;

// The resolver of the program: getaddrinfo over IPv6 and IPv4.
bool ResolveAllAddresses(const std::string& host, std::vector<SocketAddress>& addresses);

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
    // After Wait returned true: whether the host resolved, and its addresses.
    bool resolved() const;
    std::vector<SocketAddress> addresses() const;

    // Waits at most timeout for every look-up given up on to end and joins their threads;
    // true when none is left.
    static bool JoinAbandoned(std::chrono::milliseconds timeout);

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kuren
