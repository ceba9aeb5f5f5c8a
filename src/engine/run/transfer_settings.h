#pragma once

#include <memory>
#include <mutex>

#include "settings/app_settings.h"

namespace kuren {

// The settings as the workers of a pass see them. The window thread may replace them while
// the pass runs; a worker takes the current copy when it builds a job or starts a request,
// and never reads a record that another thread is changing.
class CTransferSettings {
  public:
    explicit CTransferSettings(const CAppSettings& settings)
        : current_(std::make_shared<const CAppSettings>(settings)) {}

    std::shared_ptr<const CAppSettings> Get() const {
        std::lock_guard<std::mutex> lock(lock_);
        return current_;
    }
    void Set(const CAppSettings& settings) {
        auto copy = std::make_shared<const CAppSettings>(settings);
        std::lock_guard<std::mutex> lock(lock_);
        current_ = std::move(copy);
    }

  private:
    mutable std::mutex lock_;
    std::shared_ptr<const CAppSettings> current_;
};

}  // namespace kuren
