#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/file_notices.h"
#include "dialogs/small_dialog_checks.h"
#include "settings/app_settings.h"
#include "settings/session_state.h"

class QWidget;

namespace kuren {

class IRangeProber;

// What the URL creation dialog hands back: the URLs to append, ascending, and the digit count
// and range to remember.
struct UrlCreation {
    std::vector<std::string> urls;
    UrlGeneratorMemory remembered;
};

// The dialogs and desktop services the window's commands use, behind one seam so that tests
// answer them without windows. Each dialog gets a copy and gives back the changed copy, or
// nothing when the user cancelled.
class ICommandDialogs {
  public:
    virtual ~ICommandDialogs() = default;
    // The settings dialogs save through `save` on "保存" and give back what was saved.
    virtual std::optional<CAppSettings> EditEnvironment(const CAppSettings& settings,
                                                        const SettingsSaver& save) = 0;
    virtual std::optional<CAppSettings> EditProxy(const CAppSettings& settings,
                                                  const SettingsSaver& save) = 0;
    virtual std::optional<CAppSettings> EditFileMove(const CAppSettings& settings,
                                                     const SettingsSaver& save) = 0;
    virtual std::optional<ConditionEditValues> EditCondition() = 0;
    virtual std::optional<std::string> EditReferer(const std::string& clipboardText) = 0;
    // "範囲を調べる" of the dialog goes through `prober`.
    virtual std::optional<UrlCreation> CreateUrls(const UrlGeneratorMemory& remembered,
                                                  const std::string& clipboardText,
                                                  IRangeProber& prober) = 0;
    // File dialogs; empty when cancelled.
    virtual std::vector<std::string> ChooseListFilesToLoad() = 0;
    virtual std::string ChooseListFileToSave() = 0;
    virtual void ShowAbout() = 0;
    // Opens a folder or a file in the desktop's program for it. `onFailure` is called later, on
    // the window's thread, when no program could open it.
    virtual void OpenInDesktop(const std::string& path, std::function<void()> onFailure) = 0;
};

// The program's own dialogs, modal over `parent`.
std::unique_ptr<ICommandDialogs> MakeCommandDialogs(QWidget* parent);

}  // namespace kuren
