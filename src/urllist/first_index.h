#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kuren {

// For each of `count` texts (keyOf(i) gives text i), the index of the first text equal to it,
// byte for byte. One pass over an open-addressing table of indices: no allocation per text.
template <class KeyOf>
std::vector<int> FirstIndexOfEqual(int count, KeyOf keyOf) {
    std::vector<int> first(static_cast<size_t>(count));
    size_t capacity = 16;
    while (capacity < static_cast<size_t>(count) * 2) {
        capacity <<= 1;
    }
    struct Slot {
        uint32_t check = 0;  // high hash bits, to skip most comparisons of unequal texts
        int index = -1;
    };
    std::vector<Slot> slots(capacity);
    std::hash<std::string_view> hasher;
    for (int i = 0; i < count; ++i) {
        std::string_view key = keyOf(i);
        size_t hash = hasher(key);
        uint32_t check = static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
        size_t at = hash & (capacity - 1);
        for (;;) {
            Slot& slot = slots[at];
            if (slot.index < 0) {
                slot = {check, i};
                first[static_cast<size_t>(i)] = i;
                break;
            }
            if (slot.check == check && keyOf(slot.index) == key) {
                first[static_cast<size_t>(i)] = slot.index;
                break;
            }
            at = (at + 1) & (capacity - 1);
        }
    }
    return first;
}

}  // namespace kuren
