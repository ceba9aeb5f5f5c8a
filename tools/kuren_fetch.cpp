// Runs one download pass of the engine over the URLs of the command line and prints, per URL
// in input order, the row's final status text, a TAB and the saved path. With --probe it finds
// the range of the numbered pattern "[001-120]" in its one URL instead.
#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/cookie_jar.h"
#include "engine/http/host_port.h"
#include "engine/run/pass_driver.h"
#include "engine/run/range_probe.h"
#include "engine/transfer_outcome.h"
#include "harvest/url_generator.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/url_list.h"

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr,
                 "kuren_fetch: %s\n"
                 "usage: kuren_fetch -d FOLDER [-c CONNECTIONS] [-t TIMEOUT_SECONDS] "
                 "[-w WAIT_SECONDS] [-x PROXY:PORT] [-n NOPROXY_SUFFIX] [-u USER_AGENT_ID] "
                 "[-r REFERER] [-L] [--ca-file FILE] [--cookies FILE] [--no-keep-alive] "
                 "[--no-cd-name] [--count-refreshes] URL...\n"
                 "       kuren_fetch --probe [-t ...] [-w ...] [-x ...] [-n ...] [-u ...] [-r ...] "
                 "[-L] [--ca-file FILE] [--no-keep-alive] URL\n"
                 "  -c  connections at once, 1-5 (default 3)\n"
                 "  -t  time-out in seconds, 1-300 (default 30)\n"
                 "  -w  seconds between connection starts and before each later URL of a "
                 "connection, 0-60 (default 1)\n"
                 "  -u  User-Agent 0-2 (default 0)\n"
                 "  -L  do not follow redirects\n"
                 "  --ca-file  also trust the certificates in FILE (PEM) for https\n"
                 "  --cookies  send the cookies of FILE (Netscape cookies file) where they "
                 "match\n"
                 "  --no-keep-alive  one connection per URL (no kept connections or resumed TLS "
                 "sessions)\n"
                 "  --no-cd-name  URLs without a file name keep the generated name, not the one "
                 "the server gives in Content-Disposition\n"
                 "  --probe  find the existing range of the \"[001-120]\" pattern in URL from its "
                 "first number: prints FIRST-LAST, the requests sent on standard error; exit 1 "
                 "when no range is found; -w is the pause between requests (at least 0.2 s)\n",
                 message.c_str());
    return 2;
}

// A whole decimal number within [low, high].
std::optional<int> ReadNumber(const char* text, int low, int high) {
    // strtol reads base 10 and sets end just past the digits it used. The end checks reject text
    // without digits (an empty string) or with anything after them ("12s"), and the range check
    // rejects numbers outside the bounds: ReadNumber("7", 1, 5) gives nullopt and ReadNumber("3",
    // 1, 5) gives 3.
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    // The cast cannot lose anything because value already lies between two ints.
    return static_cast<int>(value);
}

// What the command line asks for.
struct FetchRequest {
    kuren::CAppSettings settings;
    // Absent unless -r is given. The same referer goes with every URL added to the list and with
    // the probe's requests.
    std::optional<std::string> referer;
    // Empty means no cookie file is loaded, so the run starts with an empty jar.
    std::string cookieFile;
    bool countRefreshes = false;
    bool probe = false;
};

