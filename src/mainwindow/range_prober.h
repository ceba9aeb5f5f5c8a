#pragma once

#include <QObject>

#include <memory>
#include <thread>

#include "dialogs/range_prober.h"
#include "engine/run/range_probe.h"
#include "settings/app_settings.h"

namespace kuren {

// Runs the core's range probe on a thread of its own and hands its progress and its end to the
// window thread as queued calls.
class CRangeProber final : public IRangeProber {
  public:
    CRangeProber(const CAppSettings& settings, RangeProbeOptions options);
    ~CRangeProber() override;
    CRangeProber(const CRangeProber&) = delete;
    CRangeProber& operator=(const CRangeProber&) = delete;

    void Start(const RangeProbePattern& pattern, Progress progress, Finished finished) override;
    void Cancel() override;

  private:
    const CAppSettings settings_;
    const RangeProbeOptions options_;
    std::unique_ptr<CRangeProbe> probe_;
    std::thread thread_;
    // Receives the queued calls on the window thread; a call of an earlier probe is dropped.
    QObject receiver_;
    int generation_ = 0;
};

// The program's prober: the settings of now, and a wait between requests of at least 0.2 s.
std::unique_ptr<IRangeProber> MakeRangeProber(const CAppSettings& settings);

}  // namespace kuren
