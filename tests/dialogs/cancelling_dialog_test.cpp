/*
 * Checks CCancellingDialog, the notice built from a CWorkerStopList of stop targets and a release
 * callback. It must close by itself with Accepted once nothing is left running, call the callback
 * exactly once, and ignore reject until then. The second test runs a real CPassDriver against a
 * server that holds its replies, so three workers are stuck mid-download when the notice is made.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include <string>

#include "dialogs/cancelling_dialog.h"
#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "engine/window/qt_wait.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;

TEST(CancellingDialog, WithNothingToWaitForItClosesAtOnce) {
    int released = 0;
    // An empty target list leaves nothing to wait for, so exec returns at once and the callback
    // has run once.
    CCancellingDialog notice(CWorkerStopList({}, [&released] { ++released; }));
    const QLabel* text = notice.findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), "ｷｬﾝｾﾙ処理中…");
    EXPECT_EQ(notice.exec(), QDialog::Accepted);
    EXPECT_EQ(released, 1);
}

class CancellingRunTest : public testing::RunTest {};

TEST_F(CancellingRunTest, StopsEveryWorkerWithoutBlockingTheWindow) {
    // Three connections and three held URLs give each worker one request that never finishes.
    settings.connectionCount = 3;
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/held" + std::to_string(i);
        list.AddUrl(server.Url(path));
        server.Route(path, Reply().Hold().Send("HTTP/1.1 200 OK\r\n\r\nnever"));
    }
    CPassDriver::Options options;
    options.workingFolder = root;
    options.tempFolder = temp;
    CPassDriver driver(list, settings, options);
    ASSERT_TRUE(driver.StartRun().started);
    // Waits until all three workers are connected, so the notice is built while every one of them
    // is blocked.
    ASSERT_TRUE(server.WaitForConnections(3));

    int released = 0;
    CCancellingDialog notice(
        CWorkerStopList(StopTargetsOf(driver.CollectWorkers()), [&] { ++released; }));
    // Building the notice from the workers has already stopped the driver.
    EXPECT_TRUE(driver.Stopped());
    notice.show();
    // Escape does not close it while the workers may still run.
    notice.reject();
    EXPECT_TRUE(notice.isVisible());
    // The window thread goes on handling events until the notice closes itself.
    ASSERT_TRUE(test::WaitFor([&] { return !notice.isVisible(); }));
    EXPECT_EQ(notice.result(), QDialog::Accepted);
    EXPECT_EQ(released, 1);
    for (int i = 0; i < driver.WorkerCount(); ++i) {
        EXPECT_FALSE(driver.worker(i).IsRunning());
    }

    driver.RunToEnd();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list.Text(row, UrlColumn::Status), "ｷｬﾝｾﾙ");
    }
    // Ends the connections the server still holds open.
    server.ReleaseHolds();
}

}  // namespace
}  // namespace kuren
