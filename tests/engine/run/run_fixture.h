#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files/saved_test_folder.h"
#include "engine/run/pass_driver.h"
#include "engine/run/poster.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren::testing {

// What one row shows after a pass.
struct ExpectedRow {
    const char* path;    // the URL's path on the server; names the row in failure messages
    const char* status;  // the last '*' stands for any text
    UrlState state;
    const char* file;     // below the server's host folder, '*' as in status; "" for none
    const char* content;  // the saved bytes; nullptr: not compared
};

// Whether text is pattern, whose last '*' stands for any text.
inline bool MatchesPattern(std::string_view text, std::string_view pattern) {
    const size_t star = pattern.rfind('*');
    if (star == std::string_view::npos) {
        return text == pattern;
    }
    const std::string_view before = pattern.substr(0, star);
    const std::string_view after = pattern.substr(star + 1);
    return text.size() >= before.size() + after.size() && text.substr(0, before.size()) == before &&
           text.substr(text.size() - after.size()) == after;
}

// Records the run events posted to one target, from any thread.
class RecordingPoster final : public Poster {
  public:
    void Post(RunEvent event) override {
        std::lock_guard<std::mutex> lock(lock_);
        ids_.push_back(event);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(lock_);
        ids_.clear();
    }
    int Count(RunEvent event) const {
        std::lock_guard<std::mutex> lock(lock_);
        return static_cast<int>(std::count(ids_.begin(), ids_.end(), event));
    }
    std::vector<RunEvent> ids() const {
        std::lock_guard<std::mutex> lock(lock_);
        return ids_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<RunEvent> ids_;
};

// A run against the loopback server: the folder tree, settings that store into store/ without
// pauses between connections and URLs, and an empty row store.
class RunTest : public SavedFilesTest {
  protected:
    void SetUp() override {
        SavedFilesTest::SetUp();
        settings.storageFolder = store;
        settings.timeoutSeconds = 5;
        settings.waitSeconds = 0;
    }

    int AddRow(const std::string& url, std::string_view referer = {}) {
        int row = list.AddUrl(url, referer);
        EXPECT_GE(row, 0) << url;
        return row;
    }

    // Driver options for the folders of the test.
    CPassDriver::Options PassOptions() const {
        CPassDriver::Options driverOptions;
        driverOptions.workingFolder = root;
        driverOptions.tempFolder = temp;
        return driverOptions;
    }
    // One whole pass over the list with the test's settings and folders.
    void RunPass() {
        CPassDriver pass(list, settings, PassOptions());
        auto start = pass.StartRun();
        ASSERT_TRUE(start.started) << start.message;
        pass.RunToEnd();
        EXPECT_TRUE(pass.Ended());
    }
    std::string Status(int row) const { return list.Text(row, UrlColumn::Status); }
    std::string SavedPath(int row) const { return list.Text(row, UrlColumn::File); }

    // A row for each outcome's path on the server `on`, in order.
    void AddRows(const test::TestServer& on, const std::vector<ExpectedRow>& outcomes) {
        for (const ExpectedRow& outcome : outcomes) {
            AddRow(on.Url(outcome.path));
        }
    }

    // Row i shows outcomes[i]; hostFolder holds the server's files.
    void ExpectRows(const std::string& hostFolder, const std::vector<ExpectedRow>& outcomes) const {
        ASSERT_GE(list.RowCount(), static_cast<int>(outcomes.size()));
        for (size_t i = 0; i < outcomes.size(); ++i) {
            const ExpectedRow& outcome = outcomes[i];
            const int row = static_cast<int>(i);
            SCOPED_TRACE(outcome.path);
            EXPECT_PRED2(MatchesPattern, Status(row), outcome.status);
            EXPECT_EQ(list.GetState(row), outcome.state);
            if (*outcome.file == '\0') {
                EXPECT_EQ(SavedPath(row), "");
                EXPECT_FALSE(std::filesystem::exists(hostFolder + outcome.path));
                continue;
            }
            EXPECT_PRED2(MatchesPattern, SavedPath(row), hostFolder + "/" + outcome.file);
            if (outcome.content != nullptr) {
                EXPECT_EQ(ReadFile(SavedPath(row)), outcome.content);
            }
        }
    }

    test::TestServer server;
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
};

}  // namespace kuren::testing
