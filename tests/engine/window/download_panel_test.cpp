#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <string>
#include <vector>

#include "engine/run/progress_figures.h"
#include "engine/run/run_events.h"
#include "engine/window/download_panel.h"
#include "engine/window/run_event_post.h"
#include "qt_wait.h"

namespace kuren {
namespace {

struct ShownCase {
    const char* name;
    ProgressSnapshot progress;
    const char* percent;
    const char* time;
    const char* bytes;
    int bar;
    int barMaximum;  // 0: a busy bar
};

TEST(DownloadPanel, ShowsTheFiguresItIsGiven) {
    const ShownCase cases[] = {
        {"no length", {-1, 12345, -1, 12345, 2.0}, "不明", "不明", "12345 / 不明", 0, 0},
        {"half after 10 s",
         {3000000, 1500000, 3000000, 1500000, 10.0},
         "50%",
         "0:00:11",
         "1500.00K (150.00K/秒) / 3000.00Kﾊﾞｲﾄ",
         5000,
         10000},
        {"resumed, under 1 % of this response",
         {10000, 6020, 4000, 20, 0.5},
         "60%",
         "",
         "0.02K / 10.00Kﾊﾞｲﾄ",
         6020,
         10000},
    };
    CDownloadPanel panel;
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFigures figures;
        figures.statusLine = "受信)http://h/a.zip";
        ComputeFigures(figures, c.progress);
        panel.ShowFigures(figures);
        EXPECT_EQ(panel.statusLabel()->text().toStdString(), "受信)http://h/a.zip");
        EXPECT_EQ(panel.percentLabel()->text().toStdString(), c.percent);
        EXPECT_EQ(panel.timeLabel()->text().toStdString(), c.time);
        EXPECT_EQ(panel.bytesLabel()->text().toStdString(), c.bytes);
        EXPECT_EQ(panel.bar()->maximum(), c.barMaximum);
        if (c.barMaximum > 0) {
            EXPECT_EQ(panel.bar()->value(), c.bar);
        }
    }
    // A reset after a file of unknown size clears the bar and every figure; the status line
    // stays until the next one.
    PanelFigures figures;
    figures.statusLine = "接続)http://h/b.zip";
    ComputeFigures(figures, {-1, 1000, -1, 1000, 1.0});
    ResetFigures(figures);
    panel.ShowFigures(figures);
    EXPECT_EQ(panel.bar()->value(), 0);
    EXPECT_EQ(panel.bar()->maximum(), 10000);
    EXPECT_EQ(panel.percentLabel()->text(), "");
    EXPECT_EQ(panel.timeLabel()->text(), "");
    EXPECT_EQ(panel.bytesLabel()->text(), "");
    EXPECT_EQ(panel.statusLabel()->text().toStdString(), "接続)http://h/b.zip");
}

TEST(DownloadPanel, StartsEmptyWithTheButtonsOfTheTemplate) {
    CDownloadPanel panel;
    EXPECT_EQ(panel.statusLabel()->text(), "");
    EXPECT_EQ(panel.bytesLabel()->text(), "");
    EXPECT_EQ(panel.bar()->value(), 0);
    EXPECT_EQ(panel.cancelButton()->text().toStdString(), "ｷｬﾝｾﾙ");
    EXPECT_EQ(panel.stopAfterButton()->text().toStdString(), "予約");
    EXPECT_TRUE(panel.stopAfterButton()->isCheckable());
    EXPECT_FALSE(panel.StopAfterCurrent());
    // The tooltips tell that a button ends this connection only.
    EXPECT_EQ(panel.cancelButton()->toolTip().toStdString(),
              "この接続を今すぐ止めます（他の接続は続きます）");
    EXPECT_EQ(panel.stopAfterButton()->toolTip().toStdString(),
              "この接続を今のURLの後で止めます（他の接続は続きます）");
    // The controls sit inside the panel, the buttons to the right of the texts.
    for (QWidget* control :
         std::vector<QWidget*>{panel.statusLabel(), panel.bar(), panel.bytesLabel(),
                               panel.cancelButton(), panel.stopAfterButton()}) {
        EXPECT_TRUE(panel.rect().contains(control->geometry()))
            << control->metaObject()->className();
    }
    EXPECT_GE(panel.cancelButton()->x(), panel.statusLabel()->geometry().right());
    EXPECT_GT(panel.stopAfterButton()->y(), panel.cancelButton()->y());
}

TEST(DownloadPanel, PostedCommandsReachTheHandlerInOrder) {
    CDownloadPanel panel;
    std::vector<RunEvent> seen;
    panel.SetEventHandler([&seen](RunEvent event) { seen.push_back(event); });
    const std::vector<RunEvent> posted = {RunEvent::PanelReset, RunEvent::PanelStatus,
                                          RunEvent::PanelStatus, RunEvent::PanelProgress,
                                          RunEvent::PanelClose};
    CQtPoster poster(&panel);
    for (RunEvent event : posted) {
        poster.Post(event);
    }
    ASSERT_TRUE(test::WaitFor([&] { return seen.size() == posted.size(); }));
    EXPECT_EQ(seen, posted);
}

TEST(DownloadPanel, CancelHidesThePanelAndTheToggleReportsBothWays) {
    QWidget window;
    auto* panel = new CDownloadPanel(&window);
    window.show();
    ASSERT_TRUE(panel->isVisible());
    int cancels = 0;
    std::vector<bool> toggles;
    QObject::connect(panel, &CDownloadPanel::cancelRequested, [&cancels] { ++cancels; });
    QObject::connect(panel, &CDownloadPanel::stopAfterCurrentChanged,
                     [&toggles](bool stop) { toggles.push_back(stop); });

    panel->stopAfterButton()->click();
    EXPECT_TRUE(panel->StopAfterCurrent());
    panel->stopAfterButton()->click();
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));

    panel->cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(panel->isVisible());
}

}  // namespace
}  // namespace kuren
