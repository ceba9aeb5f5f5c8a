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

// Records the commands posted to one target, from any thread.
class RecordingPoster final : public Poster {
  public:
    void Post(int commandId) override {
        std::lock_guard<std::mutex> lock(lock_);
        ids_.push_back(commandId);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(lock_);
        ids_.clear();
    }
    int Count(int commandId) const {
        std::lock_guard<std::mutex> lock(lock_);
        return static_cast<int>(std::count(ids_.begin(), ids_.end(), commandId));
    }
    std::vector<int> ids() const {
        std::lock_guard<std::mutex> lock(lock_);
        return ids_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<int> ids_;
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
    std::string Status(int row) const { return list.Text(row, ColStatus); }
    std::string SavedPath(int row) const { return list.Text(row, ColFile); }

    test::TestServer server;
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
};

}  // namespace kuren::testing
