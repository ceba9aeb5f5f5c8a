// Files that were there before a URL started, and the program's own files, are never lost or
// taken over by a download.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/files/saved_file.h"
#include "engine/files/storage_path.h"
#include "engine/run/run_state.h"
#include "engine/transfer_error.h"
#include "engine/transfer_error_text.h"
#include "saved_test_folder.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;

class SavedFileKeepTest : public testing::SavedFilesTest {
  protected:
    // Opens for `url` and returns the error text, empty on success.
    std::string Open(CSavedFile& file, const std::string& url, const SaveGuard& guard = {},
                     const std::string& storage = {}) {
        try {
            file.OpenForJob(CUrlParts::Split(url), false, storage.empty() ? store : storage, temp,
                            guard);
            return {};
        } catch (const TransferError& e) {
            return testing::ThrownText(e);
        }
    }

    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// A small file is never emptied before the answer, and only a complete download replaces it.
TEST_F(SavedFileKeepTest, ExistingFileStaysUntilACompleteDownloadReplacesIt) {
    enum class End { NoHead, Cut, Complete };
    for (size_t size : {size_t{0}, size_t{3000}, size_t{4095}}) {
        for (End end : {End::NoHead, End::Cut, End::Complete}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(static_cast<int>(end)));
            fs::create_directories(store + "/h");
            const std::string old(size, 'o');
            WriteFile(store + "/h/f.bin", old);
            CSavedFile file;
            ASSERT_EQ(Open(file, "http://h/f.bin"), "");
            EXPECT_EQ(file.existingSize, 0);
            if (end != End::NoHead) {
                file.BeginWrite();
                file.WriteChunk("new", 3);
                file.CloseIfOpen();
                EXPECT_EQ(ReadFile(store + "/h/f.bin"), old);  // written beside it
            }
            EXPECT_TRUE(file.Settle(end == End::Complete));
            EXPECT_EQ(file.path, end == End::Complete ? store + "/h/f.bin" : "");
            if (end != End::Complete) {
                file.RemoveFile();  // what a failed URL does: the old file is not its own
            }
            EXPECT_EQ(ReadFile(store + "/h/f.bin"), end == End::Complete ? "new" : old);
            EXPECT_EQ(Names(store + "/h"), std::set<std::string>{"f.bin"});
        }
    }
    ExpectContained();
}

// A complete download that cannot take the old file's place leaves nothing of itself behind.
TEST_F(SavedFileKeepTest, ReplacementThatCannotBePlacedIsDropped) {
    fs::create_directories(store + "/h");
    WriteFile(store + "/h/f.bin", "old");
    CSavedFile file;
    ASSERT_EQ(Open(file, "http://h/f.bin"), "");
    file.BeginWrite();
    file.WriteChunk("new", 3);
    file.CloseIfOpen();
    fs::remove(store + "/h/f.bin");
    fs::create_directories(store + "/h/f.bin/inside");  // a folder took the name meanwhile
    EXPECT_FALSE(file.Settle(true));
    EXPECT_EQ(file.path, "");
    EXPECT_TRUE(fs::is_directory(store + "/h/f.bin/inside"));
    EXPECT_EQ(Names(store + "/h"), std::set<std::string>{"f.bin"});
}

