#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

namespace kuren {

// Dialog units of a widget's font, as the window layouts are drawn up in: a horizontal unit
// is a quarter of the average letter width, a vertical unit an eighth of the line height. The
// average keeps its fraction: rounded to a whole pixel first, its error grows with the units,
// to some 20 pixels across the main window, enough to push its last menu off the menu bar.
class CDialogUnits {
  public:
    explicit CDialogUnits(const QWidget& widget) {
        const QFontMetrics metrics(widget.font());
        static const QString kLetters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        lettersWidth_ = metrics.horizontalAdvance(kLetters);
        baseY_ = metrics.height();
    }
    // units * (lettersWidth / 52) / 4, rounded.
    int X(int units) const {
        return (units * lettersWidth_ + 2 * kLetterCount) / (4 * kLetterCount);
    }
    int Y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }

  private:
    static constexpr int kLetterCount = 52;
    int lettersWidth_ = 0;
    int baseY_ = 0;
};

}  // namespace kuren
