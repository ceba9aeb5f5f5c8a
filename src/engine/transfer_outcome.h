#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/translatable.h"

namespace kuren {

// What became of one URL: one value per status word a row can show. Counts, retry passes and
// the report go by this; the row's text is made from it by StatusText.
enum class TransferOutcome : uint8_t {
    Done,          // "終了"
    AlreadyThere,  // "終了*(既に存在)"
    Partial,       // "途中終了(<received>/<expected>Kb)": the file stays for a later resume
    HttpError,     // "ｴﾗｰ(<code>)": the answer's status code was not accepted
    NoResume,  // "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ": a whole answer where a continuation was asked for
    LocationSkipped,   // "ﾛｹｰｼｮﾝ回避(URL:<location>)"
    TooManyRedirects,  // "ﾘﾀﾞｲﾚｸﾄ過多"
    PeerDropped,       // "強制切断"
    FileOpenError,     // "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ"
    DiskWriteError,    // "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ"
    SameFile,          // "ﾌｧｲﾙ名重複(<name>)": another row of the run writes that file
    SocketError,       // "socketｴﾗｰ"
    ConnectError,      // "接続ｴﾗｰ"
    IoctlError,        // "ioctlｴﾗｰ"
    Timeout,           // "ﾀｲﾑｱｳﾄ"
    Cancelled,         // "ｷｬﾝｾﾙ"
    SendError,         // "送信ｴﾗｰ"
    ReceiveError,      // "受信ｴﾗｰ", also a TLS close without close-notify before the length
    CertificateError,  // "証明書ｴﾗｰ"
    TlsError,          // "SSLｴﾗｰ"
};

inline constexpr int kTransferOutcomeCount = static_cast<int>(TransferOutcome::TlsError) + 1;

// An outcome with its detail: the HTTP code, the skipped location, the file name or the
// partial figures ("12.34/56.78"), as the status text shows it; empty for the others.
struct TransferStatus {
    TransferOutcome outcome = TransferOutcome::Done;
    std::string detail;

    bool operator==(const TransferStatus&) const = default;
};

// Done and AlreadyThere: the row is finished.
bool IsSuccess(TransferOutcome outcome);
// The words that carry a detail in brackets.
bool HasDetail(TransferOutcome outcome);

// The status text of a row: the one place an outcome becomes words.
std::string StatusText(TransferOutcome outcome, std::string_view detail = {});
inline std::string StatusText(const TransferStatus& status) {
    return StatusText(status.outcome, status.detail);
}
// The detail of a partial download, in kilobytes with two decimals.
std::string PartialDetail(int64_t received, int64_t expected);

// The status text with "%s" for its detail: what the windows look up (context "StatusWords") to
// show an outcome in the user's language. The list keeps StatusText.
const char* StatusFormat(TransferOutcome outcome);

// The parts of a status text, for readers: the word, and the brackets around its detail
// (empty for a word without one).
std::string_view StatusWord(TransferOutcome outcome);
std::string_view StatusDetailOpen(TransferOutcome outcome);
std::string_view StatusDetailClose(TransferOutcome outcome);

// Notes appended to a status text.
inline constexpr const char kNoteLocationFormat[] =
    KUREN_TRANSLATE_NOOP("StatusWords", "*(ﾛｹｰｼｮﾝ URL:%s)");
inline constexpr const char kNoteFileNameFormat[] =
    KUREN_TRANSLATE_NOOP("StatusWords", "*(ﾌｧｲﾙ名:%s)");

// Row texts that are no outcome: waiting for a pass, and being transferred.
inline constexpr const char kRowWaiting[] = "-";
inline constexpr const char kRowRunning[] = KUREN_TRANSLATE_NOOP("StatusWords", "実行中");

}  // namespace kuren
