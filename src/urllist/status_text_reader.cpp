/*
 * Turns a row's stored status text back into its outcome, the detail inside the outcome's brackets
 * and any notes that follow. ReadStatusText tries the status word of every outcome and keeps the
 * longest one that parses to the end of the text. ReadDetail handles outcomes that carry a
 * bracketed detail. RowOutcome::Of reduces a reading to the outcome, a three-digit HTTP code and
 * whether notes followed, and IsRefusedForGood judges a failed row from that.
 */
#include "urllist/status_text_reader.h"

namespace kuren {

namespace {

constexpr std::string_view kNoteStart = "*(";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The detail ends at the first closing text that is followed by the end or by a note.
std::optional<StatusReading> ReadDetail(TransferOutcome outcome, std::string_view rest) {
    const std::string_view close = StatusDetailClose(outcome);
    // Each occurrence of the closing text is tried in turn, because the detail may itself contain
    // it; an occurrence followed by anything other than the end or "*(" is taken as part of the
    // detail.
    for (size_t at = rest.find(close); at != std::string_view::npos;
         at = rest.find(close, at + 1)) {
        const std::string_view notes = rest.substr(at + close.size());
        if (notes.empty() || StartsWith(notes, kNoteStart)) {
            return StatusReading{outcome, rest.substr(0, at), notes};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<StatusReading> ReadStatusText(std::string_view text) {
    // Every status word is longer than a byte: "-" and "" are read without a look at the table.
    if (text.size() < 2) {
        return std::nullopt;
    }
    std::optional<StatusReading> best;
    size_t bestWord = 0;
    // The longest word that fits wins: "終了*(既に存在)" over "終了".
    for (int i = 0; i < kTransferOutcomeCount; ++i) {
        const auto outcome = static_cast<TransferOutcome>(i);
        const std::string_view word = StatusWord(outcome);
        // Words no longer than the best so far are skipped, so a longer match is never replaced by
        // a shorter one, and between equal lengths the earlier outcome stays.
        if (word.size() <= bestWord || !StartsWith(text, word)) {
            continue;
        }
        std::string_view rest = text.substr(word.size());
        std::optional<StatusReading> reading;
        if (HasDetail(outcome)) {
            const std::string_view open = StatusDetailOpen(outcome);
            if (StartsWith(rest, open)) {
                reading = ReadDetail(outcome, rest.substr(open.size()));
            }
        } else if (rest.empty() || StartsWith(rest, kNoteStart)) {
            reading = StatusReading{outcome, {}, rest};
        }
        if (reading) {
            best = reading;
            bestWord = word.size();
        }
    }
    return best;
}

RowOutcome RowOutcome::Of(std::string_view statusText) {
    RowOutcome row;
    const std::optional<StatusReading> reading = ReadStatusText(statusText);
    if (!reading) {
        return row;
    }
    row.outcome = reading->outcome;
    row.noted = !reading->notes.empty();
    const std::string_view code = reading->detail;
    // Only exactly three digits with a nonzero first digit give a code: "404" gives 404, while
    // "04", "4041" or "40x" leave httpCode at 0.
    if (reading->outcome == TransferOutcome::HttpError && code.size() == 3 && code[0] >= '1' &&
        code[0] <= '9' && code[1] >= '0' && code[1] <= '9' && code[2] >= '0' && code[2] <= '9') {
        row.httpCode = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    }
    return row;
}

bool IsRefusedForGood(const RowOutcome& row) {
    return row.outcome == TransferOutcome::HttpError && !row.noted &&
           (row.httpCode == 404 || row.httpCode == 403);
}

}  // namespace kuren
