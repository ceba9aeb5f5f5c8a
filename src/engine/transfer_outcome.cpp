/*
 * Turns a TransferOutcome into row text using two tables indexed by the enum's value. kWordings
 * splits each status into its word and the brackets around an optional detail, and kStatusFormats
 * holds the same text with "%s" in place of the detail. Every public function reads a table
 * through the enum cast to int, so both tables must keep the enum's order and hold
 * kTransferOutcomeCount entries each.
 */
#include "engine/transfer_outcome.h"

#include <cstdio>

namespace kuren {

namespace {

struct Wording {
    std::string_view word;
    std::string_view open;   // before the detail; empty for a word without one
    std::string_view close;  // after the detail
};

// Indexed by TransferOutcome.
constexpr Wording kWordings[kTransferOutcomeCount] = {
    {"終了", {}, {}},        {"終了*(既に存在)", {}, {}}, {"途中終了", "(", "Kb)"},
    {"ｴﾗｰ", "(", ")"},       {"ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ", {}, {}},   {"ﾛｹｰｼｮﾝ回避", "(URL:", ")"},
    {"ﾘﾀﾞｲﾚｸﾄ過多", {}, {}}, {"強制切断", {}, {}},        {"ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ", {}, {}},
    {"ﾃﾞｨｽｸﾗｲﾄｴﾗｰ", {}, {}}, {"ﾌｧｲﾙ名重複", "(", ")"},    {"socketｴﾗｰ", {}, {}},
    {"接続ｴﾗｰ", {}, {}},     {"ioctlｴﾗｰ", {}, {}},        {"ﾀｲﾑｱｳﾄ", {}, {}},
    {"ｷｬﾝｾﾙ", {}, {}},       {"送信ｴﾗｰ", {}, {}},         {"受信ｴﾗｰ", {}, {}},
    {"証明書ｴﾗｰ", {}, {}},   {"SSLｴﾗｰ", {}, {}},
};

// Indexed by TransferOutcome; each is StatusText(outcome, "%s"), which a test holds them to.
constexpr const char* kStatusFormats[kTransferOutcomeCount] = {
    KUREN_TRANSLATE_NOOP("StatusWords", "終了"),
    KUREN_TRANSLATE_NOOP("StatusWords", "終了*(既に存在)"),
    KUREN_TRANSLATE_NOOP("StatusWords", "途中終了(%sKb)"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ｴﾗｰ(%s)"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾚｼﾞｭｰﾑ未ｻﾎﾟｰﾄ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾛｹｰｼｮﾝ回避(URL:%s)"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾘﾀﾞｲﾚｸﾄ過多"),
    KUREN_TRANSLATE_NOOP("StatusWords", "強制切断"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾃﾞｨｽｸﾗｲﾄｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾌｧｲﾙ名重複(%s)"),
    KUREN_TRANSLATE_NOOP("StatusWords", "socketｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "接続ｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ioctlｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ﾀｲﾑｱｳﾄ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "ｷｬﾝｾﾙ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "送信ｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "受信ｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "証明書ｴﾗｰ"),
    KUREN_TRANSLATE_NOOP("StatusWords", "SSLｴﾗｰ"),
};

// The row index is the enum's underlying value, which works because the enum starts at Done = 0
// and counts up without gaps.
const Wording& WordingOf(TransferOutcome outcome) {
    return kWordings[static_cast<int>(outcome)];
}

}  // namespace

bool IsSuccess(TransferOutcome outcome) {
    return outcome == TransferOutcome::Done || outcome == TransferOutcome::AlreadyThere;
}

// Decided by the opening bracket alone, so only Partial, HttpError, LocationSkipped and SameFile
// answer true.
bool HasDetail(TransferOutcome outcome) {
    return !WordingOf(outcome).open.empty();
}

// A detail given for a word without brackets is dropped: HttpError with "404" yields "ｴﾗｰ(404)",
// while Done with "404" yields the bare word.
std::string StatusText(TransferOutcome outcome, std::string_view detail) {
    const Wording& wording = WordingOf(outcome);
    std::string text(wording.word);
    if (!wording.open.empty()) {
        text += wording.open;
        text += detail;
        text += wording.close;
    }
    return text;
}

// Byte counts are divided by 1000, not 1024: 12340 received of 56780 expected gives "12.34/56.78".
std::string PartialDetail(int64_t received, int64_t expected) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f/%.2f", static_cast<double>(received) * 0.001,
                  static_cast<double>(expected) * 0.001);
    return text;
}

const char* StatusFormat(TransferOutcome outcome) {
    return kStatusFormats[static_cast<int>(outcome)];
}

// TransferError::what returns data() of this view as a C string, which holds up because each word
// comes from a string literal ending in a null.
std::string_view StatusWord(TransferOutcome outcome) {
    return WordingOf(outcome).word;
}

std::string_view StatusDetailOpen(TransferOutcome outcome) {
    return WordingOf(outcome).open;
}

std::string_view StatusDetailClose(TransferOutcome outcome) {
    return WordingOf(outcome).close;
}

}  // namespace kuren
