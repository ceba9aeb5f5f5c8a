#include "engine/transfer_outcome.h"

#include <cstdio>

namespace kuren {

namespace {

struct Wording {
    const char* word;
    const char* open;   // before the detail; null for a word without one
    const char* close;  // after the detail
};

// Indexed by TransferOutcome.
constexpr Wording kWordings[kTransferOutcomeCount] = {
    {"終了", nullptr, nullptr},
    {"終了*(既に存在)", nullptr, nullptr},
    {"途中終了", "(", "Kb)"},
    {"ｴﾗｰ", "(", ")"},
    {"ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ", nullptr, nullptr},
    {"ﾛｹｰｼｮﾝ回避", "(URL:", ")"},
    {"ﾘﾀﾞｲﾚｸﾄ過多", nullptr, nullptr},
    {"強制切断", nullptr, nullptr},
    {"ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ", nullptr, nullptr},
    {"ﾃﾞｨｽｸﾗｲﾄｴﾗｰ", nullptr, nullptr},
    {"ﾌｧｲﾙ名重複", "(", ")"},
    {"socketｴﾗｰ", nullptr, nullptr},
    {"接続ｴﾗｰ", nullptr, nullptr},
    {"ioctlｴﾗｰ", nullptr, nullptr},
    {"ﾀｲﾑｱｳﾄ", nullptr, nullptr},
    {"ｷｬﾝｾﾙ", nullptr, nullptr},
    {"送信ｴﾗｰ", nullptr, nullptr},
    {"受信ｴﾗｰ", nullptr, nullptr},
    {"証明書ｴﾗｰ", nullptr, nullptr},
    {"SSLｴﾗｰ", nullptr, nullptr},
};

const Wording& WordingOf(TransferOutcome outcome) {
    return kWordings[static_cast<int>(outcome)];
}

}  // namespace

bool IsSuccess(TransferOutcome outcome) {
    return outcome == TransferOutcome::Done || outcome == TransferOutcome::AlreadyThere;
}

bool HasDetail(TransferOutcome outcome) {
    return WordingOf(outcome).open != nullptr;
}

bool IsFileProblem(TransferOutcome outcome) {
    return outcome == TransferOutcome::FileOpenError ||
           outcome == TransferOutcome::DiskWriteError || outcome == TransferOutcome::SameFile;
}

bool IsConnectProblem(TransferOutcome outcome) {
    return outcome == TransferOutcome::SocketError || outcome == TransferOutcome::ConnectError ||
           outcome == TransferOutcome::IoctlError;
}

std::string StatusText(TransferOutcome outcome, std::string_view detail) {
    const Wording& wording = WordingOf(outcome);
    std::string text = wording.word;
    if (wording.open != nullptr) {
        text += wording.open;
        text += detail;
        text += wording.close;
    }
    return text;
}

std::string PartialDetail(int64_t received, int64_t expected) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f/%.2f", static_cast<double>(received) * 0.001,
                  static_cast<double>(expected) * 0.001);
    return text;
}

std::string_view StatusWord(TransferOutcome outcome) {
    return WordingOf(outcome).word;
}

std::string_view StatusDetailOpen(TransferOutcome outcome) {
    const char* open = WordingOf(outcome).open;
    return open != nullptr ? open : "";
}

std::string_view StatusDetailClose(TransferOutcome outcome) {
    const char* close = WordingOf(outcome).close;
    return close != nullptr ? close : "";
}

}  // namespace kuren
