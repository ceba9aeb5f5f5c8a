// A loopback HTTP server that misbehaves on purpose, for soak runs of kuren_fetch, and the
// checker of what such a run saved.
//
//   kuren_hostile_server serve --seed N --urls N [--port-file FILE] [--max-seconds S]
//                              [--max-connections N] [--stall-ms MS] [--log FILE]
//   kuren_hostile_server check --seed N [--log FILE] RESULTS...
//
// serve listens on 127.0.0.1 (a port the system picks, written to --port-file) and serves the
// resources /f/ID.bin and /r/ID.bin (ID 0 .. urls-1; /r/ is where redirects lead). Each
// resource has a body fixed by the seed and its ID. Every answer is drawn from the seed, the ID
// and the number of requests for that ID so far: honest, without length, chunked, reset, cut
// short, stalled, padded, trickled, redirected, looping, with a lying or malformed length, or
// after an interim 1xx. HEAD and Range requests get answers of the same kinds. A client that
// keeps connections alive (HTTP/1.1 without "Connection: close") may send further requests
// after an answer whose end is clear; some connections then get a body padded past its length
// or the same answer twice (an answer for an earlier request), and some are closed while idle.
// The server ends
// by itself after --max-seconds or --max-connections, or on SIGTERM/SIGINT.
//
// check reads result lines "ID<TAB>STATUS<TAB>PATH" (later files override earlier ones for
// the same ID) and checks that every row whose status begins with "終了" names a file holding
// exactly the body of its resource. It prints the count of each status and exits 1 on any
// mismatch. With the log that serve wrote (one line "ID<TAB>ANSWER" per answer), each mismatch
// lists the answers its resource got.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_check.h"

namespace {

using kuren::soak::BodyOf;
using kuren::soak::Check;
using kuren::soak::Mix;
using kuren::soak::Roll;

struct ServeOptions {
    uint64_t seed = 1;
    uint64_t urls = 5000;
    std::string portFile;
    int maxSeconds = 900;
    uint64_t maxConnections = 200000;
    int stallMs = 3000;
    std::string log;
};

std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}

class Server {
  public:
    explicit Server(const ServeOptions& options)
        : options_(options), attempts_(options.urls), loopHops_(options.urls) {}

    int Run();

  private:
    struct Request {
        std::string method;
        std::string target;
        std::optional<uint64_t> rangeStart;
        bool keepAlive = false;  // HTTP/1.1 without "Connection: close"
    };

    void Handle(int fd);
    // Each answer says whether the connection may carry a further request (`keep`).
    void AnswerGet(int fd, uint64_t id, bool redirected, uint64_t attempt, const Request& request,
                   bool& keep);
    void AnswerHead(int fd, uint64_t id, uint64_t attempt, bool& keep);
    void AnswerRange(int fd, uint64_t id, uint64_t attempt, uint64_t start, bool& keep);

    bool SendAll(int fd, const std::string& bytes);
    // Sleeps in short steps so that a stop is not held up.
    void Nap(int milliseconds);
    static void Reset(int fd);
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    ServeOptions options_;
    int port_ = 0;
    std::vector<std::atomic<uint64_t>> attempts_;
    std::vector<std::atomic<int>> loopHops_;
    std::mutex lock_;
    std::condition_variable idle_;
    int active_ = 0;
    std::map<std::string, uint64_t> tally_;
    FILE* log_ = nullptr;

    void Count(uint64_t id, const std::string& answer) {
        std::lock_guard<std::mutex> guard(lock_);
        ++tally_[answer];
        if (log_ != nullptr) {
            std::fprintf(log_, "%llu\t%s\n", static_cast<unsigned long long>(id), answer.c_str());
        }
    }
};

bool Server::SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

