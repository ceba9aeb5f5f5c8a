/*
 * Holds the window-free checks of the condition edit and Referer dialogs: an empty condition text
 * is refused, and a Referer is refused unless it is empty or CUrlParts::Split accepts it.
 */
#include "dialogs/small_dialog_checks.h"

#include "urllist/url_list.h"
#include "urllist/url_parts.h"

namespace kuren {

std::string CheckCondition(const ConditionEditValues& values) {
    return values.text.empty() ? kNoConditionText : std::string();
}

std::string RefererFromClipboard(std::string_view clipboardText) {
    return CUrlList::ClipboardUrl(clipboardText).url;
}

std::string CheckReferer(std::string_view text) {
    if (text.empty() || CUrlParts::Split(text).ok()) {
        return {};
    }
    return kBadReferer;
}

}  // namespace kuren
