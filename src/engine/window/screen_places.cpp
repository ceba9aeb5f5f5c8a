#include "engine/window/screen_places.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kuren {

ScreenLayout CurrentScreens() {
    ScreenLayout layout;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (screen == primary) {
            layout.primary = static_cast<int>(layout.areas.size());
        }
        layout.areas.push_back(ToPlace(screen->availableGeometry()));
    }
    // A Wayland client is told neither where its windows are nor allowed to place them.
    layout.positionsKnown = QGuiApplication::platformName() != QStringLiteral("wayland");
    return layout;
}

PlaceRect PlaceOf(const QWidget& window) {
    // pos() of a top-level window is the corner of its frame, which move() sets.
    return {window.pos().x(), window.pos().y(), window.width(), window.height()};
}

void MoveTo(QWidget& window, const PlaceRect& place) {
    window.move(place.left, place.top);
    window.resize(place.width, place.height);
}

PlaceRect ToPlace(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace kuren
