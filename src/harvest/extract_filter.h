#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/extract_options.h"

namespace kuren {

// Rebuilds options.combinedExtensions from the checked groups; returns whether the options are
// usable (any extension allowed, or at least one "." in the combined list).
bool RebuildCombinedExtensions(CExtractOptions& options);

// The values of the extraction options dialog's controls.
struct ExtractDialogValues {
    int fileKindIndex = 0;  // "抽出ﾌｧｲﾙ:" list: 0 links, 1 images, 2 both, 3 embeds; -1 none
    int followIndex = 0;  // "ﾘﾝｸ先:" list: 0 do not analyse, 1 linked pages only
    bool imageGroup = false;
    bool htmlGroup = false;
    bool avGroup = false;
    bool archiveGroup = false;
    bool otherGroup = false;
    bool anyExtension = false;
    bool digitInName = false;
    std::string imageExtensions;
    std::string htmlExtensions;
    std::string avExtensions;
    std::string archiveExtensions;
    std::string otherExtensions;
};

// Which group controls are enabled: all off while "限定しない" is checked; otherwise the checks
// are on and each edit follows its own check (image, HTML, audio/video, archive, other).
struct ExtractGroupEnabling {
    bool checks = true;
    bool edits[5] = {};
};

ExtractDialogValues ExtractDialogValuesFrom(const CExtractOptions& options);
ExtractGroupEnabling GroupEnablingOf(const ExtractDialogValues& values);

// Builds the TYPE word and the group texts from the dialog values into `options` and rebuilds
// its combined list. Returns the message to show, empty on success.
std::string CollectExtractOptions(const ExtractDialogValues& values, CExtractOptions& options);

// "実行(&E)": collects the options, checks the URL text and updates the history. Returns the
// message to show, empty on success (the caller then stores and saves the options).
std::string ExecuteExtractOptions(const ExtractDialogValues& values, std::string_view urlText,
                                  CExtractOptions& options, std::vector<std::string>& history);

// Copies what is kept of the dialog's options into the application's record.
void CopyExtractOptions(const CExtractOptions& from, CExtractOptions& to);

// Most recent first, no repeats, at most five entries.
void UpdateExtractHistory(std::vector<std::string>& history, std::string_view urlText);

// How the dialog opens for a URL given by a drop or a retry.
struct GivenUrlOpening {
    std::string urlText;  // the normalised URL, empty when it does not split
    bool runAtOnce = false;
};

// `dropDialogMode` is DANDDDLG: 0 never show, 1 show when the host changes, 2 always show.
GivenUrlOpening OpenWithGivenUrl(std::string_view givenUrl, int dropDialogMode,
                                 const std::vector<std::string>& history);

// The text the URL box shows when the dialog waits for the user.
std::string ShownUrlText(const std::string& urlText, const std::vector<std::string>& history);

// Whether an extracted URL may be added under the digit-in-name option.
bool PassesDigitFilter(const CExtractOptions& options, std::string_view url);

}  // namespace kuren