// Reads the options into `request`; the usage text's exit code when one is wrong, else 0.
int ReadOptions(int argc, char** argv, FetchRequest& request) {
    kuren::CAppSettings& settings = request.settings;
    // Each long option maps to a letter that the short-option string does not define, so one
    // switch handles both kinds. 'k' (--cookies) and 'K' (--no-keep-alive) differ only by case.
    static const option longOptions[] = {{"count-refreshes", no_argument, nullptr, 'R'},
                                         {"ca-file", required_argument, nullptr, 'C'},
                                         {"no-keep-alive", no_argument, nullptr, 'K'},
                                         {"no-cd-name", no_argument, nullptr, 'N'},
                                         {"cookies", required_argument, nullptr, 'k'},
                                         {"probe", no_argument, nullptr, 'P'},
                                         {nullptr, 0, nullptr, 0}};
    int opt;
    // A colon after a letter means the option takes an argument, so only -L stands alone. Once the
    // loop ends, optind indexes the first remaining operand, which main reads as the first URL.
    while ((opt = getopt_long(argc, argv, "d:c:t:w:x:n:u:r:L", longOptions, nullptr)) != -1) {
        // Declared inside the loop, so a number read for an earlier option never carries into the
        // next one.
        std::optional<int> number;
        switch (opt) {
            case 'd':
                settings.storageFolder = optarg;
                break;
            case 'c':
                if (!(number =
                          ReadNumber(optarg, kuren::kMinConnections, kuren::kMaxConnections))) {
                    return Usage("-c takes a number from 1 to 5");
                }
                settings.connectionCount = *number;
                break;
            case 't':
                if (!(number = ReadNumber(optarg, 1, 300))) {
                    return Usage("-t takes a number of seconds from 1 to 300");
                }
                settings.timeoutSeconds = *number;
                break;
            case 'w':
                if (!(number = ReadNumber(optarg, 0, kuren::kMaxWaitSeconds))) {
                    return Usage("-w takes a number of seconds from 0 to 60");
                }
                settings.waitSeconds = *number;
                break;
            case 'x': {
                // An IPv6 proxy is written "[addr]:port".
                const kuren::HostPort proxy = kuren::SplitHostPort(optarg);
                // The port must be present, well formed and within 1-65535. For example,
                // "proxy:8080" gives host "proxy" and port 8080, while "proxy" alone or "proxy:0"
                // is refused. The port is copied into a std::string because ReadNumber needs a
                // terminated C string.
                if (proxy.host.empty() || !proxy.hasPort || !proxy.wellFormed ||
                    !(number = ReadNumber(std::string(proxy.port).c_str(), 1, 65535))) {
                    return Usage("-x takes PROXY:PORT");
                }
                settings.proxyName = std::string(proxy.host);
                settings.proxyPort = *number;
                settings.envFlags |= kuren::EnvUseProxy;
                break;
            }
            case 'n':
                settings.noProxyDomain = optarg;
                break;
            case 'u':
                if (!(number = ReadNumber(optarg, 0, 2))) {
                    return Usage("-u takes 0, 1 or 2");
                }
                settings.userAgentId = *number;
                break;
            case 'r':
                request.referer = optarg;
                break;
            case 'L':
                settings.envFlags |= kuren::EnvNoLocation;
                break;
            case 'R':
                request.countRefreshes = true;
                break;
            case 'C':
                settings.caFile = optarg;
                break;
            case 'K':
                settings.keepAlive = false;
                break;
            case 'N':
                settings.cdName = false;
                break;
            case 'k':
                request.cookieFile = optarg;
                break;
            case 'P':
                request.probe = true;
                break;
            // getopt_long returns '?' both for an unknown option and for an option missing its
            // argument, such as a bare -d. Both cases end here with exit code 2.
            default:
                return Usage("unknown option");
        }
    }
    // Zero tells main that every option was read and it should go on.
    return 0;
}

