#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <vector>

namespace kuren {

// One pixel of a round button's rim.
struct RimPixel {
    int x = 0;
    int y = 0;
    QColor colour;
};

// Geometry of a round button for a client rectangle of w by h pixels.
struct RoundButtonGeometry {
    bool wide = false;  // wider than high: an oval; otherwise a circle of the width
    int width = 0;
    int height = 0;  // the width when not wide
    int centreX = 0;
    int centreY = 0;
    int radius = 0;
    int leftCapX = 0;
    int rightCapX = 0;

    static RoundButtonGeometry For(int w, int h);
};

// The colour of a rim point at `angle` (radians, y downward) between the first colour, full
// at the upper left, and the second, full opposite it.
QColor RimColour(double angle, const QColor& first, const QColor& second);

// The shaded points of the two half circles of radius `radius` around the caps.
void AddRimHalves(const RoundButtonGeometry& g, int radius, const QColor& first,
                  const QColor& second, std::vector<RimPixel>& out);

// The whole two-pixel rim, raised or sunken, with the four system colours.
struct RimColours {
    QColor highlight;
    QColor light;
    QColor darkShadow;
    QColor shadow;
};
std::vector<RimPixel> RimPixels(const RoundButtonGeometry& g, bool sunken, const RimColours& c);

// The same rim for a screen with `ratio` device pixels to a logical one: two logical pixels
// wide, shaded per device pixel. `g` is in logical pixels, the points in device pixels. At
// ratio 1 these are the points of RimPixels.
std::vector<RimPixel> RimPixelsAt(const RoundButtonGeometry& g, bool sunken, const RimColours& c,
                                  double ratio);

// The rim colours of a palette. When neither outer colour stands out against the face (a dark
// palette's bevel colours sit close to its face), the one on the far side from the face is
// moved until it does, so that the lit rim can be seen.
RimColours RimColoursFor(const QPalette& palette);

// A button icon drawn from an SVG resource, kept readable on the palette's button face.
QIcon ButtonIcon(const QString& path);

// An icon-only push button with an oval shape, a flat face and a lit two-pixel rim while the
// pointer is over it (raised) or it is pressed (sunken).
class CRoundButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CRoundButton(QWidget* parent = nullptr);

    bool Hover() const { return hover_; }
    const RoundButtonGeometry& Geometry() const { return geometry_; }
    // Where the icon is drawn: shifted one pixel right and down while pressed.
    QPoint IconOrigin() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    void UpdateShape();
    void ReadColours();

    RimColours colours_;
    QColor face_;
    RoundButtonGeometry geometry_;
    bool hover_ = false;
};

}  // namespace kuren
