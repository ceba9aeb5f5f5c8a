/*
 * Runs an HTML fetch on top of CRunDriver. StartHtmlFetch sets the status text and gives the run
 * one row-less job whose Referer is the page itself. It then starts one worker whose page step is
 * HtmlPageStep. Manager events apply the start and the result to the list. The HTML result is
 * handed to HandleHtmlFetchResult, which queues the message and adds the harvested entries.
 */
#include "engine/run/html_fetch_run.h"

#include <memory>
#include <utility>

#include "engine/run/run_events.h"
#include "urllist/url_list.h"

namespace kuren {

CHtmlFetchRun::CHtmlFetchRun(CUrlList& list, const CAppSettings& settings,
                             const CExtractOptions& options, Options runOptions)
    : CRunDriver(list, settings, runOptions.managerPoster, runOptions.onStatusBar,
                 runOptions.passesLeft),
      extractOptions_(options),
      options_(std::move(runOptions)),
      messages_(options_.messages != nullptr ? options_.messages : &ownMessages_) {
    cookies_ = options_.cookies;
}

void CHtmlFetchRun::StartHtmlFetch(std::string_view pageUrl) {
    // Once a worker exists, later calls do nothing.
    if (WorkerCount() > 0) {
        return;
    }
    run_.statusOverride = kHtmlFetchStatus;
    // The cookie jar's notice follows the fetch status text.
    if (cookies_) {
        *run_.statusOverride += StatusNoteOf(cookies_->TakeNotice());
    }
    RefreshStatusBar();

    // One job that belongs to no row; handing it out leaves nothing for a second one.
    const std::string url(pageUrl);
    run_.SetSingleJob({-1, url, url});
    run_.liveWorkers = 1;

    auto context = std::make_shared<HtmlFetchContext>();
    context->options = extractOptions_;
    WorkerSetup setup;
    setup.tempFolder = options_.tempFolder;
    setup.pageStep = HtmlPageStep;
    AddWorker(std::move(setup), options_.panelPoster, std::move(context), 0);
    StartWorkers();
}

void CHtmlFetchRun::HandleManagerEvent(RunEvent event) {
    if (event == RunEvent::WorkerStarted) {
        run_.ApplyStarted(list_, {});  // the page belongs to no row
    } else if (event == RunEvent::WorkerDone) {
        auto done = run_.ApplyDone(list_, {}, {});
        if (done.htmlResult) {
            HandleHtmlFetchResult(*done.htmlResult, list_, *messages_);
        }
        // Whichever arrives first, the HTML result or the run's end, ends the run. Ended keeps
        // EndRun from running a second time.
        if ((done.htmlResult || done.runEnded) && !Ended()) {
            EndRun(options_.mainWindowPoster, RunEvent::MessageQueued);
        }
    }
}

const PanelFigures& CHtmlFetchRun::figures() const {
    // A static empty value stands in before the start, so the returned reference is valid in both
    // cases.
    static const PanelFigures kBeforeStart;
    return WorkerCount() > 0 ? CRunDriver::figures(0) : kBeforeStart;
}

}  // namespace kuren