// The resumed range begins 4096 bytes before the end; those bytes must be the file's own.
TEST_F(SavedFileKeepTest, ResumeAppendsOnlyAfterTheOverlapMatched) {
    fs::create_directories(store + "/h");
    std::string partial(5000, 'p');
    for (size_t i = 0; i < partial.size(); ++i) {
        partial[i] = static_cast<char>('a' + i % 23);
    }
    const std::string overlap = partial.substr(5000 - 4096);
    WriteFile(store + "/h/r.bin", partial);

    {
        // In pieces, the last one reaching past the overlap.
        CSavedFile file;
        ASSERT_EQ(Open(file, "http://h/r.bin"), "");
        EXPECT_EQ(file.RangeStart(), 904);
        file.BeginWrite(5000);
        EXPECT_EQ(file.WriteChunk(overlap.data(), 4000), 0u);
        EXPECT_EQ(ReadFile(store + "/h/r.bin"), partial);
        const std::string last = overlap.substr(4000) + "zz";
        EXPECT_EQ(file.WriteChunk(last.data(), last.size()), 2u);
        file.CloseIfOpen();
        EXPECT_TRUE(file.Settle(true));
        EXPECT_EQ(ReadFile(store + "/h/r.bin"), partial + "zz");
    }
    partial += "zz";
    const std::string newOverlap = partial.substr(partial.size() - 4096);

    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        CSavedFile file;
        ASSERT_EQ(Open(file, "http://h/r.bin"), "");
        file.BeginWrite();
        std::string changed = newOverlap;
        changed[100] ^= 1;
        EXPECT_THROW(file.WriteChunk(changed.data(), changed.size()), ResumeMismatch);
        EXPECT_EQ(ReadFile(store + "/h/r.bin"), partial);
        // Afresh: a new download beside it, taking its place only when complete.
        file.StartAfresh();
        EXPECT_EQ(file.existingSize, 0);
        EXPECT_EQ(file.RangeStart(), 0);
        EXPECT_EQ(file.path, "");
        file.BeginWrite();
        EXPECT_EQ(file.WriteChunk("fresh", 5), 5u);
        file.CloseIfOpen();
        EXPECT_TRUE(file.Settle(complete));
        EXPECT_EQ(ReadFile(store + "/h/r.bin"), complete ? "fresh" : partial);
        EXPECT_EQ(Names(store + "/h"), std::set<std::string>{"r.bin"});
    }

    // A range too short to hold the overlap does not continue the file.
    WriteFile(store + "/h/r.bin", partial);
    CSavedFile file;
    ASSERT_EQ(Open(file, "http://h/r.bin"), "");
    EXPECT_THROW(file.BeginWrite(4095), ResumeMismatch);
    EXPECT_EQ(ReadFile(store + "/h/r.bin"), partial);
}

struct OwnFileCase {
    const char* url;
    const char* working;  // below the test root
    bool refused;
};

