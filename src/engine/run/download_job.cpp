#include "engine/run/download_job.h"

#include "engine/http/connection.h"
#include "engine/http/route.h"
#include "engine/http/tls_stream.h"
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
        job->referer = std::string(referer);
    }
    job->displayName = job->urlParts.fileName.empty() ? kUntitled : job->urlParts.fileName;
    if (job->urlParts.ok()) {
        CRoute route = ChooseRoute(job->urlParts, settings);
        job->connectHost = std::move(route.connectHost);
        job->connectPort = route.connectPort;
        job->requestTarget = std::move(route.requestTarget);
        job->tls = route.tls;
        job->serverName = std::move(route.serverName);
        job->tunnelTarget = std::move(route.tunnelTarget);
    }
    return job;
}

bool IsSuccess(TransferOutcome outcome) {
    return outcome == TransferOutcome::Done || outcome == TransferOutcome::AlreadyThere;
}

TransferOutcome OutcomeOfErrorText(const std::string& statusText) {
    struct Entry {
        const char* text;
        TransferOutcome outcome;
    };
    static constexpr Entry kTable[] = {
        {kStatusAlreadyThere, TransferOutcome::AlreadyThere},
        {kStatusNoResume, TransferOutcome::NoResume},
        {kStatusPeerDropped, TransferOutcome::PeerDropped},
        {kStatusFileOpenError, TransferOutcome::FileError},
        {kStatusDiskWriteError, TransferOutcome::FileError},
        {kSocketErrorText, TransferOutcome::ConnectError},
        {kConnectErrorText, TransferOutcome::ConnectError},
        {kIoctlErrorText, TransferOutcome::ConnectError},
        {kTimeoutText, TransferOutcome::Timeout},
        {kCancelText, TransferOutcome::Cancelled},
        {kSendErrorText, TransferOutcome::SendError},
        {kReceiveErrorText, TransferOutcome::ReceiveError},
        {kCertificateErrorText, TransferOutcome::Certificate},
        {kTlsErrorText, TransferOutcome::Tls},
        {kStatusTooManyRedirects, TransferOutcome::TooManyRedirects},
    };
    for (const Entry& entry : kTable) {
        if (statusText == entry.text) {
            return entry.outcome;
        }
    }
    const std::string_view sameFile = kStatusSameFileFormat;
    if (statusText.rfind(sameFile.substr(0, sameFile.find('%')), 0) == 0) {
        return TransferOutcome::FileError;
    }
    return TransferOutcome::ReceiveError;
}

}  // namespace kuren
