// Feeds arbitrary clipboard texts to the numbered URL generator's pre-fill, then validates and
// generates from what it found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/url_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kuren::UrlGeneratorPrefill prefill = kuren::PrefillFromClipboard(text);
    if (!prefill.filled) {
        return 0;
    }
    kuren::UrlGeneratorValues values;
    values.prefix = prefill.prefix;
    values.suffix = prefill.suffix;
    values.fromText = std::to_string(prefill.from);
    values.toText = std::to_string(prefill.to);
    values.digits = prefill.rangeFound ? prefill.digits : 2;
    kuren::UrlGeneratorRange range;
    if (kuren::ValidateGenerator(values, range).empty()) {
        std::vector<std::string> urls =
            kuren::GenerateUrls(values.prefix, range.from, range.to, values.digits, values.suffix);
        if (urls.size() > 1001) {
            __builtin_trap();
        }
    }
    // The number edits may hold anything the user pasted.
    size_t cut = text.find('|');
    if (cut != std::string_view::npos) {
        values.fromText = std::string(text.substr(0, cut));
        values.toText = std::string(text.substr(cut + 1));
        kuren::ValidateGenerator(values, range);
    }
    return 0;
}
