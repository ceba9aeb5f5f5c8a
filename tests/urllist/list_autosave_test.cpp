#include "urllist/list_autosave.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "row_store_test.h"
#include "support/temp_folder.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;

// A list with one record that has no URL: read only in part.
const std::string kTorn =
    "[ALL]\r\nURLNUM=3\r\n[URL]\r\nSTATUS=-\r\nURL=http://h/1\r\n[URL]\r\nSTATUS=-\r\n"
    "[URL]\r\nURL=http://h/3\r\n";

class ListAutosaveTest : public test::RowStoreTest {
  protected:
    std::string ListPath() const { return folder.File("KURENURL.INI"); }
    // The copies beside the list, by name.
    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        for (const std::string& name : folder.Names()) {
            if (name.rfind("KURENURL.INI.bak-", 0) == 0) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void SetModified(const std::string& path, std::time_t when) {
        struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    test::TempFolder folder{"kuren-autosave"};
};

TEST(ListBackupNameTest, NamedAfterTheLastWrite) {
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(ListBackupName("/w/KURENURL.INI", 1704164645), "/w/KURENURL.INI.bak-20240102-030405");
    if (saved) {
        ::setenv("TZ", previous.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The file is copied aside once, when it is read, and the saves after it leave the copy be.
TEST_F(ListAutosaveTest, IncompleteFileIsCopiedAsideOnce) {
    folder.Write("KURENURL.INI", kTorn);
    SetModified(ListPath(), 1704164645);
    CListAutosave autosave(folder.path());
    AutosaveLoadResult loaded = autosave.Load(list);
    EXPECT_EQ(loaded.read.added, 2);
    EXPECT_EQ(loaded.read.Unread(), 1);
    EXPECT_EQ(loaded.backup, ListBackup::Copied);
    EXPECT_EQ(loaded.aside.path, ListBackupName(ListPath(), 1704164645));
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_EQ(test::ReadBytes(loaded.aside.path), kTorn);
    EXPECT_EQ(test::ReadBytes(ListPath()), kTorn);  // the list itself is not touched by reading

    list.AddUrl("http://h/new");
    ASSERT_TRUE(autosave.Save(list));
    ASSERT_TRUE(autosave.Save(list));
    EXPECT_EQ(test::ReadBytes(ListPath()), AutosaveText(list));
    EXPECT_EQ(Copies().size(), 1u);
    EXPECT_EQ(test::ReadBytes(loaded.aside.path), kTorn);

    // Read back, the saved list is whole: nothing more is copied.
    CUrlList again(settings, options);
    CListAutosave next(folder.path());
    AutosaveLoadResult reread = next.Load(again);
    EXPECT_TRUE(reread.read.Complete());
    EXPECT_EQ(reread.backup, ListBackup::NotNeeded);
    EXPECT_EQ(again.RowCount(), 3);
    ASSERT_TRUE(next.Save(again));
    EXPECT_EQ(Copies().size(), 1u);
}

TEST_F(ListAutosaveTest, WholeFilesAreNotCopied) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file
    } cases[] = {
        {"no file", ""},
        {"written by kuren",
         "[ALL]\r\nURLNUM=1\r\n[URL]\r\nSTATUS=-\r\nFUNC=\r\nTIME=\r\n"
         "URL=http://h/1\r\nREFERER=\r\nDLFILE=\r\n"},
        {"hand-written", "[URL]\nURL=http://h/1\n[URL]\nurl=http://h/2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ListPath());
        if (!c.content.empty()) {
            folder.Write("KURENURL.INI", c.content);
        }
        list.ClearAll();
        CListAutosave autosave(folder.path());
        AutosaveLoadResult loaded = autosave.Load(list);
        EXPECT_TRUE(loaded.read.Complete());
        EXPECT_EQ(loaded.backup, ListBackup::NotNeeded);
        EXPECT_EQ(loaded.readError, 0);
        ASSERT_TRUE(autosave.Save(list));
        EXPECT_TRUE(Copies().empty());
    }
}

// Started again on a file that could not be saved over, the same bytes are not copied twice; a
// different file under the same name gets a name of its own.
TEST_F(ListAutosaveTest, CopiesAreNotRepeatedAndNeverOverwritten) {
    folder.Write("KURENURL.INI", kTorn);
    SetModified(ListPath(), 1704164645);
    const std::string first = ListBackupName(ListPath(), 1704164645);
    for (int start = 0; start < 2; ++start) {
        CUrlList fresh(settings, options);
        EXPECT_EQ(CListAutosave(folder.path()).Load(fresh).aside.path, first);
    }
    EXPECT_EQ(Copies().size(), 1u);

    folder.Write("KURENURL.INI", kTorn + "[URL]\r\n");
    SetModified(ListPath(), 1704164645);
    CUrlList fresh(settings, options);
    AutosaveLoadResult loaded = CListAutosave(folder.path()).Load(fresh);
    EXPECT_EQ(loaded.aside.path, first + "-2");
    EXPECT_EQ(test::ReadBytes(first), kTorn);
    EXPECT_EQ(test::ReadBytes(first + "-2"), kTorn + "[URL]\r\n");
}

// While the copy cannot be made, the list file is left as it was; the next save that can make
// the copy writes the list.
TEST_F(ListAutosaveTest, NoSaveReplacesTheFileBeforeItsCopyIsMade) {
    std::string torn = kTorn;
    while (torn.size() < 4000) {
        torn += "; padding so that the copy is larger than the file-size limit\r\n";
    }
    folder.Write("KURENURL.INI", torn);
    list.AddUrl("http://h/new");

    // Writes past 1000 bytes fail (EFBIG), as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CListAutosave autosave(folder.path());
    AutosaveLoadResult loaded = autosave.Load(list);
    FileWriteResult refused = autosave.Save(list);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(loaded.backup, ListBackup::Pending);
    EXPECT_EQ(loaded.aside.error, EFBIG);
    EXPECT_EQ(refused.error, EFBIG);
    EXPECT_EQ(refused.path, loaded.aside.path);
    EXPECT_EQ(test::ReadBytes(ListPath()), torn);
    EXPECT_TRUE(Copies().empty());

    ASSERT_TRUE(autosave.Save(list));
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_EQ(test::ReadBytes(folder.File(Copies()[0])), torn);
    EXPECT_EQ(test::ReadBytes(ListPath()), AutosaveText(list));
}

// Something in the list's place that is no file: reported, left alone, and every save fails.
TEST_F(ListAutosaveTest, FolderInThePlaceOfTheList) {
    ASSERT_EQ(::mkdir(ListPath().c_str(), 0755), 0);
    list.AddUrl("http://h/1");
    CListAutosave autosave(folder.path());
    AutosaveLoadResult loaded = autosave.Load(list);
    EXPECT_EQ(loaded.readError, EISDIR);
    EXPECT_EQ(loaded.backup, ListBackup::NotNeeded);
    FileWriteResult result = autosave.Save(list);
    EXPECT_EQ(result.path, ListPath());
    EXPECT_EQ(result.error, EISDIR);
    EXPECT_TRUE(fs::is_directory(ListPath()));
    EXPECT_FALSE(autosave.Holds(list));
    list.ClearAll();
    EXPECT_TRUE(autosave.Holds(list));  // an empty list loses nothing
}

// A file kuren may not read is moved aside whole before the first save, never overwritten.
TEST_F(ListAutosaveTest, UnreadableFileIsMovedAside) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    folder.Write("KURENURL.INI", kTorn);
    ASSERT_EQ(::chmod(ListPath().c_str(), 0), 0);
    CListAutosave autosave(folder.path());
    AutosaveLoadResult loaded = autosave.Load(list);
    EXPECT_EQ(loaded.readError, EACCES);
    EXPECT_EQ(loaded.backup, ListBackup::Moved);
    EXPECT_FALSE(fs::exists(ListPath()));
    ASSERT_EQ(Copies().size(), 1u);
    ::chmod(loaded.aside.path.c_str(), 0600);
    EXPECT_EQ(test::ReadBytes(loaded.aside.path), kTorn);
}

TEST_F(ListAutosaveTest, HoldsTellsWhetherASaveWouldChangeAnything) {
    CListAutosave autosave(folder.path());
    EXPECT_TRUE(autosave.Holds(list));
    list.AddUrl("http://h/1");
    EXPECT_FALSE(autosave.Holds(list));
    ASSERT_TRUE(autosave.Save(list));
    EXPECT_TRUE(autosave.Holds(list));
    list.SetState(0, UrlState::Done);
    EXPECT_FALSE(autosave.Holds(list));
}

}  // namespace
}  // namespace kuren