void Server::Nap(int milliseconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!gStop && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Server::Reset(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

std::string Head(int code, const std::string& reason, const std::string& lines) {
    return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + lines + "\r\n";
}

std::string Length(uint64_t n) {
    return "Content-Length: " + std::to_string(n) + "\r\n";
}

std::string Chunked(const std::string& body, uint64_t r, bool withLastChunk) {
    std::string out;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t take = std::min<size_t>(body.size() - pos, 1 + (Mix(r + pos) % 3000));
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", take);
        out += size;
        out.append(body, pos, take);
        out += "\r\n";
        pos += take;
    }
    if (withLastChunk) {
        out += "0\r\n\r\n";
    }
    return out;
}

void Server::AnswerGet(int fd, uint64_t id, bool redirected, uint64_t attempt,
                       const Request& request, bool& keep) {
    const std::string body = BodyOf(options_.seed, id);
    const uint64_t r = Roll(options_.seed, id, attempt, redirected ? 4 : 3);
    const std::string ok = "Content-Type: application/octet-stream\r\n";
    const size_t half = body.size() / 2;
    // A self-redirect loop goes on for more hops than any client should follow, then ends.
    if (!redirected && loopHops_[id] > 0) {
        if (++loopHops_[id] > 30) {
            loopHops_[id] = 0;
            SendAll(fd, Head(404, "Not Found", Length(0)));
            Count(id, "GET loop-end");
            keep = true;
            return;
        }
        SendAll(fd, Head(302, "Found", "Location: " + Url(request.target) + "\r\n" + Length(0)));
        Count(id, "GET loop-hop");
        keep = true;
        return;
    }
    unsigned pick = static_cast<unsigned>(r % 1000);
    std::string mode;
    auto in = [&](unsigned limit, const char* name) {
        if (mode.empty() && pick < limit) {
            mode = name;
        }
        return mode == name;
    };
    // The kept-alive cases take part of the honest share, and only from clients that keep.
    if (in(380, "honest") || (!request.keepAlive && pick < 420 && (mode = "honest", true))) {
        SendAll(fd, Head(200, "OK", ok + Length(body.size())) + body);
        keep = true;
    } else if (in(400, "padded-kept")) {
        // Padding past the length, the connection left open for a further request.
        SendAll(fd, Head(200, "OK", Length(body.size())) + body + std::string(1 + r % 300, 'P'));
        keep = true;
    } else if (in(420, "answer-twice")) {
        // The same answer once more: a client that reuses the connection would take it for
        // the answer to its next request.
        const std::string answer = Head(200, "OK", Length(body.size())) + body;
        SendAll(fd, answer + answer);
        keep = true;
    } else if (in(520, "no-length")) {
        SendAll(fd, Head(200, "OK", ok) + body);
    } else if (in(570, "chunked")) {
        SendAll(fd, Head(200, "OK", "Transfer-Encoding: chunked\r\n") + Chunked(body, r, true));
        keep = true;
    } else if (in(600, "chunked-cut")) {
        SendAll(fd, Head(200, "OK", "Transfer-Encoding: chunked\r\n") + Chunked(body, r, false));
    } else if (in(630, "reset-before-head")) {
        Reset(fd);
    } else if (in(670, "reset-in-body")) {
        SendAll(fd, Head(200, "OK", Length(body.size())) + body.substr(0, half));
        Nap(50);
        Reset(fd);
    } else if (in(720, "cut-short")) {
        SendAll(fd, Head(200, "OK", Length(body.size())) + body.substr(0, half));
    } else if (in(750, "longer-length")) {
        SendAll(fd, Head(200, "OK", Length(body.size() + 1 + r % 5000)) + body);
    } else if (in(790, "padded")) {
        SendAll(fd, Head(200, "OK", Length(body.size())) + body + std::string(1 + r % 700, 'P'));
    } else if (in(800, "padded-held-open")) {
        SendAll(fd, Head(200, "OK", Length(body.size())) + body + "PAD");
        Nap(options_.stallMs);
    } else if (in(808, "stall-head")) {
        Nap(options_.stallMs);
    } else if (in(816, "stall-body")) {
        SendAll(fd, Head(200, "OK", Length(body.size())) + body.substr(0, half));
        Nap(options_.stallMs);
    } else if (in(826, "trickled-head")) {
        std::string head = Head(200, "OK", Length(body.size()));
        for (size_t i = 0; i < head.size() && i < 40 && !gStop; ++i) {
            if (!SendAll(fd, head.substr(i, 1))) {
                return;
            }
            Nap(25);
        }
        if (head.size() > 40) {
            SendAll(fd, head.substr(40));
        }
        SendAll(fd, body);
    } else if (in(886, "redirect") && !redirected) {
        SendAll(fd,
                Head(302, "Found",
                     "Location: " + Url("/r/" + std::to_string(id) + ".bin") + "\r\n" + Length(0)));
        keep = true;
    } else if (in(896, "redirect-loop") && !redirected) {
        loopHops_[id] = 1;
        SendAll(fd, Head(302, "Found", "Location: " + Url(request.target) + "\r\n" + Length(0)));
        keep = true;
    } else if (in(921, "bad-length")) {
        static const char* const kLengths[] = {
            "Content-Length: +%zu\r\n", "Content-Length: 0x%zx\r\n",
            "Content-Length: %zu\r\nContent-Length: 7\r\n",
            "Content-Length: %zu0000000000000000000000\r\n", "Content-Length: -%zu\r\n"};
        char line[128];
        std::snprintf(line, sizeof line, kLengths[(r >> 12) % 5], body.size());
        SendAll(fd, Head(200, "OK", line) + body);
    } else if (in(941, "interim")) {
        SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n" +
                        Head(200, "OK", Length(body.size())) + body);
        keep = true;
    } else if (in(961, "bad-status-line")) {
        static const char* const kLines[] = {"HTTP/1.1 2000 OK\r\n", "HTTP/1.1 20 OK\r\n",
                                             "ICY 200 OK\r\n", "HTTP/1.1 +200 OK\r\n"};
        SendAll(fd, std::string(kLines[(r >> 12) % 4]) + Length(body.size()) + "\r\n" + body);
    } else if (in(981, "server-error")) {
        SendAll(fd, Head(503, "Busy", Length(4)) + "busy");
        keep = true;
    } else {
        mode = "not-found";
        SendAll(fd, Head(404, "Not Found", Length(9)) + "not found");
        keep = true;
    }
    Count(id, std::string(redirected ? "GET(redirected) " : "GET ") + mode);
}

