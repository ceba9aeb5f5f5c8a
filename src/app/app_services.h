#pragma once

#include <string>

namespace kuren {

// Message boxes of the application shell ("ｸﾚﾝ" as title, one OK button). Tests record them.
class IMessageSink {
  public:
    virtual ~IMessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

// Turns the machine off. Tests use a fake, so no test ever powers anything off.
class IPowerControl {
  public:
    virtual ~IPowerControl() = default;
    // True when the system accepted the request.
    virtual bool PowerOff() = 0;
};

}  // namespace kuren
