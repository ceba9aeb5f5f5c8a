#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include "main_dialog_fixture.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "platform/ini_file.h"

namespace kuren {
namespace {

struct WindowKeys {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const WindowKeys&) const = default;
};

class MainWindowPlaceTest : public test::MainDialogTest {
  protected:
    std::string Ini() { return work.File("KUREN.INI"); }
    WindowKeys Keys() {
        const std::string ini = Ini();
        return {IniGetInt(ini, "WINDOW", "LEFT", 0), IniGetInt(ini, "WINDOW", "TOP", 0),
                IniGetInt(ini, "WINDOW", "RIGHT", 0), IniGetInt(ini, "WINDOW", "BOTTOM", 0)};
    }
    void WriteKeys(const WindowKeys& keys) {
        const std::string ini = Ini();
        IniWriteString(ini, "WINDOW", "LEFT", std::to_string(keys.left));
        IniWriteString(ini, "WINDOW", "TOP", std::to_string(keys.top));
        IniWriteString(ini, "WINDOW", "RIGHT", std::to_string(keys.right));
        IniWriteString(ini, "WINDOW", "BOTTOM", std::to_string(keys.bottom));
    }
    // One start and close, as the user does it.
    void StartAndClose() {
        CMainDialog& w = Open();
        QCoreApplication::processEvents();
        w.close();
        dialog.reset();
    }
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

std::ostream& operator<<(std::ostream& out, const WindowKeys& k) {
    return out << k.left << "," << k.top << "," << k.right << "," << k.bottom;
}

// What a close writes is what the next start restores: starts leave the window where it was.
TEST_F(MainWindowPlaceTest, StartsAndClosesLeaveTheSavedPlaceAlone) {
    const QSize minimum = Open().minimumSize();
    dialog.reset();
    const WindowKeys saved{30, 40, 30 + minimum.width() + 50, 40 + minimum.height() + 40};
    WriteKeys(saved);
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        CMainDialog& w = Open();
        EXPECT_EQ(w.pos(), QPoint(30, 40));
        EXPECT_EQ(w.size(), QSize(minimum.width() + 50, minimum.height() + 40));
        w.close();
        dialog.reset();
        EXPECT_EQ(Keys(), saved);
    }
}

// Keys from a damaged file give a window on the screen at the first-start size, and are not
// written back.
TEST_F(MainWindowPlaceTest, DamagedKeysGiveAWindowOnTheScreen) {
    const QSize firstSize = Open().size();
    dialog.reset();
    const QRect screen = Screen();
    const WindowKeys damaged[] = {
        {-99999, 0, 5, 300},                                     // 5 pixels on the screen
        {10, 10, 20, 20},                                        // below the minimum
        {0, 0, screen.width() * 3, screen.height() * 3},         // larger than the screen
        {screen.width() + 500, 10, screen.width() + 1100, 500},  // on a screen that is gone
        {100, -400, 700, 0},                                     // title bar above the screen
        {-2000000000, -2000000000, 2000000000, 2000000000},      // beyond any arithmetic
    };
    for (const WindowKeys& keys : damaged) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        WriteKeys(keys);
        CMainDialog& w = Open();
        EXPECT_EQ(w.size(), firstSize);
        EXPECT_TRUE(screen.contains(w.frameGeometry()));
        const QRect placed(w.pos(), w.size());
        w.close();
        dialog.reset();
        EXPECT_EQ(Keys(), (WindowKeys{placed.left(), placed.top(), placed.left() + placed.width(),
                                      placed.top() + placed.height()}));
    }
}

// Without saved keys the window opens centred on the primary screen, wide enough for every
// column at its width and the URL column readable; the template size stays the smallest.
TEST_F(MainWindowPlaceTest, AFirstStartShowsEveryColumn) {
    CMainDialog& w = Open();
    QCoreApplication::processEvents();
    QHeaderView* header = w.View().header();
    EXPECT_GE(header->sectionSize(ColumnIndex(UrlColumn::Url)), 300);
    EXPECT_GE(w.View().viewport()->width(), header->length());
    EXPECT_GT(w.width(), w.minimumSize().width());
    EXPECT_GT(w.height(), w.minimumSize().height());
    const QRect screen = Screen();
    EXPECT_TRUE(screen.contains(w.frameGeometry()));
    EXPECT_LE(std::abs(w.frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(w.frameGeometry().center().y() - screen.center().y()), 2);

    // Its place is kept from then on.
    const QPoint corner = w.pos();
    const QSize size = w.size();
    w.close();
    dialog.reset();
    StartAndClose();
    EXPECT_EQ(Keys(), (WindowKeys{corner.x(), corner.y(), corner.x() + size.width(),
                                  corner.y() + size.height()}));
}

}  // namespace
}  // namespace kuren
