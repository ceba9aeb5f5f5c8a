#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

// Records the notifications and checks that the row count moves as announced.
class Recorder : public IUrlListObserver {
  public:
    // Keeps a reference to the list, which must outlive the recorder. The fixture declares list
    // before recorder so that it is constructed first.
    explicit Recorder(const CUrlList& list) : list_(list) {}

    void RowsAboutToBeInserted(int first, int last) override {
        Log("insert " + Range(first, last));
        // The expected count is computed before the rows exist. For example, with 8 rows, "insert
        // 8-9" expects 8 + 2 = 10 afterwards.
        expected_ = list_.RowCount() + (last - first + 1);
    }
    void RowsInserted() override { EXPECT_EQ(list_.RowCount(), expected_); }
    void RowsAboutToBeRemoved(int first, int last) override {
        Log("remove " + Range(first, last));
        // The announced range must still exist when it is announced, so removals are reported
        // before the rows go.
        EXPECT_LT(last, list_.RowCount());
        expected_ = list_.RowCount() - (last - first + 1);
    }
    void RowsRemoved() override { EXPECT_EQ(list_.RowCount(), expected_); }
    void RowsChanged(int first, int last) override { Log("change " + Range(first, last)); }
    // A reorder keeps the count, and the permutation must have one old index for every row.
    void RowsAboutToBeReordered() override { expected_ = list_.RowCount(); }
    void RowsReordered(const std::vector<int>& oldIndexOfNew) override {
        EXPECT_EQ(static_cast<int>(oldIndexOfNew.size()), expected_);
        Log("reorder");
    }
    void AboutToReset() override { Log("reset"); }
    // Deliberately not logged, so a reset appears in the log as the single entry "reset".
    void ResetDone() override {}
    void UndoAvailabilityChanged(bool available) override {
        Log(available ? "undo on" : "undo off");
    }

    std::vector<std::string> log;

  private:
    static std::string Range(int first, int last) {
        return std::to_string(first) + "-" + std::to_string(last);
    }
    void Log(std::string entry) { log.push_back(std::move(entry)); }

    const CUrlList& list_;
    int expected_ = 0;
};

class ListEditTest : public ::testing::Test {
  protected:
    // Attached before any row is added, so AddNumbered also fills the log. Tests clear it before
    // the step they check.
    void SetUp() override { list.SetObserver(&recorder); }

    void AddNumbered(int count) {
        for (int i = 1; i <= count; ++i) {
            list.AddUrl("http://h/" + std::to_string(i));
        }
    }
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (int i = 0; i < list.RowCount(); ++i) {
            urls.push_back(list.Text(i, UrlColumn::Url));
        }
        return urls;
    }
    static std::vector<std::string> Numbered(std::initializer_list<int> numbers) {
        std::vector<std::string> urls;
        for (int n : numbers) {
            urls.push_back("http://h/" + std::to_string(n));
        }
        return urls;
    }

    CAppSettings settings;
    CExtractOptions options;
    // The list refers to settings and options, which are declared above it and so constructed
    // first.
    CUrlList list{settings, options};
    Recorder recorder{list};
};

TEST_F(ListEditTest, DeleteAndUndoPutTheRowsBackAtTheEndLastFirst) {
    AddNumbered(10);
    list.SetState(4, UrlState::Done);
    list.SetText(4, UrlColumn::Time, "12:00-12:01");
    recorder.log.clear();
    // Rows 1 and 4 hold h/2 and h/5. Removals are announced from the highest row down, each as a
    // one-row range, and the undo strings list row 4's record first.
    list.DeleteSelected({1, 4});
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"remove 4-4", "remove 1-1", "undo on"}));
    EXPECT_EQ(list.UndoStrings(),
              (std::vector<std::string>{"4\t-\t12:00-12:01\t\t5 / h\thttp://h/5\thttp://h/\t",
                                        "0\t-\t\t\t2 / h\thttp://h/2\thttp://h/\t"}));
    recorder.log.clear();
    // Undo appends the rows at the end: the 8 remaining rows are followed by rows 8-9, in
    // undo-string order (h/5, then h/2), with h/5's state and time restored.
    list.UndoDelete();
    ASSERT_EQ(recorder.log, (std::vector<std::string>{"insert 8-9", "undo off"}));
    EXPECT_FALSE(list.CanUndo());
    ASSERT_EQ(Urls(), Numbered({1, 3, 4, 6, 7, 8, 9, 10, 5, 2}));
    EXPECT_EQ(list.GetState(8), UrlState::Done);
    EXPECT_EQ(list.Text(8, UrlColumn::Time), "12:00-12:01");
    EXPECT_EQ(recorder.log.back(), "undo off");
}

