#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

namespace kuren {

// Dialog units of a widget's font, as the window layouts are drawn up in: a horizontal unit
// is a quarter of the average letter width, a vertical unit an eighth of the line height.
class CDialogUnits {
  public:
    explicit CDialogUnits(const QWidget& widget) {
        const QFontMetrics metrics(widget.font());
        static const QString kLetters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX_ = (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
        baseY_ = metrics.height();
    }
    int X(int units) const { return (units * baseX_ + 2) / 4; }
    int Y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }

  private:
    int baseX_ = 6;
    int baseY_ = 13;
};

}  // namespace kuren
