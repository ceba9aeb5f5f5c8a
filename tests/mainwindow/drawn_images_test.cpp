// Status images and round buttons stay readable on light and dark palettes.
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include <gtest/gtest.h>

#include "mainwindow/round_button.h"
#include "mainwindow/svg_icon.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

constexpr int kStatusCount = 5;
constexpr int kStatusSize = 12;
constexpr int kButtonIconSize = 32;
const char* const kButtonIcons[] = {":/icons/icon145.svg", ":/icons/icon146.svg",
                                    ":/icons/icon147.svg", ":/icons/icon148.svg"};

// A dark palette built the way Fusion builds its own from a window colour.
QPalette DarkPalette(const QColor& window, const QColor& base, const QColor& text) {
    const QColor dark = window.darker(150);
    QPalette p(text, window, window.lighter(150), dark, window.darker(130), text, base);
    p.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Shadow, dark.darker(135));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::WindowText, text);
    return p;
}

struct NamedPalette {
    const char* name;
    QPalette palette;
    bool dark;
};

std::vector<NamedPalette> Palettes() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return {
        {"Fusion light", fusion->standardPalette(), false},
        // Qt's own dark Fusion colours.
        {"Fusion dark", DarkPalette(QColor(50, 50, 50), QColor(36, 36, 36), QColor(240, 240, 240)),
         true},
        // A desktop dark theme with a blue-grey window and a darker view.
        {"blue-grey dark",
         DarkPalette(QColor(0x31, 0x36, 0x3b), QColor(0x1b, 0x1e, 0x20), QColor(0xef, 0xf0, 0xf1)),
         true},
    };
}

// Sets the application palette for one test and puts the old one back.
class PaletteScope {
  public:
    explicit PaletteScope(const QPalette& palette) : old_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(old_); }

  private:
    QPalette old_;
};

// Colours of the shape's outline: fully opaque pixels beside (nearly) transparent ones, which
// are what meets the background.
std::vector<QColor> OutlineColours(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    auto clear = [&](int x, int y) {
        return !image.valid(x, y) || qAlpha(image.pixel(x, y)) < 128;
    };
    std::vector<QColor> out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255 &&
                (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1))) {
                out.push_back(QColor::fromRgb(image.pixel(x, y)));
            }
        }
    }
    return out;
}

double LowestContrast(const QImage& picture, const QColor& background) {
    const std::vector<QColor> outline = OutlineColours(picture);
    double lowest = outline.empty() ? 0 : 21;
    for (const QColor& colour : outline) {
        lowest = std::min(lowest, ContrastRatio(colour, background));
    }
    return lowest;
}

QIcon StatusIcon(const CUrlListModel& model, int state) {
    return model.data(model.index(state, ColumnIndex(UrlColumn::Status)), Qt::DecorationRole)
        .value<QIcon>();
}

class DrawnImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int state = 0; state < kStatusCount; ++state) {
            list.AddUrl("http://127.0.0.1:1/" + std::to_string(state));
            list.SetState(state, static_cast<UrlState>(state));
        }
    }
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
    CUrlListModel model{list};
};

TEST(ContrastTest, RatioFollowsWcag) {
    struct Case {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x2f, 0x6f, 0xc4), QColor(36, 36, 36), 3.10},
        {QColor(10, 20, 30), QColor(10, 20, 30), 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 0.01);
    }
    EXPECT_TRUE(IsDarkBackground(QColor(50, 50, 50)));
    EXPECT_FALSE(IsDarkBackground(QColor(239, 239, 239)));
}

TEST(ContrastTest, OnlyADarkBackgroundChangesADrawingAndOnlyItsFaintColours) {
    const QByteArray svg = "<svg><path fill=\"#801010\" stroke=\"#ffffff\"/></svg>";
    EXPECT_EQ(ReadableOn(svg, Qt::white), svg);
    EXPECT_EQ(ReadableOn(svg, QColor(239, 239, 239)), svg);

    const QColor dark(36, 36, 36);
    const QString lifted = QString::fromUtf8(ReadableOn(svg, dark));
    EXPECT_TRUE(lifted.contains(QStringLiteral("stroke=\"#ffffff\""))) << lifted.toStdString();
    const int at = lifted.indexOf(QStringLiteral("fill=\"#")) + 6;
    const QColor fill(lifted.mid(at, 7));
    EXPECT_GE(ContrastRatio(fill, dark), kMinimumGraphicContrast);
    EXPECT_EQ(fill.hsvHue(), QColor(0x80, 0x10, 0x10).hsvHue());  // still red
    // Black has no lightness to keep, yet still comes out readable.
    EXPECT_GE(ContrastRatio(Distinct(Qt::black, dark), dark), kMinimumGraphicContrast);
}

// Every status image and every button icon, by its outline, against the colour it is drawn
// on (the list's base, the button face) and against the base colour for both, in a light and
// two dark palettes.
TEST_F(DrawnImagesTest, StatusImagesAndButtonIconsStandOutOnLightAndDarkPalettes) {
    for (const NamedPalette& named : Palettes()) {
        SCOPED_TRACE(named.name);
        PaletteScope scope(named.palette);
        const QColor base = named.palette.color(QPalette::Base);
        const QColor face = named.palette.color(QPalette::Button);
        for (int state = 0; state < kStatusCount; ++state) {
            const QImage image =
                StatusIcon(model, state).pixmap(QSize(kStatusSize, kStatusSize), 2.0).toImage();
            EXPECT_GE(LowestContrast(image, base), kMinimumGraphicContrast) << "state " << state;
        }
        for (const char* path : kButtonIcons) {
            const QImage image = ButtonIcon(QString::fromLatin1(path))
                                     .pixmap(QSize(kButtonIconSize, kButtonIconSize), 2.0)
                                     .toImage();
            EXPECT_GE(LowestContrast(image, face), kMinimumGraphicContrast) << path;
            EXPECT_GE(LowestContrast(image, base), kMinimumGraphicContrast) << path;
        }
        // The lit rim: its outer ring stands out on one side at least, and a light palette's
        // bevel colours are used as they are.
        const RimColours rim = RimColoursFor(named.palette);
        EXPECT_GE(std::max(ContrastRatio(rim.highlight, face), ContrastRatio(rim.darkShadow, face)),
                  kMinimumGraphicContrast);
        if (!named.dark) {
            EXPECT_EQ(rim.highlight, named.palette.color(QPalette::Light));
            EXPECT_EQ(rim.darkShadow, named.palette.color(QPalette::Shadow));
        }
    }
}

TEST_F(DrawnImagesTest, LightPaletteKeepsTheDrawingsAsDrawn) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    PaletteScope scope(fusion->standardPalette());
    for (int state = 0; state < kStatusCount; ++state) {
        QFile file(QStringLiteral(":/status/state%1.svg").arg(state));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray svg = file.readAll();
        EXPECT_EQ(ReadableOn(svg, fusion->standardPalette().color(QPalette::Base)), svg);
    }
}

}  // namespace
}  // namespace kuren
