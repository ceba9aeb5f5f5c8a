#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kuren {

// The panel's line while a worker waits for a server that asked for it (seconds left).
inline constexpr char kWaitingLineFormat[] = "待機中 (あと %d 秒)";

// The status lines a worker hands to its panel, each ended by a line feed. The worker appends
// one line per posted RunEvent::PanelStatus and the panel takes one per message, so none is lost
// and they appear in order.
class CStatusLineQueue {
  public:
    void Append(std::string_view line);
    // The oldest line without its line feed; nothing when the queue is empty.
    std::optional<std::string> TakeNext();

  private:
    std::mutex panelLock_;
    std::string statusQueue_;
};

}  // namespace kuren
