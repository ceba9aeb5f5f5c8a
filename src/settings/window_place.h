#pragma once

#include <optional>
#include <vector>

namespace kuren {

class CIniSection;

struct PlaceSize {
    int width = 0;
    int height = 0;
    bool operator==(const PlaceSize&) const = default;
};

// A rectangle of screen pixels. As a window's place it is the top-left corner of the frame
// (title bar included) and the size of the inside: what a window system moves to and what it
// reports back, so that restoring what was saved never shifts a window by its title bar.
struct PlaceRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }  // one past the last column
    int Bottom() const { return top + height; }
    PlaceSize Size() const { return {width, height}; }
    bool operator==(const PlaceRect&) const = default;
};

// The screens as the window system shows them.
struct ScreenLayout {
    std::vector<PlaceRect> areas;  // the usable area of each screen (panels left out)
    int primary = 0;               // index into areas
    bool positionsKnown = true;    // false where windows cannot learn or set their position
};

// How much of a window's title bar must lie on a screen for the user to reach it.
inline constexpr int kReachableTitleWidth = 64;
inline constexpr int kReachableTitleHeight = 32;
// Room left around a default-sized window for the frame the window manager adds.
inline constexpr int kFrameAllowance = 40;

// The screen whose usable area holds the top edge of `place` far enough to grab the title bar
// (the one with the most of the window when several do), or -1.
int ScreenHolding(const PlaceRect& place, const std::vector<PlaceRect>& areas);

// A window of `size` centred in `area`, shrunk to the area less kFrameAllowance, but never below
// `minimum`.
PlaceRect CentredIn(const PlaceRect& area, PlaceSize size, PlaceSize minimum = {});

// Where a resizable window opens. The saved place when its title bar is on a screen and its size
// lies between `minimum` and that screen's area; otherwise `preferred` centred on that screen, or
// on the primary one when the place is on none (or nothing was saved). Where positions are not
// known only the size is checked, and the saved corner is kept as it was.
PlaceRect ChooseWindowPlace(const std::optional<PlaceRect>& saved, const ScreenLayout& screens,
                            PlaceSize minimum, PlaceSize preferred);

// Where a window of fixed `size` goes: at the saved corner when its title bar is on a screen
// there; otherwise at the corner of `fallback`, moved wholly into the screen that holds most of
// the window there (the primary one when none does).
PlaceRect ChooseFixedPlace(const std::optional<PlaceRect>& savedCorner, PlaceSize size,
                           const PlaceRect& fallback, const ScreenLayout& screens);

// What is written back for a window now at `current`: that, or where positions are not known,
// its size at the corner that was saved, so the file never learns a made-up corner.
PlaceRect PlaceToSave(const PlaceRect& current, const std::optional<PlaceRect>& saved,
                      bool positionsKnown);

// The main window's keys LEFT, TOP, RIGHT and BOTTOM: none when all four are 0 (never saved).
// RIGHT and BOTTOM are the corner plus the inside size.
std::optional<PlaceRect> ReadWindowPlace(const CIniSection& section);
void WriteWindowPlace(const CIniSection& section, const PlaceRect& place);

}  // namespace kuren