// Finds the range of the URL's pattern: "FIRST-LAST" on standard output, the number of
// requests on standard error; 1 with the reason when there is none.
int Probe(const FetchRequest& request, const char* url) {
    const std::optional<kuren::UrlRangePattern> found = kuren::FindRangePattern(url);
    if (!found) {
        // A URL without a pattern is a command-line error (exit 2), unlike a probe that runs and
        // finds nothing (exit 1).
        return Usage("the URL holds no [FROM-TO] range");
    }
    kuren::RangeProbeOptions options;
    options.waitMilliseconds = kuren::ProbeWaitMilliseconds(request.settings);
    options.referer = request.referer;
    kuren::CRangeProbe probe(request.settings, options);
    const kuren::RangeProbeResult result = probe.Run(kuren::RangeProbePattern{
        found->prefix, found->digits, found->suffix, std::min(found->from, found->to)});
    // The request count is printed before the switch, so it appears whatever the outcome.
    std::fprintf(stderr, "requests: %d\n", result.requests);
    switch (result.end) {
        case kuren::RangeProbeEnd::Found:
            std::printf("%lld-%lld\n", static_cast<long long>(result.first),
                        static_cast<long long>(result.last));
            return 0;
        case kuren::RangeProbeEnd::StartMissing:
            std::fprintf(stderr, "kuren_fetch: the first number %d does not exist\n",
                         std::min(found->from, found->to));
            break;
        case kuren::RangeProbeEnd::AllAlike:
            std::fprintf(stderr,
                         "kuren_fetch: the server answers every number alike, even one that "
                         "cannot exist (soft 404)\n");
            break;
        case kuren::RangeProbeEnd::Stopped:
            std::fprintf(stderr, "kuren_fetch: stopped at %s: %s\n",
                         kuren::RangeProbePattern{found->prefix, found->digits, found->suffix, 0}
                             .UrlOf(result.stoppedAt)
                             .c_str(),
                         kuren::StatusText(result.stop).c_str());
            break;
        case kuren::RangeProbeEnd::Cancelled:
            std::fprintf(stderr, "kuren_fetch: cancelled\n");
            break;
    }
    // Every outcome except Found reaches this line and exits 1.
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    FetchRequest request;
    // A nonzero result is the usage exit code and becomes the process's exit code unchanged.
    if (int failed = ReadOptions(argc, argv, request)) {
        return failed;
    }
    if (request.probe) {
        // The probe branch comes before the -d check, so --probe needs no folder. It does need
        // exactly one URL.
        if (optind + 1 != argc) {
            return Usage("--probe takes one URL");
        }
        return Probe(request, argv[optind]);
    }
    kuren::CAppSettings& settings = request.settings;
    const std::optional<std::string>& referer = request.referer;
    if (settings.storageFolder.empty()) {
        return Usage("-d FOLDER is required");
    }
    if (optind >= argc) {
        return Usage("no URL given");
    }
    std::error_code error;
    // The error_code overload returns false for a missing or unreadable path instead of throwing.
    if (!std::filesystem::is_directory(settings.storageFolder, error)) {
        return Usage("not a folder: " + settings.storageFolder);
    }
    // The absolute path is what both the URL list and the pass's working folder see from here on.
    settings.storageFolder = std::filesystem::absolute(settings.storageFolder, error).string();

    kuren::CExtractOptions extractOptions;
    kuren::CUrlList list(settings, extractOptions);
    for (int i = optind; i < argc; ++i) {
        // A negative result means the list refused the URL. The placeholder row below holds only
        // its text, so the output still has one line per argument, in the order given.
        if (list.AddUrl(argv[i], referer) < 0) {
            // Kept as a row of its own so that it is reported in its place.
            kuren::CUrlRow row;
            row.Field(kuren::UrlColumn::Url) = argv[i];
            // Inserting at RowCount() appends the row after all rows added so far.
            list.InsertRows(list.RowCount(), {row});
        }
    }

    kuren::CPassDriver::Options options;
    options.workingFolder = settings.storageFolder;
    // The same error_code is reused. The temporary folder comes from the system, not from -d.
    options.tempFolder = std::filesystem::temp_directory_path(error).string();
    // The run's cookies: the file's as it starts, then what the answers set.
    options.cookies = std::make_shared<kuren::CCookieJar>();
    if (!request.cookieFile.empty()) {
        // The jar is loaded before the driver is built, so the file's cookies are there from the
        // first request. TakeNotice gives any message about the load, which is printed only when
        // it is not empty.
        options.cookies->LoadFile(request.cookieFile);
        const std::string notice = options.cookies->TakeNotice();
        if (!notice.empty()) {
            std::fprintf(stderr, "kuren_fetch: %s\n", notice.c_str());
        }
    }
    kuren::CPassDriver pass(list, settings, options);
    kuren::CPassDriver::StartOutcome start = pass.StartRun();
    // When the pass cannot start, its message goes to standard error and nothing is printed for
    // the rows.
    if (!start.started) {
        std::fprintf(stderr, "kuren_fetch: %s\n", start.message.c_str());
        return 1;
    }
    pass.RunToEnd();
    // Rows are read only after RunToEnd returns. Each row prints its status, a TAB and its file,
    // including the placeholder rows added for refused URLs.
    for (int row = 0; row < list.RowCount(); ++row) {
        std::printf("%s\t%s\n", list.Text(row, kuren::UrlColumn::Status).c_str(),
                    list.Text(row, kuren::UrlColumn::File).c_str());
    }
    if (request.countRefreshes) {
        // The count goes to standard error, so standard output keeps only the row lines.
        std::fprintf(stderr, "panel refreshes: %d\n", pass.RefreshCount());
    }
    return 0;
}
