#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files/pending_sync.h"
#include "engine/http/cookie_jar.h"
#include "engine/http/route.h"
#include "engine/transfer_outcome.h"
#include "urllist/url_parts.h"

namespace kuren {

struct CAppSettings;
struct HtmlFetchContext;

// Redirects followed for one URL before it ends as "ﾘﾀﾞｲﾚｸﾄ過多".
inline constexpr size_t kMaximumRedirects =
    20;  // state of an HTML fetch run, shared by its successive jobs

// One URL being worked on by a worker; replaced by a new job for a redirect.
struct CDownloadJob {
    CUrlParts urlParts;
    // How the URL is reached: connection, request target, TLS and tunnel.
    CRoute route;
    std::string displayName;  // fileName, or "無題"
    int row = -1;             // -1 for the page of an HTML fetch run
    std::shared_ptr<HtmlFetchContext> htmlContext;
    std::string referer;  // empty when the row has none
    CookieOrigin cookieOrigin;

    // Splits the URL, copies the Referer (none when it names an https page and the URL is
    // http), sets the display name and chooses the route with the settings current now.
    static std::unique_ptr<CDownloadJob> Build(std::string_view url, int row,
                                               std::shared_ptr<HtmlFetchContext> htmlContext,
                                               std::string_view referer,
                                               const CAppSettings& settings);
};

// The outcome of one URL, created when it starts and handed to the window thread at its end.
struct CTransferResult {
    int row = -1;
    std::shared_ptr<HtmlFetchContext> htmlContext;
    bool failed = false;
    bool stopped = false;
    bool diskFull = false;  // the file could not be written for want of space
    // None only for a URL stopped while it was being redirected: its row shows the note alone.
    std::optional<TransferStatus> status;
    std::string notes;      // what the row adds after the status word: a redirect, a file name
    std::string savedPath;  // empty when no file remains
    // A finished file of a pass that keeps a journal, still to be made durable: the journal
    // syncs it before it records the success.
    CPendingSync pendingSync;

    bool Succeeded() const { return status && IsSuccess(status->outcome); }
    // The row's text: the status word with its detail, then the notes.
    std::string StatusText() const { return (status ? kuren::StatusText(*status) : "") + notes; }
};

}  // namespace kuren
