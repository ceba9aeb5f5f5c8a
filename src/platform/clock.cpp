/*
 * Reads the wall clock split into seconds and milliseconds, and a steady clock in milliseconds.
 */
#include "platform/clock.h"

#include <chrono>

namespace kuren {

ClockSample SampleClock() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // 1234567 ms becomes 1234 s and 567 ms.
    return ClockSample{ms / 1000, static_cast<int>(ms % 1000)};
}

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kuren