TEST_F(ListEditTest, ClearAllComesBackReversed) {
    AddNumbered(3);
    // Clearing three rows records them last first, so undo later gives 3, 2, 1.
    list.ClearAll();
    EXPECT_EQ(list.RowCount(), 0);
    // Clearing an empty list keeps the buffer.
    list.ClearAll();
    // Deleting row 0 of the empty list leaves the buffer from the first clear as well, so undo
    // still restores the cleared rows.
    list.DeleteSelected({0});
    list.UndoDelete();
    EXPECT_EQ(Urls(), Numbered({3, 2, 1}));
}

TEST_F(ListEditTest, UndoRestoresTextsThatHoldTabs) {
    // The tab stays inside one URL. The undo string shows the tabs as they are, yet undo restores
    // URL, short name and referer exactly.
    list.AddFromText("http://h/a\tb\n");
    list.SetText(0, UrlColumn::Referer, "r\t1");
    list.ClearAll();
    EXPECT_EQ(list.UndoStrings(),
              std::vector<std::string>{"0\t-\t\t\ta\tb / h\thttp://h/a\tb\tr\t1\t"});
    list.UndoDelete();
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.Text(0, UrlColumn::Url), "http://h/a\tb");
    EXPECT_EQ(list.Text(0, UrlColumn::Short), "a\tb / h");
    EXPECT_EQ(list.Text(0, UrlColumn::Referer), "r\t1");
}

// Rows 2, 3, 4 remain after the first delete. Deleting index 2 then removes h/4. A
// RemoveDuplicates that finds nothing and an empty selection each drop the buffer, so the final
// undo changes nothing and only h/2 and h/3 are left.
TEST_F(ListEditTest, DeleteTypeOperationThatRemovesNothingDropsTheUndoBuffer) {
    AddNumbered(4);
    list.DeleteSelected({0});
    ASSERT_TRUE(list.CanUndo());
    EXPECT_EQ(list.RemoveDuplicates(), 0);
    EXPECT_FALSE(list.CanUndo());
    list.DeleteSelected({2});
    ASSERT_TRUE(list.CanUndo());
    list.DeleteSelected({});
    EXPECT_FALSE(list.CanUndo());
    list.UndoDelete();
    EXPECT_EQ(Urls(), Numbered({2, 3}));
}

TEST_F(ListEditTest, RemoveDuplicatesKeepsFirstAndRecordsInCompareOrder) {
    for (const char* u : {"http://h/a", "http://h/b", "http://h/a", "http://h/A", "http://h/b",
                          "http://h/a", "http://h/c", "http://h/b"}) {
        list.AddUrl(u);
    }
    list.SetState(2, UrlState::Done);
    EXPECT_EQ(list.RemoveDuplicates(), 4);
    EXPECT_EQ(Urls(),
              (std::vector<std::string>{"http://h/a", "http://h/b", "http://h/A", "http://h/c"}));
    // Row 0's copies from the last up (5, 2), then row 1's (7, 4).
    std::vector<std::string> recorded;
    for (const std::string& s : list.UndoStrings()) {
        recorded.push_back(s.substr(0, 2) + s.substr(s.find("http://h/"), 10));
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"0\thttp://h/a", "4\thttp://h/a", "0\thttp://h/b",
                                                  "0\thttp://h/b"}));
    // Undo appends in recorded order, so the new row 4 is former row 5 (New) and the new row 5 is
    // former row 2 (Done).
    list.UndoDelete();
    ASSERT_EQ(Urls(),
              (std::vector<std::string>{"http://h/a", "http://h/b", "http://h/A", "http://h/c",
                                        "http://h/a", "http://h/a", "http://h/b", "http://h/b"}));
    EXPECT_EQ(list.GetState(4), UrlState::New);
    EXPECT_EQ(list.GetState(5), UrlState::Done);
}

