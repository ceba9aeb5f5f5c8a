#pragma once

#include "app/app_services.h"

namespace kuren {

// QMessageBox titled with the application name.
class CMessageBoxSink : public IMessageSink {
  public:
    void ShowMessage(const std::string& text) override;
};

// systemd-logind's PowerOff over the system bus, without asking for a password: a run that
// ends at night has nobody to answer.
class CLogindPowerControl : public IPowerControl {
  public:
    bool PowerOff() override;
};

}  // namespace kuren
