#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run/download_job.h"
#include "engine/run/transfer_worker.h"
#include "platform/translatable.h"
#include "settings/extract_options.h"

namespace kuren {

class CTransferWorker;
class CUrlList;

// Follow-up kinds of a run message: what the main window offers after showing it.
enum class RunMessageKind {
    Ok,           // OK button only
    OpenOptions,  // Yes opens the extraction options
    Retry,        // Yes reopens the extraction dialog with the same URL
    AddPageUrl,   // Yes adds the page URL itself to the list
};

// One record of the run message queue, shown by the main window after RunEvent::MessageQueued.
struct RunMessage {
    std::string text;
    RunMessageKind kind = RunMessageKind::Ok;
};

inline constexpr const char kHtmlFetchStatus[] =
    KUREN_TRANSLATE_NOOP("kuren", "HTMLからURLを抽出しています");
inline constexpr const char kHtmlFetchErrorFormat[] =
    KUREN_TRANSLATE_NOOP("kuren", "エラーが発生しました。(%s)\r\nリトライしますか？");
inline constexpr const char kHtmlFetchNothingFound[] = KUREN_TRANSLATE_NOOP(
    "kuren", "取り込むURLは見つかりませんでした。\r\n「抽出オプション」を設定しますか？");
inline constexpr const char kHtmlFetchNotParsable[] = KUREN_TRANSLATE_NOOP(
    "kuren", "解析できる種類のファイルではありません。\r\nURLをそのまま追加しますか？");

// The state of one HTML fetch run, shared by its successive jobs. The worker uses it until its
// last result is queued; the window thread only afterwards.
struct HtmlFetchContext {
    static constexpr size_t kNoFrame = static_cast<size_t>(-1);

    bool firstPage = true;               // until the entered page has been handled
    std::vector<std::string> frameList;  // frame pages of the entered page
    size_t pendingFrame = kNoFrame;      // index of the next frame page to fetch
    std::vector<std::string> results;    // "Referer<TAB>URL"
    bool parsable = true;                // false: the entered page was fetched but is not text
    CExtractOptions options;             // the extraction options as the run started
};

// Whether a Content-Type names text: its first four characters are "text" in any case.
bool IsTextContentType(std::string_view contentType);

// The Referer of the links found on a page: its Content-Location when it names one (a relative
// one resolved against the page), else the page's URL.
std::string PageReferer(const CUrlParts& page, std::string_view contentLocation);

// Runs the extractor over the saved page of `worker`'s job and appends its links, each with
// the page's Referer, to the context's results; frame pages go to `frames` when given.
void ExtractLinks(CTransferWorker& worker, HtmlFetchContext& context,
                  std::vector<std::string>* frames);

// The page step for every job of the run (worker thread): extracts the page, then chooses the
// next frame page, if any, by setting the worker's nextUrl and returning UrlOutcome::NextUrl.
UrlOutcome HtmlPageStep(CTransferWorker& worker, UrlOutcome outcome);

// The run's last result on the window thread: queues the message for the main window and adds
// the extracted entries to the list.
void HandleHtmlFetchResult(const CTransferResult& result, CUrlList& list,
                           std::vector<RunMessage>& messages);

}  // namespace kuren