TEST_F(ListEditTest, SelectCopyAndPaste) {
    AddNumbered(3);
    list.AddUrl("http://other/x");
    EXPECT_EQ(list.SelectAll(), (RowSelection{0, 1, 2, 3}));
    // A true second argument selects the rows that do not contain the text. Matching is
    // case-sensitive, so "H/" finds nothing.
    EXPECT_EQ(list.SelectByText("h/", false), (RowSelection{0, 1, 2}));
    EXPECT_EQ(list.SelectByText("h/", true), (RowSelection{3}));
    EXPECT_EQ(list.SelectByText("H/", false), RowSelection{});

    // One row is copied without a newline. Several rows each end in "\n". An empty or out-of-range
    // selection gives nullopt.
    EXPECT_EQ(list.CopySelected({2}), "http://h/3");
    EXPECT_EQ(list.CopySelected({0, 3}), "http://h/1\nhttp://other/x\n");
    EXPECT_EQ(list.CopySelected({1, 2, 3}), "http://h/2\nhttp://h/3\nhttp://other/x\n");
    EXPECT_EQ(list.CopySelected({}), std::nullopt);
    EXPECT_EQ(list.CopySelected({9}), std::nullopt);

    EXPECT_EQ(list.PasteUrls("http://p/1\r\nttp://p/2\r\n"), 2);
    EXPECT_EQ(list.PasteUrls(""), 0);
    EXPECT_EQ(list.RowCount(), 6);
}

TEST_F(ListEditTest, EnableDisableAndReferer) {
    AddNumbered(4);
    list.SetState(0, UrlState::Done);
    list.SetText(0, UrlColumn::Status, "終了");
    list.SetState(1, UrlState::Failed);
    list.SetText(1, UrlColumn::Status, "ｴﾗｰ(404)");
    recorder.log.clear();
    // Disabling sends one change notification for the range 0-1 and replaces the status text with
    // "-". Setting a row back to New makes it eligible again.
    list.SetEnabled({0, 1}, UrlState::Disabled);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"change 0-1"});
    EXPECT_EQ(list.GetState(0), UrlState::Disabled);
    EXPECT_EQ(list.Text(0, UrlColumn::Status), "-");
    list.SetEnabled({0}, UrlState::New);
    EXPECT_EQ(list.GetState(0), UrlState::New);
    EXPECT_TRUE(list.IsEligible(0));

    list.SetState(2, UrlState::Failed);
    list.SetState(3, UrlState::Done);
    // A referer set on a Failed row turns it to Retry. A Done row keeps its state.
    list.SetReferer({2, 3}, "http://ref/");
    EXPECT_EQ(list.GetState(2), UrlState::Retry);
    EXPECT_EQ(list.GetState(3), UrlState::Done);
    EXPECT_EQ(list.Text(2, UrlColumn::Referer), "http://ref/");
    EXPECT_EQ(list.Text(3, UrlColumn::Referer), "http://ref/");
}

TEST_F(ListEditTest, SortByColumnFlipsItsDirection) {
    const char* urls[] = {"http://h/b", "http://h/a", "http://h/\xE3\x81\x82", "http://h/C"};
    UrlState states[] = {UrlState::Done, UrlState::New, UrlState::Failed, UrlState::Done};
    for (int i = 0; i < 4; ++i) {
        list.AddUrl(urls[i]);
        list.SetState(i, states[i]);
    }
    bool ascending = true;
    // Each call sorts and flips the flag, so the next call sorts the other way. The two Done rows,
    // b and C, keep their relative order both ways.
    list.SortByColumn(UrlColumn::Status, ascending);
    EXPECT_FALSE(ascending);
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://h/b", "http://h/C", "http://h/\xE3\x81\x82",
                                                "http://h/a"}));
    list.SortByColumn(UrlColumn::Status, ascending);
    EXPECT_TRUE(ascending);
    // Equal status texts keep their order.
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://h/a", "http://h/\xE3\x81\x82", "http://h/b",
                                                "http://h/C"}));
    // Unsigned bytes: upper case, then lower case, then multi-byte characters.
    bool urlAscending = true;
    // The bytes 'C' (0x43) < 'a' (0x61) < 'b' < 0xE3 give the ascending URL order.
    list.SortByColumn(UrlColumn::Url, urlAscending);
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://h/C", "http://h/a", "http://h/b",
                                                "http://h/\xE3\x81\x82"}));
    list.SortByColumn(UrlColumn::Url, urlAscending);
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://h/\xE3\x81\x82", "http://h/b", "http://h/a",
                                                "http://h/C"}));
    ASSERT_FALSE(recorder.log.empty());
    EXPECT_EQ(recorder.log.back(), "reorder");
}

