#pragma once

#include <exception>
#include <string>
#include <utility>

namespace kuren {

// The failure of one URL, carrying the status text its row shows. The empty text means the
// server's answer was not acceptable; the transfer step then words it from the status code.
class TransferError : public std::exception {
  public:
    explicit TransferError(std::string statusText) : statusText_(std::move(statusText)) {}

    const std::string& statusText() const noexcept { return statusText_; }
    const char* what() const noexcept override { return statusText_.c_str(); }

  private:
    std::string statusText_;
};

}  // namespace kuren