// Settings, list, journal and hand-over files of the working folder, part files and the temporary
// folder are no download's target, whatever way the URL reaches them.
TEST_F(SavedFileKeepTest, OwnFilesAreNeverATarget) {
    const std::string deep = "http://h/" + std::string(300, 'a') + "/";  // falls back to store/
    const std::vector<OwnFileCase> cases = {
        {"KUREN.INI", "store", true},
        {"kurenurl.ini", "store", true},
        {"KURENURL.JNL", "store", true},
        {"kurenurl.jnl", "store", true},
        {"DLPR16999999991234.tmp", "store", true},
        {"dlpr1-2.TMP", "store", true},
        {".DLPR1.2.3.part", "store", true},
        {"KUREN.INI.bak", "store", false},
        {"DLPR1.tmp.zip", "store", false},
        {"kurenurl.ini", "move", false},
    };
    WriteFile(store + "/KUREN.INI", "[ENV]\n");
    WriteFile(store + "/DLPR16999999991234.tmp", std::string(5000, 'u'));
    for (const OwnFileCase& c : cases) {
        SCOPED_TRACE(c.url + std::string(" in ") + c.working);
        CSavedFile file;
        SaveGuard guard;
        guard.workingFolder = root + "/" + c.working;
        EXPECT_EQ(Open(file, deep + c.url, guard), c.refused ? "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ" : "");
        EXPECT_EQ(file.path, "");
        file.RemoveFile();
    }
    EXPECT_EQ(ReadFile(store + "/KUREN.INI"), "[ENV]\n");
    EXPECT_EQ(ReadFile(store + "/DLPR16999999991234.tmp"), std::string(5000, 'u'));

    // A working folder below the storage folder, reached by an ordinary URL.
    fs::create_directories(store + "/h/w");
    SaveGuard below;
    below.workingFolder = store + "/h/w";
    CSavedFile file;
    EXPECT_EQ(Open(file, "http://h/w/KURENURL.INI", below), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_EQ(Open(file, "http://h/x/KURENURL.INI", below), "");
    // Part files are the program's anywhere; the temporary folder takes pages only.
    EXPECT_EQ(Open(file, "http://h/x/.kuren-part-1-2"), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_EQ(Open(file, "http://temp/x.bin", {}, root), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_TRUE(fs::is_empty(store + "/h/w"));
    EXPECT_TRUE(fs::is_empty(temp));
    ExpectContained();
}

// Refuses the claim of one file name, whoever asks.
class RefusingClaims final : public IFileClaims {
  public:
    bool ClaimFile(const std::string& key, int) override {
        return refused.empty() || key.size() < refused.size() + 1 ||
               key.compare(key.size() - refused.size() - 1, std::string::npos, "/" + refused) != 0;
    }
    bool FirstWriteInto(const std::string&) override { return false; }
    std::string refused;
};

TEST_F(SavedFileKeepTest, OneFileIsWrittenByOneRow) {
    CRunState run;
    auto guard = [&run](int row) {
        SaveGuard g;
        g.claims = &run;
        g.row = row;
        return g;
    };
    CSavedFile first;
    ASSERT_EQ(Open(first, "http://h/a:b/x.bin", guard(0)), "");
    first.BeginWrite();
    first.WriteChunk("first", 5);
    first.CloseIfOpen();

    CSavedFile second;
    EXPECT_EQ(Open(second, "http://h/a;b/x.bin", guard(1)), "ﾌｧｲﾙ名重複(x.bin)");
    EXPECT_EQ(Open(second, "http://h/a_b/x.bin", guard(2)), "ﾌｧｲﾙ名重複(x.bin)");
    EXPECT_EQ(second.path, "");
    second.RemoveFile();
    EXPECT_EQ(Open(second, "http://h/a_b/y.bin", guard(1)), "");  // another file is free
    // The row itself may come back to its file (a redirect to the same name).
    EXPECT_EQ(Open(second, "http://h/a:b/x.bin", guard(0)), "");
    EXPECT_EQ(ReadFile(store + "/h/a_b/x.bin"), "first");

    // A generated name taken by another row is skipped.
    RefusingClaims refusing;
    SaveGuard refusingGuard;
    refusingGuard.claims = &refusing;
    CSavedFile generated;
    ASSERT_EQ(Open(generated, "http://h/a_b/", refusingGuard), "");
    const std::string firstChoice = generated.specialName;
    refusing.refused = firstChoice;
    generated.BeginWrite();
    EXPECT_NE(generated.specialName, firstChoice);
    EXPECT_FALSE(fs::exists(store + "/h/a_b/" + firstChoice));
    EXPECT_TRUE(fs::exists(generated.path));
}

}  // namespace
}  // namespace kuren

namespace kuren {
namespace {

// A part file's writer holds it locked while it lives: the first write of a pass into a folder
// removes the part files nobody holds (their writer died), and nothing else.
TEST_F(SavedFileKeepTest, PartFilesOfDeadWritersGoAtTheFirstWriteIntoTheirFolder) {
    const std::string folder = store + "/h";
    fs::create_directories(folder);
    WriteFile(folder + "/.kuren-part-999-1", "dead");
    WriteFile(folder + "/.kuren-part-998-1", "alive");
    WriteFile(folder + "/x.kuren-part-1", "user");
    WriteFile(folder + "/old.bin", "old");
    // A live writer elsewhere: its own open file, locked.
    const int live = ::open((folder + "/.kuren-part-998-1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    CRunState run;
    SaveGuard guard;
    guard.claims = &run;
    guard.row = 0;
    CSavedFile file;
    ASSERT_EQ(Open(file, "http://h/old.bin", guard), "");    // a replacing download: a part file
    EXPECT_TRUE(fs::exists(folder + "/.kuren-part-999-1"));  // nothing before the answer
    file.BeginWrite();
    file.WriteChunk("new", 3);
    EXPECT_FALSE(fs::exists(folder + "/.kuren-part-999-1"));
    EXPECT_EQ(ReadFile(folder + "/.kuren-part-998-1"), "alive");
    EXPECT_EQ(ReadFile(folder + "/x.kuren-part-1"), "user");

    // The download's own part file is locked against every other sweep.
    std::string own;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".kuren-part-", 0) == 0 && name != ".kuren-part-998-1") {
            own = name;
        }
    }
    ASSERT_FALSE(own.empty());
    const int listing = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(RemoveDeadPartFiles(listing), 0);
    EXPECT_TRUE(fs::exists(folder + "/" + own));

    // Once per folder and pass: a later write there sweeps nothing.
    WriteFile(folder + "/.kuren-part-997-1", "dead later");
    CSavedFile second;
    guard.row = 1;
    ASSERT_EQ(Open(second, "http://h/new.bin", guard), "");
    second.BeginWrite();
    EXPECT_TRUE(fs::exists(folder + "/.kuren-part-997-1"));
    // Still locked after the transfer, until it has its name: a sweep running then (another
    // worker's first write into the folder) leaves it.
    file.EndTransfer();
    EXPECT_EQ(RemoveDeadPartFiles(listing), 1);
    EXPECT_TRUE(fs::exists(folder + "/" + own));
    EXPECT_TRUE(file.Settle(true));
    EXPECT_EQ(ReadFile(folder + "/old.bin"), "new");

    // Once the writer is gone, its file is a dead one's.
    ::close(live);
    EXPECT_EQ(RemoveDeadPartFiles(listing), 1);
    EXPECT_FALSE(fs::exists(folder + "/.kuren-part-998-1"));
    ::close(listing);
    second.RemoveFile();
    ExpectContained();
}

}  // namespace
}  // namespace kuren
