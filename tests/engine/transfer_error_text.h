#pragma once

#include <string>

#include "engine/transfer_error.h"

namespace kuren::testing {

// What a thrown TransferError shows: its status text, or "refused" for an answer the exchange
// did not accept (the worker words that one from the answer head).
inline std::string ThrownText(const TransferError& error) {
    if (error.outcome() == TransferOutcome::HttpError && error.detail().empty()) {
        return "refused";
    }
    return StatusText(error.outcome(), error.detail());
}

}  // namespace kuren::testing
