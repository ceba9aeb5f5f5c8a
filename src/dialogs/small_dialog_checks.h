#pragma once

#include <string>
#include <string_view>
#include "platform/translatable.h"

namespace kuren {

inline constexpr const char* kNoConditionText =
    KUREN_TRANSLATE_NOOP("kuren", "文字列を指定してください。");
inline constexpr const char* kBadReferer =
    KUREN_TRANSLATE_NOOP("kuren", "設定するURLに誤りがあります。");

// The values of the condition edit dialog.
struct ConditionEditValues {
    enum Condition { Contains = 0, Lacks = 1 };
    enum Action { Delete = 0, Select = 1 };
    std::string text;
    int condition = Contains;
    int action = Delete;
};

// The message for values the condition edit refuses; empty when they are good.
std::string CheckCondition(const ConditionEditValues& values);

// What the Referer edit starts with: the clipboard's first line as a normalised URL, or
// nothing when it is no URL.
std::string RefererFromClipboard(std::string_view clipboardText);

// The message for a Referer text the dialog refuses; empty when it is good (an empty text
// clears the Referer).
std::string CheckReferer(std::string_view text);

}  // namespace kuren
