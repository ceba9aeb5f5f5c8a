#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "urllist/url_list.h"

namespace kuren::test {

// An empty row store with default settings and extraction options.
class RowStoreTest : public ::testing::Test {
  protected:
    // The URL column from the first row to the last.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (int i = 0; i < list.RowCount(); ++i) {
            urls.push_back(list.Text(i, UrlColumn::Url));
        }
        return urls;
    }

    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
};

}  // namespace kuren::test
