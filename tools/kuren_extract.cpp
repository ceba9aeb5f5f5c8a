// Runs the link extractor over a saved page the way an HTML fetch run does and prints the URLs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "harvest/extract_filter.h"
#include "harvest/link_extractor.h"
#include "settings/extract_options.h"
#include "urllist/url_parts.h"

namespace {

// Prints the message and usage to stderr and returns 2, the same exit code used for a file that
// cannot be read.
int Usage(const char* message) {
    std::fprintf(stderr,
                 "kuren_extract: %s\n"
                 "usage: kuren_extract -u PAGE_URL [-T TYPE_WORD] [-e EXTENSION_LIST] [-f] FILE\n"
                 "  -T  TYPE word, decimal or 0x hex (default 17)\n"
                 "  -e  combined extension list (default: the default groups chosen by TYPE)\n"
                 "  -f  also collect the pages to analyse next; printed after a line \"--\"\n",
                 message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pageUrl;
    std::string extensions;
    bool extensionsGiven = false;
    bool follow = false;
    kuren::CExtractOptions options;
    options.typeFlags = 17;
    int option;
    while ((option = getopt(argc, argv, "u:T:e:f")) != -1) {
        switch (option) {
            case 'u':
                pageUrl = optarg;
                break;
            case 'T': {
                char* end = nullptr;
                // Base 0 takes decimal, "0x" hex or leading-zero octal, so "-T 0x11" equals the
                // default 17. The checks refuse an empty argument, trailing characters and values
                // above 32 bits.
                unsigned long type = std::strtoul(optarg, &end, 0);
                if (*optarg == '\0' || *end != '\0' || type > 0xFFFFFFFFul) {
                    return Usage("the TYPE word must be a number");
                }
                options.typeFlags = static_cast<uint32_t>(type);
                break;
            }
            case 'e':
                extensions = optarg;
                extensionsGiven = true;
                break;
            case 'f':
                follow = true;
                break;
            default:
                return Usage("unknown option");
        }
    }
    // getopt leaves optind at the first operand, and exactly one operand must remain.
    if (optind + 1 != argc) {
        return Usage("exactly one FILE is needed");
    }
    if (pageUrl.empty()) {
        return Usage("-u PAGE_URL is needed");
    }
    // The page URL's scheme, host and plainPath, which is the path without its query, are what
    // relative links are resolved against.
    kuren::CUrlParts page = kuren::CUrlParts::Split(pageUrl);
    if (!page.ok()) {
        return Usage("PAGE_URL is not an http:// URL");
    }
    // Without -e, the extension list is rebuilt from the TYPE flags. A value given with -e is used
    // as given, even when it is empty.
    if (!extensionsGiven) {
        kuren::RebuildCombinedExtensions(options);
        extensions = options.combinedExtensions;
    }

    kuren::CLinkExtractor extractor(options.typeFlags, extensions);
    if (!extractor.Scan(argv[optind])) {
        std::fprintf(stderr, "kuren_extract: cannot read %s\n", argv[optind]);
        return 2;
    }
    std::vector<std::string> output;
    std::vector<std::string> pages;
    // Pages to follow are collected only when -f passes a vector, and a null pointer leaves them
    // out.
    extractor.Resolve(page.scheme, page.host, page.plainPath, output, follow ? &pages : nullptr);
    for (const std::string& url : output) {
        std::printf("%s\n", url.c_str());
    }
    if (follow) {
        std::printf("--\n");
        for (const std::string& url : pages) {
            std::printf("%s\n", url.c_str());
        }
    }
    return 0;
}
