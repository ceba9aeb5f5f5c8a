/*
 * Names generated files from a clock sample and a process-wide counter that concurrent workers
 * share.
 */
#include "engine/files/name_counter.h"

#include <atomic>
#include <cstdio>

namespace kuren {

namespace {

std::atomic<uint32_t> nameCounter{0};

std::string HexTriple(const ClockSample& now, uint32_t number) {
    char buffer[48];
    // The fields have no separator or fixed width: 3 seconds, 45 ms and number 1 give "32D1".
    std::snprintf(buffer, sizeof buffer, "%X%X%X",
                  static_cast<unsigned>(static_cast<uint64_t>(now.seconds) % 1024),
                  static_cast<unsigned>(now.milliseconds), static_cast<unsigned>(number));
    return buffer;
}

}  // namespace

uint32_t NextNameNumber() {
    // fetch_add yields the value before the add, so the first call returns 1.
    return nameCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string GeneratedPageName(const ClockSample& now, uint32_t number) {
    return "KRN" + HexTriple(now, number) + ".htm";
}

std::string GeneratedQueryName(std::string_view fileName, const ClockSample& now, uint32_t number) {
    std::string name(fileName);
    name += "_PARAM";
    name += HexTriple(now, number);
    return name;
}

}  // namespace kuren
