#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/files/saved_test_folder.h"
#include "engine/run/pass_driver.h"
#include "engine/run/poster.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren::testing {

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
// autosaving, and an empty row store.
class RunTest : public SavedFilesTest {
  protected:
    void SetUp() override {
        SavedFilesTest::SetUp();
        settings.storageFolder = store;
        settings.timeoutSeconds = 5;
        settings.autosaveList = false;
    }

    int AddRow(const std::string& url, std::string_view referer = {}) {
        int row = list.AddUrl(url, referer);
        EXPECT_GE(row, 0) << url;
        return row;
    }

    // Driver options for the folders of the test, without pauses.
    CPassDriver::Options PassOptions() const {
        CPassDriver::Options driverOptions;
        driverOptions.workingFolder = root;
        driverOptions.tempFolder = temp;
        driverOptions.delayUnitMilliseconds = 0;
        return driverOptions;
    }
    std::string Status(int row) const { return list.Text(row, UrlColumn::Status); }
    std::string SavedPath(int row) const { return list.Text(row, UrlColumn::File); }

    test::TestServer server;
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
};

}  // namespace kuren::testing
