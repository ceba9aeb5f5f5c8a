/*
 * Tests CUrlListModel as a Qt item model over a CUrlList store. Each fixture builds the store over
 * default CAppSettings and CExtractOptions, and a QAbstractItemModelTester checks the model's
 * rules after every change the store reports. The tests drive changes through the store, never the
 * model, and then read rows, cells, images and signals back through the model. Changed rows are
 * held back until the event loop runs. They then come out as a single dataChanged spanning the
 * lowest to the highest changed row over all columns. A pending change is flushed at once when
 * rows are removed.
 */
#include "mainwindow/url_list_model.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kuren {
namespace {

class UrlListModelTest : public ::testing::Test {
  protected:
    void AddNumbered(int count) {
        for (int i = 0; i < count; ++i) {
            list.AddUrl("http://h" + std::to_string(i % 3) + "/" + std::to_string(i) + ".jpg");
        }
    }

    // Members are built in this order because each one needs the one before it: list takes
    // settings and options, model takes list, and tester takes model.
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
    CUrlListModel model{list};
    // Fatal mode stops the test at the first model rule that a store operation breaks, so each
    // operation below is checked as it happens, not only at the end.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(UrlListModelTest, ShowsTheStoreWithoutACopyThroughEveryOperation) {
    AddNumbered(20);
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.data(model.index(4, ColumnIndex(UrlColumn::Url)), Qt::DisplayRole).toString(),
              QString::fromStdString(list.Text(4, UrlColumn::Url)));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ"));

    // This repeats the URL of row 0, so RemoveDuplicates has one row to remove.
    list.AddUrl("http://h0/0.jpg");  // a duplicate
    list.RemoveDuplicates();
    list.DeleteSelected({0, 1, 5, 7, 8, 9});
    list.UndoDelete();
    list.ShuffleSort();
    bool ascending = true;
    list.SortByColumn(UrlColumn::Url, ascending);
    list.SetEnabled({2, 3}, UrlState::Disabled);
    list.ClearAll();
    list.UndoDelete();
    // Changes held back for the event loop are flushed here before the row counts are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), list.RowCount());
}

TEST_F(UrlListModelTest, EachStateHasItsOwnImage) {
    AddNumbered(5);
    std::vector<qint64> keys;
    for (int state = 0; state < 5; ++state) {
        list.SetState(state, static_cast<UrlState>(state));
        QPixmap image =
            model.data(model.index(state, ColumnIndex(UrlColumn::Status)), Qt::DecorationRole)
                .value<QIcon>()
                .pixmap(QSize(12, 12), 1.0);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(12, 12));
        // The cache key of each state's image must not match the key of any earlier state, so all
        // five states have distinct images.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), image.toImage().cacheKey()), 0);
        keys.push_back(image.toImage().cacheKey());
    }
    // Only the Status column carries a decoration; asking the Url column for one gives an invalid
    // QVariant.
    EXPECT_FALSE(
        model.data(model.index(0, ColumnIndex(UrlColumn::Url)), Qt::DecorationRole).isValid());
}

TEST_F(UrlListModelTest, ManyChangedRowsBecomeOneDataChanged) {
    AddNumbered(1000);
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    for (int row = 10; row < 900; ++row) {
        list.SetState(row, UrlState::Done);
        list.SetText(row, UrlColumn::Status, "終了");
    }
    // No signal is sent while rows change. One signal from row 10 to row 899 comes out only once
    // processEvents runs.
    EXPECT_EQ(spy.count(), 0) << "reported when the event loop runs";
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toModelIndex().row(), 10);
    EXPECT_EQ(spy[0][1].toModelIndex().row(), 899);

    // Changes held back then a removal: reported before the rows go, within range.
    list.SetState(999, UrlState::Failed);
    // Deleting a row with a pending change sends that change first, while row 999 still exists.
    // Nothing is left for the next processEvents.
    list.DeleteSelected({999});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toModelIndex().row(), 999);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(UrlListModelTest, RowsChangedInAnyOrderAreOneDataChangedOverAllOfThem) {
    AddNumbered(10);
    struct Case {
        std::vector<int> rows;  // in the order they change
        int first, last;
    };
    // Each case lists rows in the order they change. The signal must span the smallest to the
    // largest whatever the order; for example, {4, 8, 1} gives 1 to 8, and the repeated 6 gives
    // the single row 6.
    const Case cases[] = {
        {{5, 2}, 2, 5}, {{2, 5}, 2, 5}, {{7, 3, 5}, 3, 7}, {{4, 8, 1}, 1, 8}, {{6, 6}, 6, 6},
    };
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rows));
        spy.clear();
        for (int row : c.rows) {
            list.SetState(row, UrlState::Done);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(spy.count(), 1);
        const QModelIndex topLeft = spy[0][0].toModelIndex();
        const QModelIndex bottomRight = spy[0][1].toModelIndex();
        EXPECT_EQ(topLeft.row(), c.first);
        EXPECT_EQ(bottomRight.row(), c.last);
        EXPECT_EQ(topLeft.column(), 0);
        // The span covers every column, from 0 to kColumnCount - 1, not only the columns touched.
        EXPECT_EQ(bottomRight.column(), kColumnCount - 1);
    }
}

TEST_F(UrlListModelTest, ABatchOfTheStoreIsOneNoticeAndOneDataChanged) {
    std::vector<CUrlRow> rows(100000);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].Field(UrlColumn::Url) = "http://h/" + std::to_string(i);
    }
    list.InsertRows(0, std::move(rows));
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    {
        CUrlListBatch batch(list);
        for (int row = 0; row < list.RowCount(); ++row) {
            list.SetState(row, UrlState::Retry);
            list.SetText(row, UrlColumn::Status, "待機");
            list.SetText(row, UrlColumn::Time, "12:00");
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    // DataChangedCount confirms from the model's side the single emission the spy saw.
    EXPECT_EQ(model.DataChangedCount(), 1);
}

// Sorting b, a, c by URL moves the index held at row 1 (a) to row 0. The index at row 2 (c) stays
// at row 2, and the moved index still reads a's URL.
TEST_F(UrlListModelTest, PersistentIndicesFollowTheirRowsThroughASort) {
    list.AddUrl("http://b/2.jpg");
    list.AddUrl("http://a/1.jpg");
    list.AddUrl("http://c/3.jpg");
    QPersistentModelIndex a(model.index(1, ColumnIndex(UrlColumn::Url)));
    QPersistentModelIndex c(model.index(2, ColumnIndex(UrlColumn::Short)));
    bool ascending = true;
    list.SortByColumn(UrlColumn::Url, ascending);
    EXPECT_EQ(a.row(), 0);
    EXPECT_EQ(a.column(), ColumnIndex(UrlColumn::Url));
    EXPECT_EQ(c.row(), 2);
    EXPECT_EQ(a.data().toString(), QStringLiteral("http://a/1.jpg"));
}

}  // namespace
}  // namespace kuren
