/*
 * Translates between the extraction dialog's values and CExtractOptions, checks them, and keeps
 * the list of recently used URLs. ExtractDialogValuesFrom fills the dialog from the options, and
 * GroupEnablingOf decides which of its controls are enabled. ExecuteExtractOptions writes the
 * values back through CollectExtractOptions, which rebuilds combinedExtensions, then checks the
 * URL and records it in the history. The checking functions return an empty string on success, and
 * otherwise a message text marked for translation.
 */
#include "harvest/extract_filter.h"

#include <algorithm>

#include "platform/translatable.h"
#include "urllist/url_parts.h"

namespace kuren {

namespace {

// The most URLs the history keeps, newest first.
constexpr size_t kHistoryLimit = 5;

}  // namespace

// Joins the lists of the checked groups, each followed by ";", in the order image, HTML, AV,
// archive, other. It returns true only when any extension is allowed or the joined text holds a
// "."; with only image checked and ".jpg;.png", the result is ".jpg;.png;" and true.
bool RebuildCombinedExtensions(CExtractOptions& options) {
    options.combinedExtensions.clear();
    const std::pair<TypeFlag, const std::string*> groups[] = {
        {TypeImageGroup, &options.imageExtensions}, {TypeHtmlGroup, &options.htmlExtensions},
        {TypeAvGroup, &options.avExtensions},       {TypeArcGroup, &options.archiveExtensions},
        {TypeOtherGroup, &options.otherExtensions},
    };
    for (const auto& [flag, text] : groups) {
        if (options.Has(flag)) {
            options.combinedExtensions += *text;
            options.combinedExtensions += ';';
        }
    }
    return options.Has(TypeAnyExtension) ||
           options.combinedExtensions.find('.') != std::string::npos;
}

ExtractDialogValues ExtractDialogValuesFrom(const CExtractOptions& options) {
    ExtractDialogValues values;
    values.imageGroup = options.Has(TypeImageGroup);
    values.htmlGroup = options.Has(TypeHtmlGroup);
    values.avGroup = options.Has(TypeAvGroup);
    values.archiveGroup = options.Has(TypeArcGroup);
    values.otherGroup = options.Has(TypeOtherGroup);
    values.anyExtension = options.Has(TypeAnyExtension);
    values.digitInName = options.Has(TypeDigitInName);
    values.imageExtensions = options.imageExtensions;
    values.htmlExtensions = options.htmlExtensions;
    values.avExtensions = options.avExtensions;
    values.archiveExtensions = options.archiveExtensions;
    values.otherExtensions = options.otherExtensions;
    // Only the three kind flags choose the index; this is the inverse of kFileKinds in
    // CollectExtractOptions.
    switch (options.typeFlags & (TypeEmbeds | TypeLinks | TypeImages)) {
        case TypeEmbeds:
            values.fileKindIndex = 3;
            break;
        case TypeLinks | TypeImages:
            values.fileKindIndex = 2;
            break;
        case TypeImages:
            values.fileKindIndex = 1;
            break;
        default:  // links, and mixtures the dialog never stores
            values.fileKindIndex = 0;
            break;
    }
    values.followIndex = options.Has(TypeFollowLinks) ? 1 : 0;
    return values;
}

ExtractGroupEnabling GroupEnablingOf(const ExtractDialogValues& values) {
    ExtractGroupEnabling enabling;
    // With any extension allowed, the group checks and all five edits are disabled. Otherwise an
    // edit is enabled only while its group is checked.
    enabling.checks = !values.anyExtension;
    const bool checked[5] = {values.imageGroup, values.htmlGroup, values.avGroup,
                             values.archiveGroup, values.otherGroup};
    for (int i = 0; i < 5; ++i) {
        enabling.edits[i] = !values.anyExtension && checked[i];
    }
    return enabling;
}

std::string CollectExtractOptions(const ExtractDialogValues& values, CExtractOptions& options) {
    // Indexed by fileKindIndex: 0 links, 1 images, 2 both, 3 embeds.
    static constexpr uint32_t kFileKinds[] = {TypeLinks, TypeImages, TypeLinks | TypeImages,
                                              TypeEmbeds};
    // An out-of-range index returns the internal-error message before options is touched.
    if (values.fileKindIndex < 0 || values.fileKindIndex > 3) {
        return KUREN_TRANSLATE_NOOP("kuren", "内部エラーです。");
    }
    uint32_t type = kFileKinds[values.fileKindIndex];
    if (values.followIndex == 1) {
        type |= TypeFollowLinks;
    }
    // The options are written before the extension check below, so a refusal still leaves the
    // dialog's values in them.
    options.imageExtensions = values.imageExtensions;
    options.htmlExtensions = values.htmlExtensions;
    options.avExtensions = values.avExtensions;
    options.archiveExtensions = values.archiveExtensions;
    options.otherExtensions = values.otherExtensions;
    const std::pair<bool, TypeFlag> checks[] = {
        {values.digitInName, TypeDigitInName}, {values.anyExtension, TypeAnyExtension},
        {values.otherGroup, TypeOtherGroup},   {values.archiveGroup, TypeArcGroup},
        {values.avGroup, TypeAvGroup},         {values.imageGroup, TypeImageGroup},
        {values.htmlGroup, TypeHtmlGroup},
    };
    for (const auto& [checked, flag] : checks) {
        if (checked) {
            type |= flag;
        }
    }
    // typeFlags is replaced as a whole, so any flag not set above is cleared.
    options.typeFlags = type;
    if (!RebuildCombinedExtensions(options)) {
        return KUREN_TRANSLATE_NOOP("kuren", "拡張子が指定されていません。");
    }
    return {};
}

std::string ExecuteExtractOptions(const ExtractDialogValues& values, std::string_view urlText,
                                  CExtractOptions& options, std::vector<std::string>& history) {
    // Options are collected before the URL is checked, so a bad URL still leaves the new options
    // in place. The history changes only when both checks succeed.
    std::string message = CollectExtractOptions(values, options);
    if (!message.empty()) {
        return message;
    }
    if (!CUrlParts::Split(urlText).ok()) {
        return KUREN_TRANSLATE_NOOP("kuren", "URLに誤りがあります。");
    }
    UpdateExtractHistory(history, urlText);
    return {};
}

// combinedExtensions is not copied.
void CopyExtractOptions(const CExtractOptions& from, CExtractOptions& to) {
    to.typeFlags = from.typeFlags;
    to.imageExtensions = from.imageExtensions;
    to.htmlExtensions = from.htmlExtensions;
    to.avExtensions = from.avExtensions;
    to.archiveExtensions = from.archiveExtensions;
    to.otherExtensions = from.otherExtensions;
}

void UpdateExtractHistory(std::vector<std::string>& history, std::string_view urlText) {
    // Re-entering a URL already in the list moves it to the front rather than adding a duplicate.
    std::erase(history, urlText);
    history.insert(history.begin(), std::string(urlText));
    // A loop, not one drop: the list may start longer, filled from the command line.
    while (history.size() > kHistoryLimit) {
        history.pop_back();
    }
}

GivenUrlOpening OpenWithGivenUrl(std::string_view givenUrl, int dropDialogMode,
                                 const std::vector<std::string>& history) {
    GivenUrlOpening opening;
    CUrlParts given = CUrlParts::Split(givenUrl);
    if (!given.ok()) {
        return opening;  // nothing to run: the dialog waits
    }
    // The URL as CUrlParts::Split gives it back, rather than the raw text.
    opening.urlText = given.url;
    bool show = true;
    // Mode 0 runs at once. Mode 1 shows the dialog when the history is empty, when its newest
    // entry does not parse, or when that entry's host differs from the given one. Any other mode
    // always shows it.
    if (dropDialogMode == 0) {
        show = false;
    } else if (dropDialogMode == 1 && !history.empty()) {
        CUrlParts last = CUrlParts::Split(history.front());
        show = !last.ok() || last.host != given.host;
    }
    opening.runAtOnce = !show;
    return opening;
}

std::string ShownUrlText(const std::string& urlText, const std::vector<std::string>& history) {
    // A non-empty field, or an empty history, is returned unchanged; an empty field falls back to
    // the newest history entry.
    if (!urlText.empty() || history.empty()) {
        return urlText;
    }
    return history.front();
}

bool PassesDigitFilter(const CExtractOptions& options, std::string_view url) {
    // With the digit filter off, every URL passes; with it on, only the URLs HasDigitInName
    // accepts pass.
    return !options.Has(TypeDigitInName) || HasDigitInName(url);
}

}  // namespace kuren
