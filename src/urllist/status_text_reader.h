#pragma once

#include <optional>
#include <string_view>

#include "engine/transfer_outcome.h"

namespace kuren {

// What a stored status text says: its outcome, the detail in its brackets and the notes after
// it. Views into the text read.
struct StatusReading {
    TransferOutcome outcome = TransferOutcome::Done;
    std::string_view detail;
    std::string_view notes;  // "*(ﾛｹｰｼｮﾝ URL:...)", "*(ﾌｧｲﾙ名:...)", or empty
};

// Reads a row's status text back into what it stands for; none for the texts of no outcome
// ("-", "実行中", empty) and for text no run writes. The inverse of StatusText plus notes.
std::optional<StatusReading> ReadStatusText(std::string_view text);

// What the list keeps of a row's status beside its text, read once when the text is set.
struct RowOutcome {
    std::optional<TransferOutcome> outcome;
    int httpCode = 0;    // with HttpError: the server's three-digit code, else 0
    bool noted = false;  // notes follow the status word

    static RowOutcome Of(std::string_view statusText);
    bool operator==(const RowOutcome&) const = default;
};

// A failed row that a retry pass leaves alone: the server said the resource is not there (404)
// or not to be had (403), and nothing was noted after it.
bool IsRefusedForGood(const RowOutcome& row);

}  // namespace kuren
