#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "urllist/url_parts.h"

namespace kuren {

struct CAppSettings;
struct HtmlFetchContext;  // state of an HTML fetch run, shared by its successive jobs

// One URL being worked on by a worker; replaced by a new job for a redirect.
struct CDownloadJob {
    CUrlParts urlParts;
    std::string connectHost;
    int connectPort = 80;
    std::string requestTarget;
    std::string displayName;  // fileName, or "無題"
    int row = -1;             // -1 for the page of an HTML fetch run
    std::shared_ptr<HtmlFetchContext> htmlContext;
    std::string referer;  // empty when the row has none

    // Splits the URL, copies the Referer, sets the display name and chooses the route with
    // the settings current now.
    static std::unique_ptr<CDownloadJob> Build(std::string_view url, int row,
                                               std::shared_ptr<HtmlFetchContext> htmlContext,
                                               std::string_view referer,
                                               const CAppSettings& settings);
};

// The outcome of one URL, created when it starts and handed to the window thread at its end.
struct CTransferResult {
    int row = -1;
    std::shared_ptr<HtmlFetchContext> htmlContext;
    int failed = 0;
    int stopped = 0;
    std::string statusText;
    std::string savedPath;  // empty when no file remains
};

}  // namespace kuren
