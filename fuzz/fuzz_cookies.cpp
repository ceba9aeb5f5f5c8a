// Feeds arbitrary bytes to the cookie parsers: once as a cookies file, then line by line as
// Set-Cookie values of answers from a few hosts, and checks that every Cookie line the jar then
// makes stays one well-formed header value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/cookie_jar.h"
#include "engine/http/cookie_parse.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

constexpr int64_t kNow = 1700000000;

// What a header value may hold: no line break and no control byte but TAB.
void CheckLine(const std::string& line) {
    for (unsigned char c : line) {
        Check((c >= 0x20 || c == '\t') && c != 0x7F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    kuren::CCookieJar jar;
    jar.AddFileContent(input, "fuzz.txt");
    jar.TakeNotice();

    std::vector<std::string> setCookies;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        if (auto fields = kuren::ParseSetCookie(line, kNow)) {
            Check(!fields->name.empty());
            Check(!fields->domain || !fields->domain->empty());
            Check(!fields->path || fields->path->front() == '/');
        }
        kuren::ParseCookieDate(line);
        setCookies.emplace_back(line);
        start = end + 1;
    }
    const char* urls[] = {"http://www.example.com/a/b.jpg", "https://example.co.jp/",
                          "http://127.0.0.1:8080/x", "https://[::1]/p/q"};
    for (const char* url : urls) {
        const kuren::CookieOrigin origin = kuren::CookieOrigin::Of(kuren::CUrlParts::Split(url));
        jar.StoreAnswer(setCookies, origin, kNow);
    }
    for (const char* url : urls) {
        const kuren::CookieOrigin origin = kuren::CookieOrigin::Of(kuren::CUrlParts::Split(url));
        CheckLine(jar.CookieLine(origin, kNow));
    }
    return 0;
}
