/*
 * Drives the window-place rules through tables of cases. ChooseWindowPlace places resizable
 * windows and ChooseFixedPlace places fixed-size ones. PlaceToSave picks what is written back,
 * ScreenHolding picks the screen that holds a window, and ReadWindowPlace and WriteWindowPlace
 * handle the WINDOW section's keys. Most cases use two screens side by side with the wide one
 * primary.
 */
#include "settings/window_place.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "settings/ini_section.h"
#include "support/ini_folder_test.h"

namespace kuren {

// Found by gtest through argument-dependent lookup, so a failed EXPECT_EQ on two PlaceRects prints
// the corner and size.
void PrintTo(const PlaceRect& r, std::ostream* out) {
    *out << "{" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "}";
}

namespace {

// A wide screen with a panel along its bottom, and a smaller one to its right.
const PlaceRect kWide{0, 0, 1920, 1050};
const PlaceRect kRight{1920, 0, 1280, 1024};
// Fields as the cases use them: the screen areas, the index of the primary one, and whether
// positions are known (false in the unknown-position cases).
const ScreenLayout kTwoScreens{{kWide, kRight}, 0, true};
// A saved width under 361, such as the 200 of the too narrow case, is not kept; a screen smaller
// than this gets the minimum at its corner.
constexpr PlaceSize kMinimum{361, 250};
constexpr PlaceSize kPreferred{800, 500};
// kPreferred centred on each screen.
const PlaceRect kWideDefault{560, 275, 800, 500};
// On the right screen 1920 + (1280 - 800) / 2 = 2160 and (1024 - 500) / 2 = 262; on the wide one
// (1920 - 800) / 2 = 560 and (1050 - 500) / 2 = 275.
const PlaceRect kRightDefault{2160, 262, 800, 500};

struct WindowCase {
    const char* name;
    std::optional<PlaceRect> saved;
    ScreenLayout screens;
    PlaceRect expected;
};

TEST(WindowPlace, ResizableWindowKeepsAUsableSavedPlaceOnly) {
    // One screen whose positions are unknown: the saved corner is kept as is, and an unusable
    // saved size falls back to kPreferred.
    const ScreenLayout wayland{{kWide}, 0, false};
    // On the 800 x 600 screen the preferred width becomes 760 and is centred at (800 - 760) / 2 =
    // 20, with the height of 500 at (600 - 500) / 2 = 50.
    const WindowCase cases[] = {
        {"first start: primary screen, preferred size", std::nullopt, kTwoScreens, kWideDefault},
        {"first start on the second screen as primary",
         std::nullopt,
         {{kWide, kRight}, 1, true},
         kRightDefault},
        {"kept on the primary screen",
         PlaceRect{100, 80, 700, 450},
         kTwoScreens,
         {100, 80, 700, 450}},
        {"kept on the second screen",
         PlaceRect{2000, 100, 900, 600},
         kTwoScreens,
         {2000, 100, 900, 600}},
        {"kept half off the left edge, the title bar in reach",
         PlaceRect{-600, 100, 700, 450},
         kTwoScreens,
         {-600, 100, 700, 450}},
        {"kept at the top edge", PlaceRect{0, 0, 700, 450}, kTwoScreens, {0, 0, 700, 450}},
        // LEFT=-99999, RIGHT=5 from a damaged file: five pixels on the screen.
        {"damaged keys", PlaceRect{-99999, 10, 100004, 390}, kTwoScreens, kWideDefault},
        {"title bar above the screen", PlaceRect{100, -30, 700, 450}, kTwoScreens, kWideDefault},
        {"title bar under the panel", PlaceRect{100, 1030, 700, 450}, kTwoScreens, kWideDefault},
        {"on a screen that is gone", PlaceRect{4000, 100, 700, 450}, kTwoScreens, kWideDefault},
        {"too narrow", PlaceRect{100, 100, 200, 400}, kTwoScreens, kWideDefault},
        {"empty", PlaceRect{100, 100, 0, 0}, kTwoScreens, kWideDefault},
        {"larger than its screen: centred on that one", PlaceRect{1920, 0, 1500, 900}, kTwoScreens,
         kRightDefault},
        {"a small screen takes the preferred size less room for the frame",
         std::nullopt,
         {{{0, 0, 800, 600}}, 0, true},
         {20, 50, 760, 500}},
        {"a screen under the minimum size: the minimum at its corner",
         std::nullopt,
         {{{0, 0, 320, 240}}, 0, true},
         {0, 0, 361, 250}},
        {"no screen: kept as saved", PlaceRect{5, 5, 1, 1}, {}, {5, 5, 1, 1}},
        {"no screen, nothing saved", std::nullopt, {}, {0, 0, 800, 500}},
        // Where positions are unknown only the size counts, and the corner stays as saved.
        {"unknown positions: kept", PlaceRect{-4000, 0, 700, 450}, wayland, {-4000, 0, 700, 450}},
        {"unknown positions: a size off the screen",
         PlaceRect{-99999, 10, 100004, 390},
         wayland,
         {-99999, 10, 800, 500}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseWindowPlace(c.saved, c.screens, kMinimum, kPreferred), c.expected);
    }
}

TEST(WindowPlace, FixedSizeWindowGoesBackOnTheScreen) {
    constexpr PlaceSize kSize{400, 250};
    // A zero-sized rect for where a first pass opens; only its corner matters, since every
    // expected size here is kSize.
    const PlaceRect firstPass{900, 500, 0, 0};
    struct Case {
        const char* name;
        std::optional<PlaceRect> corner;
        PlaceRect fallback;
        ScreenLayout screens;
        PlaceRect expected;
    };
    // The first place {1700, 900} runs off the wide screen and is moved to x = 1920 - 400 = 1520;
    // {1900, -200} has 380 of its 400 columns on the right screen, so it goes to that screen's
    // corner.
    const Case cases[] = {
        {"kept", PlaceRect{50, 60, 0, 0}, firstPass, kTwoScreens, {50, 60, 400, 250}},
        {"kept on the second screen",
         PlaceRect{3000, 700, 0, 0},
         firstPass,
         kTwoScreens,
         {3000, 700, 400, 250}},
        {"nothing saved: where a first pass opens",
         std::nullopt,
         firstPass,
         kTwoScreens,
         {900, 500, 400, 250}},
        // 20 pixels up per run until the title bar was gone.
        {"title bar above the screen",
         PlaceRect{300, -25, 0, 0},
         firstPass,
         kTwoScreens,
         {900, 500, 400, 250}},
        {"far off", PlaceRect{-99999, 99998, 0, 0}, firstPass, kTwoScreens, {900, 500, 400, 250}},
        {"a first place running off the bottom and the right: moved in",
         std::nullopt,
         {1700, 900, 0, 0},
         kTwoScreens,
         {1520, 780, 400, 250}},
        {"a first place mostly on the second screen: moved into that one",
         std::nullopt,
         {1900, -200, 0, 0},
         kTwoScreens,
         {1920, 0, 400, 250}},
        {"a first place on no screen: into the primary one",
         PlaceRect{-5000, 0, 0, 0},
         {-5000, -5000, 0, 0},
         kTwoScreens,
         {0, 0, 400, 250}},
        {"unknown positions: the saved corner",
         PlaceRect{-5000, 0, 0, 0},
         firstPass,
         {{kWide}, 0, false},
         {-5000, 0, 400, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseFixedPlace(c.corner, kSize, c.fallback, c.screens), c.expected);
    }
}

TEST(WindowPlace, WhereScreensCannotTellTheSavedCornerIsWrittenBack) {
    const PlaceRect now{0, 0, 640, 480};
    const PlaceRect saved{120, 90, 500, 400};
    // With known positions the current rect is saved unchanged; without them the saved corner is
    // kept with the current size, or the current corner when nothing was saved.
    EXPECT_EQ(PlaceToSave(now, saved, true), now);
    EXPECT_EQ(PlaceToSave(now, saved, false), (PlaceRect{120, 90, 640, 480}));
    EXPECT_EQ(PlaceToSave(now, std::nullopt, false), (PlaceRect{0, 0, 640, 480}));
}

TEST(WindowPlace, ScreenHoldingPrefersTheScreenWithMostOfTheWindow) {
    // Spanning x 1800 to 2200 puts 120 columns on the wide screen and 280 on the right one, giving
    // 1; from 1700 it is 220 against 180, giving 0.
    EXPECT_EQ(ScreenHolding({1800, 100, 400, 300}, kTwoScreens.areas), 1);
    EXPECT_EQ(ScreenHolding({1700, 100, 400, 300}, kTwoScreens.areas), 0);
    EXPECT_EQ(ScreenHolding({1880, 100, 400, 300}, {kWide}), -1);  // 40 pixels of title bar
    EXPECT_EQ(ScreenHolding({1880, 100, 30, 300}, {kWide}), 0);    // a narrow window, all on
}

using WindowKeysTest = test::IniFolderTest;

TEST_F(WindowKeysTest, KeysHoldTheCornerAndTheInsideSize) {
    const CIniSection window(path_, "WINDOW");
    EXPECT_EQ(ReadWindowPlace(window), std::nullopt);
    // The file stores right and bottom edges: 30 + 600 = 630 and 40 + 400 = 440.
    WriteWindowPlace(window, {30, 40, 600, 400});
    EXPECT_EQ(window.GetInt("RIGHT", 0), 630);
    EXPECT_EQ(window.GetInt("BOTTOM", 0), 440);
    EXPECT_EQ(ReadWindowPlace(window), (PlaceRect{30, 40, 600, 400}));

    // All zeros was never saved; values beyond any screen are cut before they are subtracted.
    Write("[WINDOW]\nLEFT=0\nTOP=0\nRIGHT=0\nBOTTOM=0\n");
    EXPECT_EQ(ReadWindowPlace(window), std::nullopt);
    Write("[WINDOW]\nLEFT=-2000000000\nTOP=5\nRIGHT=2000000000\nBOTTOM=3\n");
    // Both edges are cut to plus or minus 1 << 20 before subtracting, so the width is 2 << 20
    // without overflow; TOP=5 and BOTTOM=3 give a height of -2.
    EXPECT_EQ(ReadWindowPlace(window), (PlaceRect{-(1 << 20), 5, 2 << 20, -2}));
}

}  // namespace
}  // namespace kuren
