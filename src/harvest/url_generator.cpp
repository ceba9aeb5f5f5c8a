/*
 * Turns a numbered URL pattern into a list of URLs for the URL creation dialog. FindRangePattern
 * picks a "[low-high]" range out of a URL. PrefillFromClipboard fills the dialog from the
 * clipboard with that range, or else with a split at the first dot of the last name.
 * ValidateGenerator checks the typed values, and GenerateUrls writes one URL per number.
 * ValidateGenerator calls GenerateUrls for a single number to test the prefix, so both share the
 * same width limit and zero padding.
 */
#include "harvest/url_generator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/translatable.h"
#include "urllist/url_list.h"
#include "urllist/url_parts.h"

namespace kuren {

namespace {

// Upper bound for the zero padding; both the pattern's digit count and GenerateUrls clamp to it.
constexpr int kMaxDigits = 6;

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A run of decimal digits as an int; false when it does not fit.
bool ParseNumber(std::string_view text, int& number) {
    // Rejecting signs, spaces and empty text first leaves from_chars only plain digit runs; it
    // then fails with result_out_of_range for a run past the int range, such as "9999999999".
    if (!AllDigits(text)) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<UrlRangePattern> FindRangePattern(std::string_view url) {
    // The host ends at the first "/", "?" or "#" after the scheme's "//".
    const size_t scheme = url.find("//");
    // Without "//" the search starts at the first character, so the first "/", "?" or "#" ends the
    // host; a URL with a host and nothing after it has no place for a pattern.
    const size_t hostEnd =
        scheme == std::string_view::npos ? 0 : url.find_first_of("/?#", scheme + 2);
    if (hostEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t open = url.find('[', hostEnd);
    // npos carries through: a missing "[" skips the "-" search and a missing "-" skips the "]"
    // search, so the one check of close covers all three.
    const size_t dash = open == std::string_view::npos ? open : url.find('-', open + 1);
    const size_t close = dash == std::string_view::npos ? dash : url.find(']', dash + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view low = url.substr(open + 1, dash - open - 1);
    const std::string_view high = url.substr(dash + 1, close - dash - 1);
    UrlRangePattern pattern;
    // Numbers too large for the edits are not taken as a range.
    if (!ParseNumber(low, pattern.from) || !ParseNumber(high, pattern.to)) {
        return std::nullopt;
    }
    pattern.prefix = std::string(url.substr(0, open));
    pattern.suffix = std::string(url.substr(close + 1));
    // The width comes from the low side as written, capped: "[0000001-9]" gives 6, not 7.
    pattern.digits = static_cast<int>(std::min<size_t>(low.size(), kMaxDigits));
    return pattern;
}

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

    if (std::optional<UrlRangePattern> pattern = FindRangePattern(url)) {
        prefill.rangeFound = true;
        prefill.prefix = std::move(pattern->prefix);
        prefill.suffix = std::move(pattern->suffix);
        prefill.from = pattern->from;
        prefill.to = pattern->to;
        prefill.digits = pattern->digits;
        return prefill;
    }
    // With a query the whole URL becomes the prefix, since a dot inside the query is no file
    // extension.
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
    // Computed in long long, and both signs are tested because from may be above to: 0 to 1000
    // passes, 0 to 1001 fails.
    long long width = static_cast<long long>(from) - to;
    if (width > kMaxGeneratorRangeWidth || -width > kMaxGeneratorRangeWidth) {
        return KUREN_TRANSLATE_NOOP("kuren", "数値の範囲が1000を超えています。");
    }
    // The list takes only http and https URLs; a prefix it would refuse would add nothing.
    const std::vector<std::string> first =
        GenerateUrls(values.prefix, from, from, values.digits, values.suffix);
    // Builds the URL for `from` alone and asks the list whether it would show it as valid, so a
    // bad prefix is refused before any URLs are made.
    if (first.empty() || !CUrlList::ShortDisplay(first.front()).valid) {
        return KUREN_TRANSLATE_NOOP(
            "kuren", "URL前半がURLになっていません。http:// か https:// で始めてください。");
    }
    // `range` is written only on success; when a message is returned it keeps what it held.
    range.from = from;
    range.to = to;
    return {};
}

std::vector<std::string> GenerateUrls(std::string_view prefix, int from, int to, int digits,
                                      std::string_view suffix) {
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    // Digits outside 1 to 6 are clamped, so 0 pads to one digit and 9 to six.
    digits = std::clamp(digits, 1, kMaxDigits);
    std::vector<std::string> urls;
    // Validation keeps ranges to 1001 numbers; anything wider never reaches the list.
    if (static_cast<long long>(high) - low > kMaxGeneratorRangeWidth) {
        return urls;
    }
    urls.reserve(static_cast<size_t>(static_cast<long long>(high) - low + 1));
    // The counter is long long so that ++n past a high of INT_MAX cannot overflow and keep the
    // loop going.
    for (long long n = low; n <= high; ++n) {
        char number[32];
        // "%0*lld" pads to at least `digits` characters and never truncates: with 3 digits, 7
        // gives "007" and 1234 gives "1234".
        int length = std::snprintf(number, sizeof number, "%0*lld", digits, n);
        std::string url;
        url.reserve(prefix.size() + static_cast<size_t>(length) + suffix.size());
        url.append(prefix).append(number, static_cast<size_t>(length)).append(suffix);
        urls.push_back(std::move(url));
    }
    return urls;
}

}  // namespace kuren
