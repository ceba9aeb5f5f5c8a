/*
 * Gives each main-window test a CMainDialog built over three temporary folders (work, storage,
 * temp), the fixture's own settings, session and extract options, and scripted prompts and command
 * dialogs. The context callbacks write into fixture fields (finishCalls, sweptFolders, notices)
 * and drain handoverTexts and handoverUrls, so tests set inputs before Open and read results
 * afterwards. Open must come before AddRows, Urls or WaitIdle, because those dereference dialog.
 * TearDown closes a still-open dialog with CloseForTermination before destroying it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_command_dialogs.h"
#include "fake_prompts.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/run_control.h"
#include "support/qt/wait_until.h"
#include "support/temp_folder.h"
#include "support/test_server.h"

namespace kuren::test {

// Long enough for a run under the sanitizers on a busy machine.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    return WaitUntil(done, timeoutMs);
}

// A main window over a fresh working folder, with scripted questions and a storage folder of
// its own; runs go to the loopback server without pauses.
class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.storageFolder = storage.path();
        settings.envFlags |= EnvNoAutoShuffle;  // tests look at rows by index
        settings.waitSeconds = 0;
    }
    void TearDown() override {
        // dialog is null when a test never opened one or already reset it, so the check keeps
        // TearDown from dereferencing null.
        if (dialog) {
            dialog->CloseForTermination();
            dialog.reset();
        }
    }

    // Builds a fresh context on each call; every lambda captures this, so whatever the dialog
    // reports lands in the fixture's fields.
    MainDialogContext Context() {
        MainDialogContext context{settings, session, extractOptions};
        context.settingsPath = work.File("KUREN.INI");
        context.workingFolder = work.path();
        context.tempFolder = temp.path();
        context.prompts = &prompts;
        context.dialogs = &commandDialogs;
        // Appends the queued handovers and then clears them, so each queued text or URL is handed
        // over once; a second call adds nothing.
        context.takeHandoverFiles = [this](std::vector<std::string>& texts,
                                           std::vector<std::string>& urls) {
            texts.insert(texts.end(), handoverTexts.begin(), handoverTexts.end());
            urls.insert(urls.end(), handoverUrls.begin(), handoverUrls.end());
            handoverTexts.clear();
            handoverUrls.clear();
        };
        // Counts every call; when the session asks to exit on completion it returns no message,
        // otherwise it returns the completion text.
        context.finishRun = [this](const CSessionState& s) -> std::optional<std::string> {
            ++finishCalls;
            if (s.exitWhenDone) {
                return std::nullopt;
            }
            return std::string("ダウンロードが完了しました。");
        };
        context.removeEmptyFolders = [this](const std::string& folder) {
            sweptFolders.push_back(folder);
        };
        context.notifyRunEnded = [this](const RunTally& run) { notices.push_back(run); };
        return context;
    }

    // Assigning a new dialog destroys any earlier one without CloseForTermination, so tests that
    // reopen reset it themselves first.
    CMainDialog& Open() {
        dialog = std::make_unique<CMainDialog>(Context());
        dialog->Open();
        return *dialog;
    }

    void AddRows(const std::vector<std::string>& urls) {
        for (const std::string& url : urls) {
            dialog->List().AddUrl(url);
        }
    }
    // Reads the URL column row by row in view order, which tests compare against expected lists.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (int i = 0; i < dialog->List().RowCount(); ++i) {
            urls.push_back(dialog->List().Text(i, UrlColumn::Url));
        }
        return urls;
    }
    // Polls until the run control stops looking busy; returns false if the default 20000 ms pass
    // first.
    bool WaitIdle() {
        return WaitFor([this] { return !dialog->RunControl().BusyLook(); });
    }

    TempFolder work{"kuren-work"};
    TempFolder storage{"kuren-store"};
    TempFolder temp{"kuren-temp"};
    CAppSettings settings;
    CSessionState session;
    CExtractOptions extractOptions;
    FakePrompts prompts;
    FakeCommandDialogs commandDialogs;
    std::vector<std::string> handoverTexts;
    std::vector<std::string> handoverUrls;
    int finishCalls = 0;
    std::vector<std::string> sweptFolders;
    std::vector<RunTally> notices;  // desktop notices of ended runs
    // Declared last, so it is destroyed before the folders, settings and fakes its context refers
    // to.
    std::unique_ptr<CMainDialog> dialog;
};

}  // namespace kuren::test
