#include "harvest/url_generator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/translatable.h"
#include "urllist/url_list.h"
#include "urllist/url_parts.h"

namespace kuren {

namespace {

constexpr long long kMaxRangeWidth = 1000;
constexpr int kMaxDigits = 6;

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A run of decimal digits as an int; false when it does not fit.
bool ParseNumber(std::string_view text, int& number) {
    if (!AllDigits(text)) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

UrlGeneratorPrefill PrefillFromClipboard(std::string_view clipboardText) {
    UrlGeneratorPrefill prefill;
    if (clipboardText.empty()) {
        return prefill;
    }
    CUrlParts parts = CUrlList::ClipboardUrl(clipboardText);
    if (!parts.ok()) {
        return prefill;
    }
    prefill.filled = true;
    const std::string& url = parts.url;

    size_t open = url.find('[');
    size_t dash = open == std::string::npos ? open : url.find('-', open + 1);
    size_t close = dash == std::string::npos ? dash : url.find(']', dash + 1);
    if (close != std::string::npos) {
        std::string_view view(url);
        std::string_view low = view.substr(open + 1, dash - open - 1);
        std::string_view high = view.substr(dash + 1, close - dash - 1);
        int from = 0;
        int to = 0;
        // Numbers too large for the edits are not taken as a range.
        if (ParseNumber(low, from) && ParseNumber(high, to)) {
            prefill.rangeFound = true;
            prefill.prefix = url.substr(0, open);
            prefill.suffix = url.substr(close + 1);
            prefill.from = from;
            prefill.to = to;
            prefill.digits = static_cast<int>(std::min<size_t>(low.size(), kMaxDigits));
            return prefill;
        }
    }
    if (url.find('?') != std::string::npos) {
        prefill.prefix = url;
        return prefill;
    }
    size_t nameStart = url.rfind('/') + 1;
    size_t dot = url.find('.', nameStart);
    if (dot == std::string::npos) {
        prefill.prefix = url;
        return prefill;
    }
    prefill.prefix = url.substr(0, dot);
    prefill.suffix = url.substr(dot);
    return prefill;
}

std::string ValidateGenerator(const UrlGeneratorValues& values, UrlGeneratorRange& range) {
    int from = 0;
    int to = 0;
    if (!ParseNumber(values.fromText, from) || !ParseNumber(values.toText, to)) {
        return KUREN_TRANSLATE_NOOP("kuren", "整数を入力してください。");
    }
    if (values.prefix.empty()) {
        return KUREN_TRANSLATE_NOOP("kuren", "URL前半がありません。");
    }
    long long width = static_cast<long long>(from) - to;
    if (width > kMaxRangeWidth || -width > kMaxRangeWidth) {
        return KUREN_TRANSLATE_NOOP("kuren", "数値の範囲が1000を超えています。");
    }
    // The list takes only http and https URLs; a prefix it would refuse would add nothing.
    const std::vector<std::string> first =
        GenerateUrls(values.prefix, from, from, values.digits, values.suffix);
    if (first.empty() || !CUrlList::ShortDisplay(first.front()).valid) {
        return KUREN_TRANSLATE_NOOP(
            "kuren", "URL前半がURLになっていません。http:// か https:// で始めてください。");
    }
    range.from = from;
    range.to = to;
    return {};
}

std::vector<std::string> GenerateUrls(std::string_view prefix, int from, int to, int digits,
                                      std::string_view suffix) {
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    digits = std::clamp(digits, 1, kMaxDigits);
    std::vector<std::string> urls;
    // Validation keeps ranges to 1001 numbers; anything wider never reaches the list.
    if (static_cast<long long>(high) - low > kMaxRangeWidth) {
        return urls;
    }
    urls.reserve(static_cast<size_t>(static_cast<long long>(high) - low + 1));
    for (long long n = low; n <= high; ++n) {
        char number[32];
        int length = std::snprintf(number, sizeof number, "%0*lld", digits, n);
        std::string url;
        url.reserve(prefix.size() + static_cast<size_t>(length) + suffix.size());
        url.append(prefix).append(number, static_cast<size_t>(length)).append(suffix);
        urls.push_back(std::move(url));
    }
    return urls;
}

}  // namespace kuren
