#include "engine/run/html_fetch_context.h"

#include <exception>

#include "engine/run/transfer_worker.h"
#include "engine/transfer_text.h"
#include "harvest/link_extractor.h"
#include "platform/ascii.h"
#include "urllist/url_list.h"

namespace kuren {
bool IsTextContentType(std::string_view contentType) {
    return StartsWithNoCase(contentType, "text");
}

std::string PageReferer(const CUrlParts& page, std::string_view contentLocation) {
    if (contentLocation.empty()) {
        return page.url;
    }
    // The Referer travels in a "Referer<TAB>URL" entry and later in a request header.
    for (char c : contentLocation) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return page.url;
        }
    }
    UrlScheme scheme;
    if (SchemeOf(contentLocation, &scheme)) {
        return CUrlParts::Split(contentLocation).ok() ? std::string(contentLocation) : page.url;
    }
    const std::string_view pageScheme = SchemePrefix(page.scheme);
    if (contentLocation.substr(0, 2) == "//") {
        // Protocol-relative: the page's own scheme.
        std::string absolute(pageScheme.substr(0, pageScheme.size() - 2));
        absolute += contentLocation;
        return CUrlParts::Split(absolute).ok() ? absolute : page.url;
    }
    const size_t colon = contentLocation.find(':');
    if (colon != std::string_view::npos && contentLocation.find('/') > colon) {
        return page.url;  // another scheme: not a page this program could fetch
    }
    // Relative to the page, as a server may send it.
    std::string referer(pageScheme);
    referer += page.host;
    if (contentLocation.front() != '/') {
        const size_t slash = page.plainPath.rfind('/');
        referer += slash == std::string::npos ? "/" : page.plainPath.substr(0, slash + 1);
    }
    referer += contentLocation;
    return referer;
}

void ExtractLinks(CTransferWorker& worker, HtmlFetchContext& context,
                  std::vector<std::string>* frames) {
    const CDownloadJob& job = worker.job();
    const std::string& page = worker.file().path;
    if (page.empty()) {
        return;
    }
    std::vector<std::string> found;
    if (!ExtractPageLinks(context.options, page, job.urlParts.scheme, job.urlParts.host,
                          job.urlParts.plainPath, found, frames)) {
        return;
    }
    const std::string base = PageReferer(job.urlParts, worker.response().contentLocation);
    context.results.reserve(context.results.size() + found.size());
    for (const std::string& url : found) {
        context.results.push_back(base + '\t' + url);
    }
}

UrlOutcome HtmlPageStep(CTransferWorker& worker, UrlOutcome outcome) {
    HtmlFetchContext& context = *worker.job().htmlContext;
    const bool text = IsTextContentType(worker.response().contentType);
    // Only a page that was fetched has a body to search: failures and redirects leave none.
    const bool fetched = outcome == UrlOutcome::Finished;
    try {
        if (context.firstPage) {
            if (!text) {
                if (fetched) {
                    context.parsable = false;
                }
            } else if (fetched) {
                ExtractLinks(worker, context, &context.frameList);
                context.pendingFrame = 0;
            }
            context.firstPage = false;
        } else if (text && fetched) {
            ExtractLinks(worker, context, nullptr);
        }
    } catch (const std::exception&) {
        // A page that cannot be searched adds nothing; the run goes on.
    }
    // A redirect is followed first; the frame pages still due come after its target.
    if (outcome == UrlOutcome::NextUrl) {
        return outcome;
    }
    // Every pending frame page is fetched, also the one after a page that is not text.
    if (context.pendingFrame < context.frameList.size()) {
        worker.nextUrl = context.frameList[context.pendingFrame];
        ++context.pendingFrame;
        return UrlOutcome::NextUrl;
    }
    return outcome;
}

void HandleHtmlFetchResult(const CTransferResult& result, CUrlList& list,
                           std::vector<RunMessage>& messages) {
    HtmlFetchContext& context = *result.htmlContext;
    // A run stopped by the user ends on "ｷｬﾝｾﾙ" even when a next page was already chosen.
    const bool failed = result.failed || (result.stopped && !result.Succeeded());
    if (failed) {
        messages.push_back({FormatText(kHtmlFetchErrorFormat, result.StatusText().c_str()),
                            RunMessageKind::Retry});
    } else if (context.results.empty()) {
        if (context.parsable) {
            messages.push_back({kHtmlFetchNothingFound, RunMessageKind::OpenOptions});
        } else {
            messages.push_back({kHtmlFetchNotParsable, RunMessageKind::AddPageUrl});
        }
    }
    list.AddHarvested(context.results);
}

}  // namespace kuren
