#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/command_dialogs.h"

namespace kuren::test {

// Answers the dialogs of the window's commands from what a test set, and records each call
// by name ("environment", "proxy", "file-move", "condition", "referer", "create", "load",
// "save", "about", "open"). Unset answers are a cancel.
class FakeCommandDialogs : public ICommandDialogs {
  public:
    std::optional<CAppSettings> EditEnvironment(const CAppSettings& settings,
                                                const SettingsSaver& save) override {
        return Edit("environment", settings, save);
    }
    std::optional<CAppSettings> EditProxy(const CAppSettings& settings,
                                          const SettingsSaver& save) override {
        return Edit("proxy", settings, save);
    }
    std::optional<CAppSettings> EditFileMove(const CAppSettings& settings,
                                             const SettingsSaver& save) override {
        return Edit("file-move", settings, save);
    }
    std::optional<ConditionEditValues> EditCondition() override {
        calls.push_back("condition");
        return condition;
    }
    std::optional<std::string> EditReferer(const std::string& clipboardText) override {
        calls.push_back("referer");
        clipboardSeen = clipboardText;
        return referer;
    }
    std::optional<UrlCreation> CreateUrls(const UrlGeneratorMemory& remembered,
                                          const std::string& clipboardText,
                                          IRangeProber& prober) override {
        calls.push_back("create");
        clipboardSeen = clipboardText;
        proberSeen = &prober;
        if (createdUrls.empty()) {
            return std::nullopt;
        }
        UrlCreation created{createdUrls, remembered};
        if (editGenerator) {
            editGenerator(created.remembered);
        }
        return created;
    }
    std::vector<std::string> ChooseListFilesToLoad() override {
        calls.push_back("load");
        return filesToLoad;
    }
    std::string ChooseListFileToSave() override {
        calls.push_back("save");
        return fileToSave;
    }
    void ShowAbout() override { calls.push_back("about"); }
    void OpenInDesktop(const std::string& path, std::function<void()> onFailure) override {
        calls.push_back("open");
        opened.push_back(path);
        if (openFails) {
            onFailure();
        }
    }

    std::vector<std::string> calls;
    bool openFails = false;                           // the desktop has no program to open anything
    std::function<void(CAppSettings&)> editSettings;  // the user's changes; unset: cancel
    std::function<void(UrlGeneratorMemory&)> editGenerator;  // numbers typed into URL creation
    std::optional<ConditionEditValues> condition;
    std::optional<std::string> referer;
    std::vector<std::string> createdUrls;  // empty: cancel
    std::vector<std::string> filesToLoad;
    std::string fileToSave;
    std::string clipboardSeen;
    IRangeProber* proberSeen = nullptr;  // what URL creation was given for "範囲を調べる"
    std::vector<std::string> opened;
    std::vector<FileWriteResult> saveResults;  // of the settings dialogs' "保存"

  private:
    // A save that fails keeps the dialog open; the user then cancels.
    std::optional<CAppSettings> Edit(const char* name, const CAppSettings& settings,
                                     const SettingsSaver& save) {
        calls.push_back(name);
        if (!editSettings) {
            return std::nullopt;
        }
        CAppSettings changed = settings;
        editSettings(changed);
        FileWriteResult saved = save(changed);
        saveResults.push_back(saved);
        if (!saved) {
            return std::nullopt;
        }
        return changed;
    }
};

}  // namespace kuren::test
