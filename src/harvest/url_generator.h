#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuren {

// The widest range the generator takes: from and to may differ by this much (1001 URLs).
inline constexpr int kMaxGeneratorRangeWidth = 1000;

// Values of the numbered URL generator dialog.
struct UrlGeneratorValues {
    std::string prefix;
    std::string fromText;  // number edits, as typed
    std::string toText;
    int digits = 2;  // 1 to 6
    std::string suffix;
};

// A pre-fill taken from the clipboard's URL (CUrlList::ClipboardUrl); `filled` is false when
// there is none.
struct UrlGeneratorPrefill {
    bool filled = false;
    bool rangeFound = false;  // from, to and digits were taken from a "[a-b]" pattern
    std::string prefix;
    std::string suffix;
    int from = 0;
    int to = 0;
    int digits = 0;
};

UrlGeneratorPrefill PrefillFromClipboard(std::string_view clipboardText);

// A range written into a URL as "[001-120]": two runs of digits joined by a hyphen, looked for
// after the host (so the brackets of an IPv6 literal are no pattern).
struct UrlRangePattern {
    std::string prefix;  // everything before "["
    std::string suffix;  // everything after "]"
    int from = 0;
    int to = 0;
    int digits = 0;  // digits written before "-", at most 6
};

// The first "[", the first "-" after it and the first "]" after that, when both sides are
// digits only and fit the number edits; nothing otherwise.
std::optional<UrlRangePattern> FindRangePattern(std::string_view url);

// A checked range.
struct UrlGeneratorRange {
    int from = 0;
    int to = 0;
};

// Checks the values; returns the message to show, empty when they are good (then `range` holds
// the two numbers as typed).
std::string ValidateGenerator(const UrlGeneratorValues& values, UrlGeneratorRange& range);

// The URLs for every number between from and to (either order), ascending, each number filled
// with zeros on the left to at least `digits` digits.
std::vector<std::string> GenerateUrls(std::string_view prefix, int from, int to, int digits,
                                      std::string_view suffix);

}  // namespace kuren
