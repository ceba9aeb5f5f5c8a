// Reads arbitrary bytes as a hand-over file, in memory and from a folder, and checks that a text
// and URLs written by a second start read back as they were given.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/line_breaks.h"
#include "app/handover_file.h"
#include "fuzz_support.h"
#include "platform/text_encoding.h"

namespace {

using namespace kuren::fuzz;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    bool throughFolder = provider.ConsumeBool();
    std::string text = provider.ConsumeRandomLengthString(256);
    std::vector<std::string> given;
    for (size_t count = provider.ConsumeIntegralInRange<size_t>(0, 4); count > 0; --count) {
        given.push_back(provider.ConsumeRandomLengthString(128));
    }
    std::string content = provider.ConsumeRemainingBytesAsString();

    // Arbitrary content: every item is valid text.
    std::vector<std::string> texts;
    std::vector<std::string> urls;
    kuren::ParseHandoverContent(content, texts, urls);
    for (const auto* items : {&texts, &urls}) {
        for (const std::string& item : *items) {
            Check(!item.empty() && kuren::IsValidUtf8(item));
        }
    }

    // What a second start writes: UTF-8 text, URLs on one line each.
    if (!kuren::IsValidUtf8(text)) {
        text = kuren::DecodeTextLine(text);
    }
    std::vector<std::string> expectedUrls;
    for (std::string& url : given) {
        url = url.substr(0, url.find_first_of("\r\n"));
        if (!kuren::IsValidUtf8(url)) {
            url = kuren::DecodeTextLine(url);
        }
        if (!url.empty()) {
            expectedUrls.push_back(url);
        }
    }
    std::string formatted = kuren::FormatHandoverContent(text, given);
    std::vector<std::string> readTexts;
    std::vector<std::string> readUrls;
    kuren::ParseHandoverContent(formatted, readTexts, readUrls);
    // Every line break of a handed-over text arrives as CR LF.
    std::string expectedText = kuren::test::WithCrLf(text);
    // An empty text writes no TEXT line.
    if (!text.empty()) {
        Check(readTexts.size() == 1 && readTexts[0] == expectedText);
    } else {
        Check(readTexts.empty());
    }
    Check(readUrls == expectedUrls);

    if (!throughFolder || Folder().empty()) {
        return 0;
    }
    if (!WriteFile(Folder() + "/DLPR1.tmp", content)) {
        return 0;
    }
    std::vector<std::string> takenTexts;
    std::vector<std::string> takenUrls;
    Check(kuren::TakeHandoverFiles(Folder(), takenTexts, takenUrls) == 1);
    Check(takenTexts == texts && takenUrls == urls);
    return 0;
}
