/*
 * Draws SVG resources as icons at any size and pixel ratio asked for, and recolours them to stand
 * out on a dark palette background. SvgIcon hands a path to CSvgIconEngine, which reads the file
 * once. Its paint, pixmap and scaledPixmap calls all end in RenderPixels, which finds the palette
 * colour behind the icon and renders one pixmap per path, pixel size, mode and that colour, or
 * takes it from the pixmap cache. ReadableOn passes each #rrggbb colour through Distinct, which
 * steps lightness until ContrastRatio reaches the minimum.
 */
#include "mainwindow/svg_icon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "mainwindow/resources.h"

namespace kuren {

namespace {

// Turns an 8-bit sRGB channel into linear light: after dividing by 255, values up to 0.04045 lie
// on the straight segment and larger ones on the 2.4 power curve, so 0 gives 0.0 and 255 gives
// 1.0.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance with the green-heavy channel weights, from 0.0 for black to 1.0 for white.
double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

// Lightness moves in steps of this many (of 255) until the contrast is reached.
constexpr int kLightnessStep = 4;

class CSvgIconEngine final : public QIconEngine {
  public:
    // If the file cannot be opened, svg_ stays empty, isNull is true and every render returns a
    // null pixmap.
    CSvgIconEngine(QString path, std::optional<QPalette::ColorRole> background)
        : path_(std::move(path)), background_(background) {
        EnsureResources();
        QFile file(path_);
        if (file.open(QIODevice::ReadOnly)) {
            svg_ = file.readAll();
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The rect is in logical pixels, so the device's ratio is needed to render sharp pixels; a
        // painter without a device is treated as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, Render(rect.size(), ratio, mode));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // With ratio 1 the requested size is used directly as the pixel size.
        return Render(size, 1.0, mode);
    }

    // Qt asks for the device pixels here, with the ratio they are for.
    QPixmap scaledPixmap(const QSize& pixels, QIcon::Mode mode, QIcon::State,
                         qreal scale) override {
        return RenderPixels(pixels, scale, mode);
    }

    // The copy carries the path, the role and the SVG bytes; rendered pixmaps are shared anyway,
    // because the cache key depends only on what is drawn.
    QIconEngine* clone() const override { return new CSvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("kuren-svg"); }
    bool isNull() override { return svg_.isEmpty(); }

  private:
    CSvgIconEngine(const CSvgIconEngine&) = default;

    // A logical size at a pixel ratio: drawn at the device's own pixels, never scaled up.
    QPixmap Render(const QSize& size, qreal ratio, QIcon::Mode mode) const {
        // For example, 16x16 at ratio 1.5 renders 24x24 device pixels, which are then marked 1.5
        // so they cover 16x16 logical pixels.
        return RenderPixels((QSizeF(size) * ratio).toSize(), ratio, mode);
    }

    QPixmap RenderPixels(const QSize& pixels, qreal ratio, QIcon::Mode mode) const {
        if (svg_.isEmpty() || pixels.isEmpty()) {
            return {};
        }
        // The palette is read at every render, so after a palette change the cache key differs and
        // the icon is drawn again in the new colours. Without a role, white only enters the key;
        // the colours are not changed.
        const QColor behind =
            background_ ? QGuiApplication::palette().color(*background_) : QColor(Qt::white);
        const QString cacheKey = QStringLiteral("kuren-svg:%1:%2x%3:%4:%5")
                                     .arg(path_)
                                     .arg(pixels.width())
                                     .arg(pixels.height())
                                     .arg(static_cast<int>(mode))
                                     .arg(behind.rgba());
        QPixmap out;
        // On a cache miss the image starts fully transparent, so the parts the SVG leaves empty
        // stay see-through.
        if (!QPixmapCache::find(cacheKey, &out)) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // With a role, the colours are rewritten before parsing; on a light background
            // ReadableOn returns the bytes as they are.
            QSvgRenderer renderer(background_ ? ReadableOn(svg_, behind) : svg_);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            out = QPixmap::fromImage(std::move(image));
            // generatedIconPixmap needs a widget application and its style, so in a process
            // without QApplication the other modes look like Normal.
            if (mode != QIcon::Normal &&
                qobject_cast<QApplication*>(QCoreApplication::instance())) {
                // Disabled and selected looks as the style makes them for any other icon.
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                out = QApplication::style()->generatedIconPixmap(mode, out, &option);
            }
            QPixmapCache::insert(cacheKey, out);
        }
        // The cached pixmap holds pixels only; the ratio is set on the returned copy each time, so
        // the same pixels serve any ratio that asks for that pixel size.
        out.setDevicePixelRatio(ratio);
        return out;
    }

    QString path_;
    std::optional<QPalette::ColorRole> background_;
    QByteArray svg_;
};

}  // namespace

// Symmetric in its arguments: white against black gives (1.0 + 0.05) / (0.0 + 0.05) = 21, and any
// colour against itself gives 1.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On white, the contrast with white is 1 and with black 21, so white counts as light; on black it
// is the reverse.
bool IsDarkBackground(const QColor& background) {
    return ContrastRatio(background, Qt::white) > ContrastRatio(background, Qt::black);
}

// The direction comes from the background alone. Lightness moves in steps of kLightnessStep,
// clamped to 0..255, until the contrast holds or the end is reached: from 250, lightening goes to
// 254, then 255, and stops there even if still short. A colour that already meets the minimum
// comes back unchanged, converted to RGB.
QColor Distinct(const QColor& colour, const QColor& background, double minimum) {
    const bool lighten = IsDarkBackground(background);
    QColor hsl = colour.toHsl();
    int lightness = hsl.lightness();
    while (ContrastRatio(hsl, background) < minimum &&
           (lighten ? lightness < 255 : lightness > 0)) {
        lightness = std::clamp(lightness + (lighten ? kLightnessStep : -kLightnessStep), 0, 255);
        hsl.setHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, hsl.alpha());
    }
    return hsl.toRgb();
}

QByteArray ReadableOn(const QByteArray& svg, const QColor& background) {
    if (!IsDarkBackground(background)) {
        return svg;
    }
    // The word boundary after six hex digits rejects longer runs, so eight-digit forms such as
    // #rrggbbaa, and three-digit forms, are left untouched.
    static const QRegularExpression kColour(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : kColour.globalMatch(text)) {
        // The text between two matches is copied verbatim; only the colour itself is replaced.
        out += QStringView(text).mid(last, match.capturedStart() - last);
        // name() writes lowercase #rrggbb, so the replacement is the same length as the match.
        out += Distinct(QColor(match.captured()), background).name();
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

QIcon SvgIcon(const QString& path, std::optional<QPalette::ColorRole> background) {
    // The QIcon takes ownership of the engine.
    return QIcon(new CSvgIconEngine(path, background));
}

}  // namespace kuren
