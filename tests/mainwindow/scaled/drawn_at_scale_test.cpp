// Run at scale factor 2 (QT_SCALE_FACTOR, as a user sets it for a high-resolution screen):
// status images and round buttons are drawn at the device's pixels, never scaled up.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <cmath>

#include <gtest/gtest.h>

#include "mainwindow/round_button.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "settings/app_settings.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

constexpr int kStatusCount = 5;
constexpr int kStatusSize = 12;
constexpr int kIconSize = 32;

// Sum of squared alpha steps between neighbours. A crisp edge is one steep step per device
// pixel of its length, so a true 2x drawing has about twice the energy of the 1x one, while the
// 1x one scaled up has about the same (its steps are as many again but half as steep).
double EdgeEnergy(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    double energy = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            if (x + 1 < image.width()) {
                energy += std::pow(a - qAlpha(image.pixel(x + 1, y)), 2);
            }
            if (y + 1 < image.height()) {
                energy += std::pow(a - qAlpha(image.pixel(x, y + 1)), 2);
            }
        }
    }
    return energy;
}

// The image as device pixels, its ratio set aside, in one format for comparing.
QImage Pixels(QImage image) {
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_RGB32);
}

// An icon's 2x drawing laid on a background colour, as a widget shows it.
QImage OnBackground(const QIcon& icon, int size, const QColor& background) {
    QImage out(2 * size, 2 * size, QImage::Format_RGB32);
    out.fill(background);
    QImage drawn = icon.pixmap(QSize(size, size), 2.0).toImage();
    drawn.setDevicePixelRatio(1.0);
    QPainter painter(&out);
    painter.drawImage(0, 0, drawn);
    return out;
}

bool Contains(const QImage& shot, const QRect& area, const QImage& part) {
    for (int y = area.top(); y + part.height() <= area.bottom() + 1; ++y) {
        for (int x = area.left(); x + part.width() <= area.right() + 1; ++x) {
            if (shot.copy(x, y, part.width(), part.height()) == part) {
                return true;
            }
        }
    }
    return false;
}

class ScaledListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
        for (int state = 0; state < kStatusCount; ++state) {
            list.AddUrl("http://127.0.0.1:1/" + std::to_string(state));
            list.SetState(state, static_cast<UrlState>(state));
        }
    }
    QIcon StatusIcon(int state) const {
        return model.data(model.index(state, ColumnIndex(UrlColumn::Status)), Qt::DecorationRole)
            .value<QIcon>();
    }

    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
    CUrlListModel model{list};
};

TEST_F(ScaledListTest, StatusImagesAreDrawnAtTwiceThePixelsNotScaledUp) {
    for (int state = 0; state < kStatusCount; ++state) {
        SCOPED_TRACE(state);
        const QIcon icon = StatusIcon(state);
        const QPixmap one = icon.pixmap(QSize(kStatusSize, kStatusSize), 1.0);
        const QPixmap two = icon.pixmap(QSize(kStatusSize, kStatusSize), qApp->devicePixelRatio());
        EXPECT_EQ(one.size(), QSize(kStatusSize, kStatusSize));
        EXPECT_EQ(two.size(), QSize(2 * kStatusSize, 2 * kStatusSize));
        EXPECT_EQ(two.devicePixelRatio(), 2.0);
        EXPECT_EQ(two.deviceIndependentSize(), QSizeF(kStatusSize, kStatusSize));
        const QImage upscaled = one.toImage().scaled(
            2 * kStatusSize, 2 * kStatusSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double base = EdgeEnergy(one.toImage());
        EXPECT_GT(EdgeEnergy(two.toImage()), 1.5 * base);
        EXPECT_LT(EdgeEnergy(upscaled), 1.5 * base);  // the measure tells the two apart
    }
}

// The list view on a ratio-2 screen shows each row's status image as the 2x drawing.
TEST_F(ScaledListTest, ListViewShowsTheTwiceSizeImage) {
    CUrlListView view(list);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    const QImage shot = Pixels(view.grab().toImage());
    ASSERT_EQ(shot.size(), view.size() * 2);

    const QColor base = view.palette().color(QPalette::Base);
    for (int state = 0; state < kStatusCount; ++state) {
        SCOPED_TRACE(state);
        const QRect cell = view.visualRect(model.index(state, 0))
                               .translated(view.viewport()->mapTo(&view, QPoint(0, 0)));
        const QRect area(cell.topLeft() * 2, cell.size() * 2);
        EXPECT_TRUE(Contains(shot, area, OnBackground(StatusIcon(state), kStatusSize, base)));
    }
}

// A hovered round button on a ratio-2 screen: the rim follows device pixels (it is no 1x rim
// with each pixel doubled) and the icon is the 2x drawing.
TEST(ScaledRoundButtonTest, RimAndIconUseTheDevicePixels) {
    QWidget window;
    window.resize(200, 100);
    CRoundButton button(&window);
    button.setGeometry(10, 10, 90, 36);
    button.setIcon(ButtonIcon(QStringLiteral(":/icons/icon147.svg")));
    window.show();
    QApplication::setActiveWindow(&window);
    QEnterEvent enter(QPointF(45, 18), QPointF(45, 18), QPointF(55, 28));
    QApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.Hover());
    const QImage shot = Pixels(button.grab().toImage());
    ASSERT_EQ(shot.size(), QSize(180, 72));

    // Pixel doubling leaves every aligned 2x2 block of one colour; the rim's curves do not.
    // Counted outside the icon, which is checked on its own below.
    const QRect iconArea(button.IconOrigin() * 2, QSize(2 * kIconSize, 2 * kIconSize));
    int mixedBlocks = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb c = shot.pixel(x, y);
            const bool mixed = shot.pixel(x + 1, y) != c || shot.pixel(x, y + 1) != c ||
                               shot.pixel(x + 1, y + 1) != c;
            mixedBlocks += mixed && !iconArea.intersects(QRect(x, y, 2, 2)) ? 1 : 0;
        }
    }
    EXPECT_GT(mixedBlocks, 50);
    // The top of the rim where the 1x rim has it (logical rows 1 and 2), now four device rows.
    const RimColours rim = RimColoursFor(button.palette());
    const int x = 2 * 28;  // left of the icon, inside the oval
    EXPECT_EQ(shot.pixel(x, 2), rim.highlight.rgb());
    EXPECT_EQ(shot.pixel(x, 3), rim.highlight.rgb());
    EXPECT_EQ(shot.pixel(x, 4), rim.light.rgb());
    EXPECT_EQ(shot.pixel(x, 5), rim.light.rgb());
    EXPECT_EQ(shot.pixel(x, 6), button.palette().color(QPalette::Button).rgb());

    // The icon at its 1x place, below the rim's top rows.
    const QImage icon =
        OnBackground(button.icon(), kIconSize, button.palette().color(QPalette::Button));
    const QPoint origin = button.IconOrigin() * 2;
    EXPECT_EQ(shot.copy(origin.x(), origin.y() + 8, 2 * kIconSize, 40),
              icon.copy(0, 8, 2 * kIconSize, 40));
}

}  // namespace
}  // namespace kuren
