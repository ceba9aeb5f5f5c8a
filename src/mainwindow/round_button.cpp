/*
 * Draws the program's round icon buttons. Free functions compute an oval's geometry and the
 * coloured points of its two-pixel bevel rim, and CRoundButton uses them to mask, paint and
 * hit-test itself. Resizing sets the geometry and the elliptical mask, palette changes reread the
 * rim colours, and enter, leave and enable events set hover_, which with the pressed state decides
 * whether the rim is painted raised, sunken or not at all. At ratio 1 the rim comes from a
 * midpoint circle walk around the caps plus straight rows between them; at other ratios each
 * device pixel is classed by its distance from the caps.
 */
#include "mainwindow/round_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "mainwindow/svg_icon.h"

namespace kuren {

namespace {

constexpr int kIconSize = 32;
// The icon sits 15 pixels left of the middle, as on the button face it was drawn for.
constexpr int kIconLeftOfMiddle = 15;

}  // namespace

// Example: For(80, 40) is wide, with centre (40, 20), radius 19 and caps at x 19 and 60; For(40,
// 80) is not wide and becomes a 40 by 40 circle, radius 19, caps at x 19 and 20.
RoundButtonGeometry RoundButtonGeometry::For(int w, int h) {
    RoundButtonGeometry g;
    g.wide = h < w;
    g.width = w;
    g.height = g.wide ? h : w;
    g.centreX = g.width / 2;
    g.centreY = g.height / 2;
    g.radius = g.height / 2 - 1;
    g.leftCapX = g.radius;
    g.rightCapX = g.width - g.height / 2;
    return g;
}

QColor RimColour(double angle, const QColor& first, const QColor& second) {
    // t is 0 where the first colour is full. Example: angle -1.88 gives t 0 and w 1, the first
    // colour alone; angle 1.26 gives t -3.14 and w near 0, almost the second alone.
    double t = -1.88 - angle;
    if (t < -3.1415) {
        t += 6.293;
    } else if (t > 3.1415) {
        t = 6.293 - t;
    }
    double w = (1 + std::cos(t)) / 2;
    // w weights the first colour; components are truncated to whole numbers.
    auto mix = [w](int a, int b) { return static_cast<int>(b * (1 - w) + a * w); };
    return QColor(mix(first.red(), second.red()), mix(first.green(), second.green()),
                  mix(first.blue(), second.blue()));
}

void AddRimHalves(const RoundButtonGeometry& g, int radius, const QColor& first,
                  const QColor& second, std::vector<RimPixel>& out) {
    const double pi = 3.14159265358979323846;
    // One eighth of a circle is walked and mirrored eight ways: the points right of the caps go
    // around rightCapX, those left of them around leftCapX, and each point carries its own angle
    // for shading.
    int lx = g.leftCapX;
    int rx = g.rightCapX;
    int cy = g.centreY;
    int x = radius;
    int y = 0;
    int err = -radius;
    auto plot = [&](int px, int py, double angle) {
        out.push_back({px, py, RimColour(angle, first, second)});
    };
    while (x >= y) {
        double theta = std::atan2(y, x);
        plot(rx + x, cy + y, theta);
        plot(rx + y, cy + x, pi / 2 - theta);
        plot(rx + y, cy - x, theta - pi / 2);
        plot(rx + x, cy - y, -theta);
        plot(lx - y, cy + x, theta + pi / 2);
        plot(lx - x, cy + y, pi - theta);
        plot(lx - x, cy - y, theta - pi);
        plot(lx - y, cy - x, -theta - pi / 2);
        // Midpoint step: y moves by one on every turn, and x moves in only when the error would
        // reach zero. Example: radius 2 plots (2, 0) and (2, 1), then x falls to 1 and the loop
        // ends.
        if (err + 2 * y + 1 < 0) {
            err += 2 * y + 1;
        } else {
            err += 2 * y + 3 - 2 * x;
            --x;
        }
        ++y;
    }
}

std::vector<RimPixel> RimPixels(const RoundButtonGeometry& g, bool sunken, const RimColours& c) {
    std::vector<RimPixel> out;
    int r = g.radius;
    // Sunken swaps each ring's pair, so the dark colour takes the upper left.
    if (sunken) {
        AddRimHalves(g, r, c.darkShadow, c.highlight, out);
        AddRimHalves(g, r - 1, c.shadow, c.light, out);
    } else {
        AddRimHalves(g, r, c.highlight, c.darkShadow, out);
        AddRimHalves(g, r - 1, c.light, c.shadow, out);
    }
    struct Line {
        int y;
        QColor raised;
        QColor sunken;
    };
    // centreY - radius is always 1, so the top rows are 1 and 2. Example: height 40 gives centreY
    // 20 and radius 19, and the bottom rows are 38 and 39.
    const Line lines[] = {{1, c.highlight, c.darkShadow},
                          {2, c.light, c.shadow},
                          {g.centreY + r - 1, c.shadow, c.light},
                          {g.centreY + r, c.darkShadow, c.highlight}};
    for (const Line& line : lines) {
        // From leftCapX up to, but not including, rightCapX; a circle of even width such as 40
        // gets just column 19.
        for (int x = g.leftCapX; x < g.rightCapX; ++x) {
            out.push_back({x, line.y, sunken ? line.sunken : line.raised});
        }
    }
    return out;
}

std::vector<RimPixel> RimPixelsAt(const RoundButtonGeometry& g, bool sunken, const RimColours& c,
                                  double ratio) {
    // The exact comparison sends ratio 1 to the integer walk, so its points match RimPixels
    // exactly.
    if (ratio == 1.0) {
        return RimPixels(g, sunken, c);
    }
    // Each device pixel is placed by the distance of its centre from the cap centres (or from
    // the straight middle), in logical pixels: the outer ring covers the distances that round
    // to the radius, the inner one those a pixel closer, as the midpoint walk does at ratio 1.
    const QColor& outerFirst = sunken ? c.darkShadow : c.highlight;
    const QColor& outerSecond = sunken ? c.highlight : c.darkShadow;
    const QColor& innerFirst = sunken ? c.shadow : c.light;
    const QColor& innerSecond = sunken ? c.light : c.shadow;
    // The half pixel puts each centre in the middle of a logical pixel, to match the device pixel
    // centres (p + 0.5) / ratio.
    const double left = g.leftCapX + 0.5;
    const double right = g.rightCapX + 0.5;
    const double middle = g.centreY + 0.5;
    const double r = g.radius;
    const int columns = static_cast<int>(std::ceil(g.width * ratio));
    const int rows = static_cast<int>(std::ceil(g.height * ratio));
    std::vector<RimPixel> out;
    for (int py = 0; py < rows; ++py) {
        const double y = (py + 0.5) / ratio;
        for (int px = 0; px < columns; ++px) {
            const double x = (px + 0.5) / ratio;
            // Between the caps x is clamped to itself, so dx is 0 and only the vertical distance
            // counts.
            const double capX = x < left ? left : (x > right ? right : x);
            const double dx = x - capX;
            const double dy = y - middle;
            const double distance = std::hypot(dx, dy);
            // Each band is one logical pixel wide. Example: radius 19 puts the outer ring at 18.5
            // <= d < 19.5 and the inner one at 17.5 <= d < 18.5.
            const bool outer = distance >= r - 0.5 && distance < r + 0.5;
            const bool inner = distance >= r - 1.5 && distance < r - 0.5;
            if (!outer && !inner) {
                continue;
            }
            const QColor& first = outer ? outerFirst : innerFirst;
            const QColor& second = outer ? outerSecond : innerSecond;
            QColor colour;
            // With dx 0 the top row takes the first colour and the bottom row the second, as in
            // the straight rows of RimPixels.
            if (dx != 0) {
                colour = RimColour(std::atan2(dy, dx), first, second);
            } else {
                colour = dy < 0 ? first : second;
            }
            out.push_back({px, py, colour});
        }
    }
    return out;
}

RimColours RimColoursFor(const QPalette& palette) {
    // In the order of RimColours: highlight from Light, light from Midlight, darkShadow from
    // Shadow and shadow from Dark.
    RimColours c{palette.color(QPalette::Light), palette.color(QPalette::Midlight),
                 palette.color(QPalette::Shadow), palette.color(QPalette::Dark)};
    const QColor face = palette.color(QPalette::Button);
    if (std::max(ContrastRatio(c.highlight, face), ContrastRatio(c.darkShadow, face)) <
        kMinimumGraphicContrast) {
        if (IsDarkBackground(face)) {
            c.highlight = Distinct(c.highlight, face);
        } else {
            c.darkShadow = Distinct(c.darkShadow, face);
        }
    }
    return c;
}

QIcon ButtonIcon(const QString& path) {
    return SvgIcon(path, QPalette::Button);
}

CRoundButton::CRoundButton(QWidget* parent) : QPushButton(parent) {
    // The palette is read here once; later changes are picked up in changeEvent.
    ReadColours();
    setIconSize(QSize(kIconSize, kIconSize));
    // With no focus and autoDefault off, the button takes no keyboard focus and does not act as a
    // dialog's default button.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

void CRoundButton::ReadColours() {
    colours_ = RimColoursFor(palette());
    face_ = palette().color(QPalette::Button);
}

QPoint CRoundButton::IconOrigin() const {
    // Example: width 80 puts the icon's left edge at x 25, top 0; while pressed it moves to (26,
    // 1).
    QPoint origin(width() / 2 - kIconLeftOfMiddle, 0);
    if (isDown()) {
        origin += QPoint(1, 1);
    }
    return origin;
}

void CRoundButton::UpdateShape() {
    geometry_ = RoundButtonGeometry::For(width(), height());
    // The mask also limits where the widget paints and, through hitButton, where a click counts.
    setMask(QRegion(0, 0, geometry_.width, geometry_.height, QRegion::Ellipse));
}

void CRoundButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    RoundButtonGeometry g = RoundButtonGeometry::For(width(), height());
    // Example: a 40 by 60 button is resized to 40 by 40, and only that second resize event reaches
    // UpdateShape.
    if (!g.wide && height() != g.height) {
        resize(g.width, g.height);  // a circle of the width; comes back here
        return;
    }
    UpdateShape();
}

void CRoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), face_);
    // Device pixels per logical one: the rim and the icon are drawn at the device's own pixels.
    const qreal ratio = painter.device()->devicePixelRatio();
    bool pressed = isDown();
    // A disabled button clears hover_ and draws no rim, so being enabled again does not bring back
    // an old lit rim.
    if (!isEnabled()) {
        hover_ = false;
    } else if (hover_ || pressed) {
        // The image is in device pixels, e.g. 80 by 40 at ratio 1.5 is 120 by 60;
        // setDevicePixelRatio afterwards makes drawImage place it at logical size.
        QImage rim((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        rim.fill(Qt::transparent);
        for (const RimPixel& p : RimPixelsAt(geometry_, pressed, colours_, ratio)) {
            // Points that fall outside the image are skipped.
            if (rim.valid(p.x, p.y)) {
                rim.setPixelColor(p.x, p.y, p.colour);
            }
        }
        rim.setDevicePixelRatio(ratio);
        painter.drawImage(QPoint(0, 0), rim);
    }
    QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    // The pixmap is asked for at the device ratio, so the icon is drawn at the device's own
    // pixels.
    QPixmap pixmap = icon().pixmap(iconSize(), ratio, mode);
    painter.drawPixmap(IconOrigin(), pixmap);
}

void CRoundButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // A drag from elsewhere does not light the button, nor does a pointer over an inactive
    // program.
    if (!hover_ && (QApplication::mouseButtons() & Qt::LeftButton)) {
        return;
    }
    if (QApplication::activeWindow() == nullptr || !isEnabled()) {
        return;
    }
    hover_ = true;
    update();
}

void CRoundButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (hover_) {
        hover_ = false;
        update();
    }
}

void CRoundButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        hover_ = false;
    }
    // A desktop switching to a dark theme changes the palette of a running program.
    if (event->type() == QEvent::PaletteChange) {
        ReadColours();
        update();
    }
}

bool CRoundButton::hitButton(const QPoint& pos) const {
    // Before the first resize there is no mask, and the plain rectangle test applies.
    return mask().isEmpty() ? QPushButton::hitButton(pos) : mask().contains(pos);
}

}  // namespace kuren
