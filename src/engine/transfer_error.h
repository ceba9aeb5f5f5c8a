#pragma once

#include <exception>
#include <string>
#include <utility>

#include "engine/transfer_outcome.h"

namespace kuren {

// The failure of one URL, thrown by the step that met it and caught once per URL. An HttpError
// is thrown without its detail: the server's code is the one the answer head holds, and the
// worker words it from there.
class TransferError : public std::exception {
  public:
    explicit TransferError(TransferOutcome outcome, std::string detail = {})
        : outcome_(outcome), detail_(std::move(detail)) {}

    TransferOutcome outcome() const noexcept { return outcome_; }
    const std::string& detail() const noexcept { return detail_; }
    const char* what() const noexcept override { return StatusWord(outcome_).data(); }

  private:
    TransferOutcome outcome_;
    std::string detail_;
};

}  // namespace kuren
