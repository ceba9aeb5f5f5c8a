/*
 * Drives SearchRange through FakeNumbers, an INumberCheck that answers from a fixed first..last
 * run and records every number it is asked about. The tests check the run found around the start
 * and that no number is asked twice. They check that the width stays within kMaxRangeSearchWidth
 * and that the number of checks stays within a log-sized bound on each side of the start. They
 * also fix the exact order of the doubling and halving search, and the StartMissing and Stopped
 * ends.
 */
#include "engine/run/range_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace kuren {
namespace {

// Numbers first..last exist; `stopAt` answers Stop. Every check is recorded.
class FakeNumbers final : public INumberCheck {
  public:
    // The default stopAt of -1 is never asked for, because the tests only search numbers of 0 and
    // above.
    FakeNumbers(int64_t first, int64_t last, int64_t stopAt = -1)
        : first_(first), last_(last), stopAt_(stopAt) {}

    NumberAnswer Check(int64_t number) override {
        checked.push_back(number);
        if (number == stopAt_) {
            return NumberAnswer::Stop;
        }
        // Stop takes priority, so a stop number inside the run still ends the search.
        return number >= first_ && number <= last_ ? NumberAnswer::Exists : NumberAnswer::Missing;
    }

    std::vector<int64_t> checked;

  private:
    int64_t first_;
    int64_t last_;
    int64_t stopAt_;
};

// The checks a range of n numbers above the start may take, and one more for each side below.
int Bound(int64_t n) {
    // For example, n = 97 gives 2·6 + 2 = 14 checks above the start.
    return 2 * static_cast<int>(std::floor(std::log2(static_cast<double>(n)))) + 2;
}

TEST(RangeSearchTest, FindsTheRunAroundTheStartWithinTheBound) {
    struct Case {
        const char* name;
        int64_t first, last, start;
        int64_t foundFirst, foundLast;
    } cases[] = {
        {"contiguous 1-97", 1, 97, 1, 1, 97},
        {"past the guess", 1, 140, 1, 1, 140},
        {"a single number", 5, 5, 5, 5, 5},
        {"two numbers", 5, 6, 5, 5, 6},
        {"a power of two", 1, 64, 1, 1, 64},
        {"the start is not the first", 1, 97, 40, 1, 97},
        {"the start is the last", 3, 20, 20, 3, 20},
        {"from zero", 0, 30, 0, 0, 30},
        {"down to zero", 0, 30, 9, 0, 30},
        {"1000 past the start at most", 0, 5000, 10, 10, 1010},
        {"the width is kept below the start too", 0, 5000, 600, 600, 1600},
        {"width left below", 0, 700, 600, 0, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNumbers numbers(c.first, c.last);
        const RangeSearchResult result = SearchRange(c.start, numbers);
        EXPECT_EQ(result.end, RangeSearchEnd::Found);
        EXPECT_EQ(result.first, c.foundFirst);
        EXPECT_EQ(result.last, c.foundLast);
        const std::set<int64_t> distinct(numbers.checked.begin(), numbers.checked.end());
        EXPECT_EQ(distinct.size(), numbers.checked.size()) << "a number was checked twice";
        // The cases over 0..5000 show the cap: the run found is 10..1010 or 600..1600, 1000 wide.
        EXPECT_LE(result.last - result.first, kMaxRangeSearchWidth);
        // The bound holds for each side of the start; below it the start is not checked again.
        const int up = Bound(result.last - c.start + 1);
        // Starting at 0 as the first number leaves nothing below to check. Otherwise the downward
        // bound drops one check because the start is not asked again. For 1..97 from 1, that gives
        // 14 + 1 = 15 checks.
        const int down =
            c.start == result.first && c.start == 0 ? 0 : Bound(c.start - result.first + 1) - 1;
        EXPECT_LE(static_cast<int>(numbers.checked.size()), up + down);
    }
}

TEST(RangeSearchTest, StepsUpByDoublingThenHalvesTheGap) {
    FakeNumbers numbers(1, 97);
    SearchRange(1, numbers);
    // Doubling from 1 reaches 128, which is missing. Halving between 64 and 128 then checks 96
    // (exists), 112, 104, 100 and 98 (missing), and 97 (exists), so the last is 97. One check of 0
    // below the start sets the first to 1.
    const std::vector<int64_t> expected = {1,  2,   4,   8,   16, 32, 64, 128,
                                           96, 112, 104, 100, 98, 97, 0};
    EXPECT_EQ(numbers.checked, expected);
}

TEST(RangeSearchTest, AMissingStartOrAStopEndsTheSearch) {
    FakeNumbers none(1, 0);
    EXPECT_EQ(SearchRange(1, none).end, RangeSearchEnd::StartMissing);
    // A missing start ends the search after that one check, with nothing tried above or below.
    EXPECT_EQ(none.checked, std::vector<int64_t>{1});

    FakeNumbers later(5, 20);
    EXPECT_EQ(SearchRange(1, later).end, RangeSearchEnd::StartMissing);
    EXPECT_EQ(later.checked.size(), 1u);

    // 1 stops at the start itself, 16 during doubling, 96 during halving, and 0 on the check below
    // the start.
    for (int64_t stopAt : {1, 16, 96, 0}) {
        SCOPED_TRACE(stopAt);
        FakeNumbers numbers(1, 97, stopAt);
        const RangeSearchResult result = SearchRange(1, numbers);
        EXPECT_EQ(result.end, RangeSearchEnd::Stopped);
        EXPECT_EQ(result.stoppedAt, stopAt);
        EXPECT_EQ(numbers.checked.back(), stopAt);
    }
}

}  // namespace
}  // namespace kuren