TEST_F(ListEditTest, SortTiesBeyondEightEqualBytes) {
    // The texts share long prefixes, so the first eight bytes after the common part tie and
    // the order is decided further on (or not at all: equal texts keep their order).
    struct Case {
        std::vector<std::string> referers;
        std::vector<int> ascending;  // former row indices after an ascending sort
    } cases[] = {
        // "http://q" ends the common part after seven bytes; the others tie on the next eight.
        {{"http://r/12345678b", "http://r/12345678a", "http://r/12345678", "http://q"},
         {3, 2, 1, 0}},
        {{"http://r/x/0123456789abcdefZ", "http://q", "http://r/x/0123456789abcdefY",
          "http://r/x/0123456789abcdef"},
         {1, 3, 2, 0}},
        {{"http://r/same-long-text", "http://r/same-long-text", "http://r/same-long-text"},
         {0, 1, 2}},
        {{"http://r/aaaaaaaaaaaa\xE3\x81\x82", "http://r/aaaaaaaaaaaaz", "http://q/",
          "http://r/aaaaaaaaaaaa"},
         {2, 3, 1, 0}},
        {{"", "http://r/", "http://r/\x01"}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        list.ClearAll();
        for (size_t i = 0; i < c.referers.size(); ++i) {
            list.AddUrl("http://h/" + std::to_string(i), c.referers[i]);
        }
        ASSERT_EQ(list.RowCount(), static_cast<int>(c.referers.size()));
        bool ascending = true;
        list.SortByColumn(UrlColumn::Referer, ascending);
        std::vector<std::string> expected;
        for (int index : c.ascending) {
            expected.push_back("http://h/" + std::to_string(index));
        }
        EXPECT_EQ(Urls(), expected) << c.referers[0];
        list.SortByColumn(UrlColumn::Referer, ascending);
        std::vector<std::string> descending(expected.rbegin(), expected.rend());
        // Only case 3 starts with two equal referers, and all three of its texts are equal.
        if (c.referers[0] == c.referers[1]) {
            descending = expected;  // equal texts keep their order both ways
        }
        EXPECT_EQ(Urls(), descending) << c.referers[0];
    }
}

TEST_F(ListEditTest, ShuffleSortInterleavesHostsInOrderOfFirstAppearance) {
    for (const char* u : {"http://a/1", "http://a/2", "http://x/off", "http://a/3", "http://b/1",
                          "http://b/2", "http://c/1", "http://b/done"}) {
        list.AddUrl(u);
    }
    list.SetState(2, UrlState::Disabled);
    list.SetState(7, UrlState::Done);
    // Eligible rows are interleaved by host in order of first appearance, a, b, c, one row of each
    // per round. The Disabled and Done rows follow in their former order.
    list.ShuffleSort();
    EXPECT_EQ(Urls(), (std::vector<std::string>{"http://a/1", "http://b/1", "http://c/1",
                                                "http://a/2", "http://b/2", "http://a/3",
                                                "http://x/off", "http://b/done"}));
    // A row failed with 404 is not eligible and goes to the end as well.
    list.SetState(0, UrlState::Failed);
    list.SetText(0, UrlColumn::Status, "ｴﾗｰ(404)");
    // Now h/a/1 is ineligible, so the first eligible host is b: b/1, c/1, a/2, b/2, a/3 fill rows
    // 0-4, and a/1, x/off and b/done follow from row 5.
    list.ShuffleSort();
    EXPECT_EQ(Urls()[0], "http://b/1");
    EXPECT_EQ(Urls()[5], "http://a/1");
}

TEST_F(ListEditTest, RemoveDoneRowsIsNotUndoable) {
    AddNumbered(5);
    list.SetState(1, UrlState::Done);
    list.SetState(3, UrlState::Done);
    // Rows 1 and 3 (h/2 and h/4) go, and no undo record is kept.
    EXPECT_EQ(list.RemoveDoneRows(), 2);
    EXPECT_EQ(Urls(), Numbered({1, 3, 5}));
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(ListEditTest, ScatteredDeletionsAreOneReset) {
    AddNumbered(40);
    RowSelection every_other;
    for (int i = 0; i < 40; i += 2) {
        every_other.push_back(i);
    }
    recorder.log.clear();
    // Twenty scattered single rows are announced as one reset instead of twenty removals.
    list.DeleteSelected(every_other);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"reset", "undo on"}));
    ASSERT_EQ(list.RowCount(), 20);
    ASSERT_FALSE(list.UndoStrings().empty());
    EXPECT_EQ(list.Text(0, UrlColumn::Url), "http://h/2");
    // The deleted rows are h/1, h/3, ..., h/39. The last of them, h/39, heads the undo strings.
    EXPECT_EQ(list.UndoStrings().front().substr(0, 13), "0\t-\t\t\t39 / h\t");
}

