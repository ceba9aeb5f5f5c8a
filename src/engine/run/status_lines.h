#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include "platform/translatable.h"

namespace kuren {

// The panel's line while a worker waits for a server that asked for it (seconds left).
// The panel's lines as a worker goes through a URL (the name it shows for the URL).
inline constexpr char kResumeCheckLineFormat[] = KUREN_TRANSLATE_NOOP("kuren", "ﾚｼﾞｭｰﾑﾁｪｯｸ)%s");
inline constexpr char kResumePrepareLineFormat[] = KUREN_TRANSLATE_NOOP("kuren", "ﾚｼﾞｭｰﾑ準備)%s");
inline constexpr char kConnectLineFormat[] = KUREN_TRANSLATE_NOOP("kuren", "接続)%s");
inline constexpr char kReceiveLineFormat[] = KUREN_TRANSLATE_NOOP("kuren", "受信)%s");
inline constexpr char kWaitingLineFormat[] = KUREN_TRANSLATE_NOOP("kuren", "待機中 (あと %d 秒)");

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
