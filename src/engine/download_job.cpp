/*
 * Builds one job from a URL: splits it, keeps its row, the run's shared HTML fetch context and the
 * Referer, and takes host, port and request target from the route the settings choose.
 */
#include "engine/download_job.h"

#include "engine/route.h"
#include "engine/transfer_text.h"

namespace kuren {

std::unique_ptr<CDownloadJob> CDownloadJob::Build(std::string_view url, int row,
                                                  std::shared_ptr<HtmlFetchContext> htmlContext,
                                                  std::string_view referer,
                                                  const CAppSettings& settings) {
    auto job = std::make_unique<CDownloadJob>();
    job->urlParts = CUrlParts::Split(url);
    job->row = row;
    job->htmlContext = std::move(htmlContext);
    job->referer = std::string(referer);
    job->displayName = job->urlParts.fileName.empty() ? kUntitled : job->urlParts.fileName;
    // A URL that does not split keeps port 80 and an empty host and target.
    if (job->urlParts.ok()) {
        CRoute route = ChooseRoute(job->urlParts, settings);
        job->connectHost = std::move(route.connectHost);
        job->connectPort = route.connectPort;
        job->requestTarget = std::move(route.requestTarget);
    }
    return job;
}

}  // namespace kuren