TEST_F(ListEditTest, DeleteSavedFilesOnlyInsideOurFolders) {
    test::TempFolder storage;
    test::TempFolder outside;
    settings.storageFolder = storage.path();
    std::filesystem::create_directories(storage.File("h/sub"));
    std::string saved = storage.Write("h/sub/a.jpg", "x");
    std::string foreign = outside.Write("keep.txt", "x");
    std::string sneaky = storage.path() + "/h/../../" +
                         std::filesystem::path(outside.path()).filename().string() + "/keep.txt";
    AddNumbered(5);
    list.SetText(0, UrlColumn::File, saved);
    list.SetText(1, UrlColumn::File, storage.File("h/gone.jpg"));
    list.SetText(2, UrlColumn::File, foreign);
    list.SetText(3, UrlColumn::File, sneaky);
    // The file in storage is deleted and its text cleared. The missing file under storage is
    // cleared without counting as a failure. The foreign path and the ".." path that leads outside
    // both stay and count as the 2 failures. Row 4 has no file.
    DeleteFilesResult result = list.DeleteSavedFiles({0, 1, 2, 3, 4});
    EXPECT_EQ(result.failures, 2);
    EXPECT_EQ(result.message, "いくつかのファイルの削除に失敗しました。");
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    ASSERT_EQ(list.RowCount(), 5);
    EXPECT_EQ(list.Text(0, UrlColumn::File), "");
    EXPECT_EQ(list.Text(1, UrlColumn::File), "");
    EXPECT_EQ(list.Text(2, UrlColumn::File), foreign);

    std::string again = storage.Write("b.jpg", "x");
    list.SetText(4, UrlColumn::File, again);
    result = list.DeleteSavedFiles({4});
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(result.message, "正常に終了しました。");
}

// A folder whose name merely begins with the storage or move folder's name is not inside it.
TEST_F(ListEditTest, DeleteSavedFilesKeepsFilesOfFoldersThatShareANamePrefix) {
    test::TempFolder base;
    settings.storageFolder = base.File("d");
    settings.moveFolder = base.File("m");
    // These names share only a leading name part ("d", "m") with the storage or move folder, so
    // the test expects all four of their files to stay.
    const char* foreign[] = {"docs/keep.txt", "d2/sub/keep.txt", "mx/keep.txt", "m-old/keep.txt"};
    const char* ours[] = {"d/own.txt", "d/sub/own.txt", "m/own.txt"};
    AddNumbered(static_cast<int>(std::size(foreign) + std::size(ours)));
    int row = 0;
    for (const char* name : foreign) {
        std::filesystem::create_directories(std::filesystem::path(base.File(name)).parent_path());
        list.SetText(row++, UrlColumn::File, base.Write(name, "keep"));
    }
    for (const char* name : ours) {
        std::filesystem::create_directories(std::filesystem::path(base.File(name)).parent_path());
        list.SetText(row++, UrlColumn::File, base.Write(name, "ours"));
    }
    RowSelection all;
    for (int i = 0; i < list.RowCount(); ++i) {
        all.push_back(i);
    }
    DeleteFilesResult result = list.DeleteSavedFiles(all);
    EXPECT_EQ(result.failures, static_cast<int>(std::size(foreign)));
    row = 0;
    for (const char* name : foreign) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::ReadBytes(base.File(name)), "keep");
        EXPECT_EQ(list.Text(row++, UrlColumn::File), base.File(name));
    }
    for (const char* name : ours) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(base.File(name)));
        EXPECT_EQ(list.Text(row++, UrlColumn::File), "");
    }
}

TEST_F(ListEditTest, DraggedFilesThatMovedAwayLeaveTheRow) {
    test::TempFolder storage;
    AddNumbered(3);
    std::string a = storage.Write("a.jpg", "x");
    std::string b = storage.Write("b.jpg", "x");
    list.SetText(0, UrlColumn::File, a);
    list.SetText(1, UrlColumn::File, b);
    list.SetText(2, UrlColumn::File, storage.File("missing.jpg"));
    // The row whose file does not exist is left out, so only two files are offered.
    std::vector<DraggedFile> files = list.FilesToDrag({0, 1, 2});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, b);
    std::filesystem::rename(a, storage.File("moved.jpg"));
    // Row 0's file has moved away, so its text is cleared. Row 1's file is still there, so its
    // path stays.
    list.FilesDragged(files);
    EXPECT_EQ(list.Text(0, UrlColumn::File), "");
    EXPECT_EQ(list.Text(1, UrlColumn::File), b);
}

}  // namespace
}  // namespace kuren
