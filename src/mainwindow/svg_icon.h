#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPalette>
#include <optional>

namespace kuren {

// WCAG 2 contrast ratio of two colours, from 1 (same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// WCAG's minimum for graphics that carry meaning (status images, button icons).
constexpr double kMinimumGraphicContrast = 3.0;

// True when white stands out more against `background` than black does.
bool IsDarkBackground(const QColor& background);

// `colour` moved in lightness away from `background` (hue and saturation kept) until it reaches
// `minimum` contrast against it, or as far as white or black allows.
QColor Distinct(const QColor& colour, const QColor& background,
                double minimum = kMinimumGraphicContrast);

// The drawing with every #rrggbb colour that falls short of the minimum against a dark
// background lightened; on a light background the drawing stays as it was drawn.
QByteArray ReadableOn(const QByteArray& svg, const QColor& background);

// An icon drawn from an SVG resource at whatever size and pixel ratio it is asked for. With a
// role, its colours are kept readable against that role of the application palette at the
// time of drawing, so it follows a change to a dark palette.
QIcon SvgIcon(const QString& path, std::optional<QPalette::ColorRole> background = std::nullopt);

}  // namespace kuren
