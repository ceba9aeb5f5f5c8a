/*
 * Checks that a CUrlListBatch scope holds back row-change notices and sends them to the observer
 * as one merged range when the outermost batch ends. Removals, insertions, reorders and clears
 * flush the held range before their own notice. ChangeLog records each notice as text. The fixture
 * adds its ten rows before attaching the log, so those inserts never appear in it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_store_test.h"

namespace kuren {
namespace {

// Keeps the notices as text, checking each change against the rows that exist at the time.
class ChangeLog : public IUrlListObserver {
  public:
    // Holds a reference to the list, so the log must not outlive the list it watches.
    explicit ChangeLog(const CUrlList& list) : list_(list) {}
    void RowsAboutToBeInserted(int first, int last) override { Add("insert", first, last); }
    void RowsInserted() override {}
    void RowsAboutToBeRemoved(int first, int last) override { Add("remove", first, last); }
    void RowsRemoved() override {}
    void RowsChanged(int first, int last) override {
        // A change range flushed after its rows are gone would point past the end, so each range
        // is checked against RowCount at the moment it is told.
        EXPECT_LT(last, list_.RowCount());
        Add("change", first, last);
    }
    void RowsAboutToBeReordered() override { log.push_back("reorder"); }
    void RowsReordered(const std::vector<int>&) override {}
    void AboutToReset() override { log.push_back("reset"); }
    void ResetDone() override {}

    std::vector<std::string> log;

  private:
    void Add(const char* what, int first, int last) {
        log.push_back(std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last));
    }
    const CUrlList& list_;
};

class UrlListBatchTest : public test::RowStoreTest {
  protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            list.AddUrl("http://h/" + std::to_string(i) + ".jpg");
        }
        list.SetObserver(&changes);
    }
    // Built from the base fixture's list but attached only at the end of SetUp, so the log starts
    // empty.
    ChangeLog changes{list};
};

TEST_F(UrlListBatchTest, ChangesInsideABatchBecomeOneRangeAtItsEnd) {
    {
        CUrlListBatch outer(list);
        for (int row = 2; row < 8; ++row) {
            list.SetState(row, UrlState::Done);
            list.SetText(row, UrlColumn::Status, "終了");
        }
        {
            CUrlListBatch inner(list);
            list.SetText(9, UrlColumn::Time, "12:00");
        }
        EXPECT_TRUE(changes.log.empty()) << "the inner batch end does not flush";
    }
    // Rows 2 to 7 and row 9 merge into the span 2-9, from the lowest to the highest touched row.
    // Row 8 is inside the span although it never changed.
    EXPECT_EQ(changes.log, std::vector<std::string>{"change 2-9"});
    list.SetState(0, UrlState::Failed);
    EXPECT_EQ(changes.log.back(), "change 0-0") << "outside a batch every change is told";
}

TEST_F(UrlListBatchTest, StructuralChangesFlushTheHeldBackRangeFirst) {
    {
        CUrlListBatch batch(list);
        list.SetState(8, UrlState::Done);
        list.SetState(9, UrlState::Done);
        // Rows 8 and 9 are held as "change 8-9" and flushed before "remove 9-9". The later changes
        // to rows 1, 0 and 3 are each flushed before the insert, the reorder and the clear that
        // follow them. After the removal nine rows remain, so the new URL is inserted at row 9.
        list.DeleteSelected({9});
        list.SetState(1, UrlState::Retry);
        list.AddUrl("http://h/new.jpg");
        list.SetState(0, UrlState::Retry);
        list.ShuffleSort();
        list.SetState(3, UrlState::Retry);
        list.ClearAll();
    }
    // No held range is merged across a structural notice, so each change appears just before the
    // insert, remove or reorder that ended its stretch.
    EXPECT_EQ(changes.log,
              (std::vector<std::string>{"change 8-9", "remove 9-9", "change 1-1", "insert 9-9",
                                        "change 0-0", "reorder", "change 3-3", "remove 0-9"}));
}

}  // namespace
}  // namespace kuren
