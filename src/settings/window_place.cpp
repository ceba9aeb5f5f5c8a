/*
 * Decides where windows open from a saved place and the screens' usable areas, and reads and
 * writes the main window's place. ScreenHolding is the test both choosers share: a place counts as
 * shown when its top edge lies on a screen with room for the title bar below it, and enough of its
 * width overlaps that screen. ChooseWindowPlace and ChooseFixedPlace fall back to centring, or to
 * moving the window inside a screen, when that test fails, and skip it where positions are not
 * known. PlaceToSave and ReadWindowPlace keep the file's corner untouched in that case.
 */
#include "settings/window_place.h"

#include <algorithm>
#include <cstdint>

#include "settings/ini_section.h"

namespace kuren {
namespace {

// Keys from a damaged file are cut to this before any arithmetic, far beyond any real screen.
constexpr int kMaxCoordinate = 1 << 20;
// A title bar, for keeping the whole of a window on a screen.
constexpr int kTitleBarAllowance = kFrameAllowance / 2;

int64_t Overlap(int firstFrom, int firstTo, int secondFrom, int secondTo) {
    // Computed in 64 bits so two int edges cannot overflow; the result is negative when the spans
    // miss, e.g. 0..10 and 20..30 gives 10 - 20 = -10.
    return static_cast<int64_t>(std::min(firstTo, secondTo)) - std::max(firstFrom, secondFrom);
}

int64_t SharedArea(const PlaceRect& a, const PlaceRect& b) {
    const int64_t across = Overlap(a.left, a.Right(), b.left, b.Right());
    const int64_t down = Overlap(a.top, a.Bottom(), b.top, b.Bottom());
    // Spans that only touch (overlap 0) or miss give no shared area.
    return across > 0 && down > 0 ? across * down : 0;
}

bool SizeFits(PlaceSize size, PlaceSize minimum, const PlaceRect& area) {
    return size.width >= minimum.width && size.height >= minimum.height &&
           size.width <= area.width && size.height <= area.height;
}

// Moves `place` (size kept) so that it lies in `area` with room for its title bar; the left and
// top edges win when it is too large.
PlaceRect KeptInside(PlaceRect place, const PlaceRect& area) {
    // The right edge is applied first and the left edge last, so the left wins: with area 0..100,
    // width 120 and left 50, min(50, -20) = -20, then max(-20, 0) = 0.
    place.left = std::max(std::min(place.left, area.Right() - place.width), area.left);
    // The bottom keeps kTitleBarAllowance (20 pixels) spare, because height is the inside only and
    // the title bar sits above it.
    place.top =
        std::max(std::min(place.top, area.Bottom() - place.height - kTitleBarAllowance), area.top);
    return place;
}

const PlaceRect& PrimaryArea(const ScreenLayout& screens) {
    // Callers check that areas is not empty: with no areas, last would be -1 and the clamp range
    // would be invalid.
    const int last = static_cast<int>(screens.areas.size()) - 1;
    return screens.areas[static_cast<size_t>(std::clamp(screens.primary, 0, last))];
}

}  // namespace

int ScreenHolding(const PlaceRect& place, const std::vector<PlaceRect>& areas) {
    int best = -1;
    int64_t bestShare = -1;
    for (size_t i = 0; i < areas.size(); ++i) {
        const PlaceRect& area = areas[i];
        // The top edge must leave at least kReachableTitleHeight below it; an area with top 0 and
        // height 768 accepts tops 0 to 736.
        if (place.top < area.top || place.top > area.Bottom() - kReachableTitleHeight) {
            continue;
        }
        const int64_t across = Overlap(place.left, place.Right(), area.left, area.Right());
        // At least 64 pixels of width must overlap, or the whole width for a narrower window.
        if (across <= 0 || across < std::min(place.width, kReachableTitleWidth)) {
            continue;
        }
        const int64_t share = SharedArea(place, area);
        // A strict comparison keeps the earliest screen on a tie.
        if (share > bestShare) {
            best = static_cast<int>(i);
            bestShare = share;
        }
    }
    return best;
}

PlaceRect CentredIn(const PlaceRect& area, PlaceSize size, PlaceSize minimum) {
    // The size is shrunk to the area less 40, then raised back to minimum, so minimum wins on a
    // small screen: area width 800, size 1000 and minimum 300 give 760.
    const int width = std::max(std::min(size.width, area.width - kFrameAllowance), minimum.width);
    const int height =
        std::max(std::min(size.height, area.height - kFrameAllowance), minimum.height);
    // Clamping the offset at 0 puts a window larger than the area at the area's left and top
    // edges.
    return {area.left + std::max((area.width - width) / 2, 0),
            area.top + std::max((area.height - height) / 2, 0), width, height};
}

PlaceRect ChooseWindowPlace(const std::optional<PlaceRect>& saved, const ScreenLayout& screens,
                            PlaceSize minimum, PlaceSize preferred) {
    if (screens.areas.empty()) {
        // With no screens known, the saved place is used unchecked, or the preferred size is
        // placed at 0,0.
        return saved.value_or(PlaceRect{0, 0, preferred.width, preferred.height});
    }
    const PlaceRect& primary = PrimaryArea(screens);
    if (!saved) {
        return CentredIn(primary, preferred, minimum);
    }
    if (!screens.positionsKnown) {
        // Only the size can be checked here, and it is checked against the primary area.
        if (SizeFits(saved->Size(), minimum, primary)) {
            return *saved;
        }
        const PlaceRect fallback = CentredIn(primary, preferred, minimum);
        // The saved corner is kept; only the size comes from the centred fallback.
        return {saved->left, saved->top, fallback.width, fallback.height};
    }
    const int holder = ScreenHolding(*saved, screens.areas);
    if (holder < 0) {
        return CentredIn(primary, preferred, minimum);
    }
    const PlaceRect& area = screens.areas[static_cast<size_t>(holder)];
    if (!SizeFits(saved->Size(), minimum, area)) {
        // Both the position and the size are dropped in favour of `preferred`, centred on the
        // screen that holds the title bar.
        return CentredIn(area, preferred, minimum);
    }
    return *saved;
}

PlaceRect ChooseFixedPlace(const std::optional<PlaceRect>& savedCorner, PlaceSize size,
                           const PlaceRect& fallback, const ScreenLayout& screens) {
    if (savedCorner) {
        const PlaceRect place{savedCorner->left, savedCorner->top, size.width, size.height};
        // A corner that cannot be tested, or that is on a screen, is kept as saved.
        if (!screens.positionsKnown || screens.areas.empty() ||
            ScreenHolding(place, screens.areas) >= 0) {
            return place;
        }
    }
    const PlaceRect place{fallback.left, fallback.top, size.width, size.height};
    if (!screens.positionsKnown || screens.areas.empty()) {
        return place;
    }
    const PlaceRect* area = &PrimaryArea(screens);
    // Starting at 0 means a screen must share some area with the window to replace the primary
    // one.
    int64_t mostShared = 0;
    for (const PlaceRect& candidate : screens.areas) {
        const int64_t shared = SharedArea(place, candidate);
        if (shared > mostShared) {
            area = &candidate;
            mostShared = shared;
        }
    }
    return KeptInside(place, *area);
}

PlaceRect PlaceToSave(const PlaceRect& current, const std::optional<PlaceRect>& saved,
                      bool positionsKnown) {
    if (positionsKnown) {
        return current;
    }
    // With nothing saved, the corner is 0,0.
    const PlaceRect corner = saved.value_or(PlaceRect{});
    return {corner.left, corner.top, current.width, current.height};
}

std::optional<PlaceRect> ReadWindowPlace(const CIniSection& section) {
    const int left = section.GetInt("LEFT", 0);
    const int top = section.GetInt("TOP", 0);
    const int right = section.GetInt("RIGHT", 0);
    const int bottom = section.GetInt("BOTTOM", 0);
    // All four keys being 0 reads as never saved.
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        return std::nullopt;
    }
    auto cut = [](int value) { return std::clamp(value, -kMaxCoordinate, kMaxCoordinate); };
    // Each value is cut to plus or minus 2^20 before subtracting, so width and height fit in an
    // int.
    return PlaceRect{cut(left), cut(top), cut(right) - cut(left), cut(bottom) - cut(top)};
}

void WriteWindowPlace(const CIniSection& section, const PlaceRect& place) {
    // Writes the right and bottom edges, which ReadWindowPlace turns back into sizes.
    section.WriteInt("LEFT", place.left);
    section.WriteInt("TOP", place.top);
    section.WriteInt("RIGHT", place.Right());
    section.WriteInt("BOTTOM", place.Bottom());
}

}  // namespace kuren