void Server::AnswerHead(int fd, uint64_t id, uint64_t attempt, bool& keep) {
    const std::string body = BodyOf(options_.seed, id);
    const uint64_t r = Roll(options_.seed, id, attempt, 5);
    const std::string etag = "ETag: \"e" + std::to_string(id) + "\"\r\n";
    std::string mode;
    switch (r % 10) {
        case 0:
            mode = "reset";
            Reset(fd);
            break;
        case 1:
            mode = "no-etag";
            SendAll(fd, Head(200, "OK", Length(body.size())));
            break;
        case 2:
            mode = "wrong-length";
            SendAll(fd, Head(200, "OK", etag + Length(body.size() + 100)));
            break;
        default:
            mode = "honest";
            SendAll(fd, Head(200, "OK", etag + Length(body.size())));
    }
    keep = mode != "reset";
    Count(id, "HEAD " + mode);
}

void Server::AnswerRange(int fd, uint64_t id, uint64_t attempt, uint64_t start, bool& keep) {
    const std::string body = BodyOf(options_.seed, id);
    const uint64_t r = Roll(options_.seed, id, attempt, 6);
    const std::string etag = "ETag: \"e" + std::to_string(id) + "\"\r\n";
    if (start >= body.size()) {
        SendAll(fd,
                Head(416, "Range Not Satisfiable",
                     "Content-Range: bytes */" + std::to_string(body.size()) + "\r\n" + Length(0)));
        Count(id, "RANGE past-end");
        return;
    }
    auto range = [&](uint64_t from) {
        return "Content-Range: bytes " + std::to_string(from) + "-" +
               std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
    };
    const std::string rest = body.substr(start);
    std::string mode;
    switch (r % 10) {
        case 0:
            mode = "whole-200";
            SendAll(fd, Head(200, "OK", etag + Length(body.size())) + body);
            keep = true;
            break;
        case 1: {
            // Claims the asked start but sends bytes from further on.
            mode = "shifted";
            uint64_t shift = std::min<uint64_t>(1 + r % 64, rest.size());
            SendAll(fd, Head(206, "Partial Content", etag + range(start) + Length(rest.size())) +
                            body.substr(start + shift) + std::string(shift, 'S'));
            break;
        }
        case 2:
            mode = "cut-short";
            SendAll(fd, Head(206, "Partial Content", etag + range(start) + Length(rest.size())) +
                            rest.substr(0, rest.size() / 2));
            break;
        case 3:
            mode = "reset";
            SendAll(fd, Head(206, "Partial Content", etag + range(start) + Length(rest.size())) +
                            rest.substr(0, rest.size() / 3));
            Nap(50);
            Reset(fd);
            break;
        case 4:
            mode = "no-length";
            SendAll(fd, Head(206, "Partial Content", etag + range(start)) + rest);
            break;
        default:
            mode = "honest";
            SendAll(fd,
                    Head(206, "Partial Content", etag + range(start) + Length(rest.size())) + rest);
            keep = true;
    }
    Count(id, "RANGE " + mode);
}

// The request head, or nothing when the peer leaves or sends too much.
std::optional<std::string> ReadHead(int fd) {
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        if (head.size() > 32768) {
            return std::nullopt;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return std::nullopt;
        }
        head.append(buffer, static_cast<size_t>(n));
    }
    return head;
}

