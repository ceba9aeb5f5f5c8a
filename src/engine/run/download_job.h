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
    bool tls = false;          // https: a verified TLS session to serverName
    std::string serverName;    // the URL's host without its port
    std::string tunnelTarget;  // "host:port" of the proxy tunnel, empty when direct
    std::string displayName;   // fileName, or "無題"
    int row = -1;              // -1 for the page of an HTML fetch run
    std::shared_ptr<HtmlFetchContext> htmlContext;
    std::string referer;  // empty when the row has none

    // Splits the URL, copies the Referer (none when it names an https page and the URL is
    // http), sets the display name and chooses the route with the settings current now.
    static std::unique_ptr<CDownloadJob> Build(std::string_view url, int row,
                                               std::shared_ptr<HtmlFetchContext> htmlContext,
                                               std::string_view referer,
                                               const CAppSettings& settings);
};

// What became of one URL. The status text says the same in the row's words; counts, konjou
// passes and the report go by this.
enum class TransferOutcome {
    Done,              // "終了"
    AlreadyThere,      // "終了*(既に存在)"
    Partial,           // "途中終了(...)": the file stays for a later resume
    HttpError,         // "ｴﾗｰ(...)": the answer's status code was not accepted
    NoResume,          // "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ"
    LocationSkipped,   // "ﾛｹｰｼｮﾝ回避(...)"
    TooManyRedirects,  // "ﾘﾀﾞｲﾚｸﾄ過多"
    PeerDropped,       // "強制切断"
    FileError,  // "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ", "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ", "ﾌｧｲﾙ名重複(...)"
    ConnectError,  // "socketｴﾗｰ", "接続ｴﾗｰ", "ioctlｴﾗｰ"
    Timeout,       // "ﾀｲﾑｱｳﾄ"
    Cancelled,     // "ｷｬﾝｾﾙ"
    SendError,     // "送信ｴﾗｰ"
    ReceiveError,  // "受信ｴﾗｰ", also a TLS close without close-notify before the length
    Certificate,   // "証明書ｴﾗｰ"
    Tls,           // "SSLｴﾗｰ"
};

// Done and AlreadyThere: the row is finished.
bool IsSuccess(TransferOutcome outcome);

// The outcome a failure's status text stands for (ReceiveError for a text it does not know).
TransferOutcome OutcomeOfErrorText(const std::string& statusText);

// The outcome of one URL, created when it starts and handed to the window thread at its end.
struct CTransferResult {
    int row = -1;
    std::shared_ptr<HtmlFetchContext> htmlContext;
    int failed = 0;
    int stopped = 0;
    TransferOutcome outcome = TransferOutcome::HttpError;
    std::string httpCode;  // with HttpError: the code the server answered ("" when no head)
    std::string statusText;
    std::string savedPath;  // empty when no file remains
};

}  // namespace kuren
