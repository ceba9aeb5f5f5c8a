/*
 * Builds one job from a URL. It splits the URL, keeps or drops the Referer and sets the display
 * name. For a URL that splits cleanly, it also chooses the route and cookie origin from the given
 * settings.
 */
#include "engine/run/download_job.h"

#include "engine/http/route.h"
#include "engine/transfer_text.h"
#include "platform/ascii.h"

namespace kuren {

std::unique_ptr<CDownloadJob> CDownloadJob::Build(std::string_view url, int row,
                                                  std::shared_ptr<HtmlFetchContext> htmlContext,
                                                  std::string_view referer,
                                                  const CAppSettings& settings) {
    auto job = std::make_unique<CDownloadJob>();
    job->urlParts = CUrlParts::Split(url);
    job->row = row;
    job->htmlContext = std::move(htmlContext);
    // The address of a secure page is not told to a plain server.
    if (!(job->urlParts.ok() && job->urlParts.scheme == UrlScheme::Http &&
          StartsWithNoCase(referer, SchemePrefix(UrlScheme::Https)))) {
        // Also kept for a URL that failed to split.
        job->referer = std::string(referer);
    }
    job->displayName = job->urlParts.fileName.empty() ? kUntitled : job->urlParts.fileName;
    // A URL that failed to split keeps a default route and cookie origin.
    if (job->urlParts.ok()) {
        job->route = ChooseRoute(job->urlParts, settings);
        job->cookieOrigin = CookieOrigin::Of(job->urlParts);
    }
    return job;
}

}  // namespace kuren