void Server::Handle(int fd) {
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (uint64_t served = 0; !gStop; ++served) {
        std::optional<std::string> head = ReadHead(fd);
        if (!head) {
            break;
        }
        Request request;
        std::istringstream lines(*head);
        std::string line;
        std::getline(lines, line);
        std::istringstream first(line);
        std::string version;
        first >> request.method >> request.target >> version;
        request.keepAlive = version == "HTTP/1.1";
        while (std::getline(lines, line)) {
            if (line.rfind("Range: bytes=", 0) == 0) {
                request.rangeStart = std::strtoull(line.c_str() + 13, nullptr, 10);
            }
            if (line.rfind("Connection: ", 0) == 0 && line.find("lose") != std::string::npos) {
                request.keepAlive = false;
            }
        }
        unsigned long long id = 0;
        char kind = 0;
        int used = 0;
        bool known =
            std::sscanf(request.target.c_str(), "/%c/%llu.bin%n", &kind, &id, &used) == 2 &&
            used == static_cast<int>(request.target.size()) && (kind == 'f' || kind == 'r') &&
            id < options_.urls;
        bool keep = false;
        uint64_t attempt = 0;
        if (!known) {
            SendAll(fd, Head(404, "Not Found", Length(0)));
            keep = true;
        } else {
            attempt = attempts_[id]++;
            if (request.method == "HEAD") {
                AnswerHead(fd, id, attempt, keep);
            } else if (request.rangeStart) {
                AnswerRange(fd, id, attempt, *request.rangeStart, keep);
            } else {
                AnswerGet(fd, id, kind == 'r', attempt, request, keep);
            }
        }
        if (!keep || !request.keepAlive) {
            break;
        }
        // Now and then a kept connection is closed while the client may be sending on it.
        if (Roll(options_.seed, id, attempt + served, 7) % 6 == 0) {
            Nap(static_cast<int>(Roll(options_.seed, id, attempt, 8) % 40));
            break;
        }
    }
    ::close(fd);
}

int Server::Run() {
    if (!options_.log.empty()) {
        log_ = std::fopen(options_.log.c_str(), "w");
    }
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0) {
        std::perror("kuren_hostile_server: listen");
        return 1;
    }
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (!options_.portFile.empty()) {
        std::ofstream(options_.portFile + ".tmp") << port_ << "\n";
        std::rename((options_.portFile + ".tmp").c_str(), options_.portFile.c_str());
    }
    std::fprintf(stderr, "kuren_hostile_server: 127.0.0.1:%d seed %llu, %llu resources\n", port_,
                 static_cast<unsigned long long>(options_.seed),
                 static_cast<unsigned long long>(options_.urls));
    timeval tick{0, 200000};
    ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options_.maxSeconds);
    uint64_t accepted = 0;
    constexpr int kMaxActive = 64;
    while (!gStop && accepted < options_.maxConnections && std::chrono::steady_clock::now() < end) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;  // the tick, or a connection that went away
        }
        ++accepted;
        std::unique_lock<std::mutex> guard(lock_);
        idle_.wait(guard, [&] { return active_ < kMaxActive; });
        ++active_;
        guard.unlock();
        std::thread([this, fd] {
            Handle(fd);
            std::lock_guard<std::mutex> done(lock_);
            --active_;
            idle_.notify_all();
        }).detach();
    }
    ::close(listener);
    gStop = true;
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [&] { return active_ == 0; });
    std::fprintf(stderr, "kuren_hostile_server: %llu connections\n",
                 static_cast<unsigned long long>(accepted));
    for (const auto& [mode, count] : tally_) {
        std::fprintf(stderr, "  %-24s %llu\n", mode.c_str(),
                     static_cast<unsigned long long>(count));
    }
    if (log_ != nullptr) {
        std::fclose(log_);
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kuren_hostile_server serve --seed N --urls N [--port-file FILE]\n"
                 "           [--max-seconds S] [--max-connections N] [--stall-ms MS] [--log FILE]\n"
                 "       kuren_hostile_server check --seed N [--log FILE] RESULTS...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    ServeOptions options;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--urls" && hasValue) {
            options.urls = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--port-file" && hasValue) {
            options.portFile = argv[++i];
        } else if (arg == "--max-seconds" && hasValue) {
            options.maxSeconds = std::atoi(argv[++i]);
        } else if (arg == "--max-connections" && hasValue) {
            options.maxConnections = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--stall-ms" && hasValue) {
            options.stallMs = std::atoi(argv[++i]);
        } else if (arg == "--log" && hasValue) {
            options.log = argv[++i];
        } else if (command == "check" && arg.rfind("--", 0) != 0) {
            files.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (command == "serve") {
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGPIPE, SIG_IGN);
        Server server(options);
        return server.Run();
    }
    if (command == "check" && !files.empty()) {
        return Check(options.seed, files, options.log);
    }
    return Usage();
}
