#pragma once

#include <QRect>

#include "settings/window_place.h"

class QWidget;

namespace kuren {

// The screens as Qt sees them now: their usable areas, the primary one, and whether the window
// system lets a window learn and choose its position (Wayland does not).
ScreenLayout CurrentScreens();

// A top-level window's place: its frame's corner and its inside size.
PlaceRect PlaceOf(const QWidget& window);
// Moves the frame's corner there and gives the inside that size.
void MoveTo(QWidget& window, const PlaceRect& place);

PlaceRect ToPlace(const QRect& rect);

}  // namespace kuren
