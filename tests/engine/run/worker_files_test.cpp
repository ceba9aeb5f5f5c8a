// Whole passes against the loopback server: a file that was there before a URL started is
// never lost, the program's own files are never written, a resume is checked before it
// appends, and one file is written by one row only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;
using test::Reply;
using test::Resource;

class WorkerFilesTest : public testing::RunTest {
  protected:
    void RunPass(const std::string& workingFolder = {}) {
        CPassDriver::Options options;
        options.workingFolder = workingFolder.empty() ? root : workingFolder;
        options.tempFolder = temp;
        driver = std::make_unique<CPassDriver>(list, settings, options);
        auto start = driver->StartRun();
        ASSERT_TRUE(start.started) << start.message;
        driver->RunToEnd();
    }

    std::string HostFolder() const { return store + "/127.0.0.1_" + std::to_string(server.port()); }

    // Names in a folder that are not in `expected`: part files left behind, or strays.
    static std::set<std::string> Strays(const std::string& folder,
                                        const std::set<std::string>& expected) {
        std::set<std::string> strays;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (!expected.count(name)) {
                strays.insert(name);
            }
        }
        return strays;
    }

    std::unique_ptr<CPassDriver> driver;
};

// Nothing touches a file before the answer head; a failed URL leaves it as it was, and only a
// complete download replaces it.
TEST_F(WorkerFilesTest, ExistingFileOutlivesAFailedUrl) {
    const std::string folder = HostFolder();
    fs::create_directories(folder);
    const std::string cutHead = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
    server.Route("/missing.bin", Reply::Status(404, "gone"));
    server.Route("/moved.bin",
                 Reply::Status(301, "", "Location: " + server.Url("/new/moved.bin") + "\r\n"));
    server.Route("/new/moved.bin", Reply::Status(200, "moved here"));
    server.Route("/cut.bin", Reply::Raw(cutHead));
    server.Route("/reset.bin", Reply::Raw(cutHead).Reset());
    server.Route("/nohead.bin", Reply::Raw(""));
    server.Route("/whole.bin", Reply::Status(200, "new whole"));
    struct Case {
        const char* name;
        const char* status;
        bool replaced;
    };
    const Case cases[] = {
        {"missing.bin", "ｴﾗｰ(404)", false},
        {"moved.bin", "終了", false},
        {"cut.bin", "途中終了(0.01/0.10Kb)", false},
        {"reset.bin", "強制切断", false},
        {"nohead.bin", "ｴﾗｰ()", false},
        {"whole.bin", "終了", true},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        WriteFile(folder + "/" + c.name, std::string("old ") + c.name);
        AddRow(server.Url(std::string("/") + c.name));
        names.insert(c.name);
    }
    const int port = test::ClosedPort();
    const std::string refusedFolder = store + "/127.0.0.1_" + std::to_string(port);
    fs::create_directories(refusedFolder);
    WriteFile(refusedFolder + "/refused.bin", "old refused");
    const int refusedRow = AddRow("http://127.0.0.1:" + std::to_string(port) + "/refused.bin");
    settings.connectionCount = 3;
    settings.timeoutSeconds = 1;
    RunPass();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int row = static_cast<int>(i);
        EXPECT_EQ(Status(row), c.status);
        const std::string path = folder + "/" + c.name;
        EXPECT_EQ(ReadFile(path), c.replaced ? "new whole" : std::string("old ") + c.name);
        if (std::string(c.name) != "moved.bin") {
            EXPECT_EQ(SavedPath(row), c.replaced ? path : "");
        }
    }
    EXPECT_EQ(SavedPath(1), folder + "/new/moved.bin");
    EXPECT_EQ(ReadFile(SavedPath(1)), "moved here");
    EXPECT_EQ(Status(refusedRow), "接続ｴﾗｰ");
    EXPECT_EQ(ReadFile(refusedFolder + "/refused.bin"), "old refused");
    names.insert("new");
    EXPECT_EQ(Strays(folder, names), std::set<std::string>{});
    ExpectContained();
}

// With the storage folder in the working folder (the default), a folder level that cannot be
// made sends the file there: never into the program's files, never into any file already there.
TEST_F(WorkerFilesTest, FallbackNeverWritesIntoOwnOrExistingFiles) {
    const std::string deep = "/" + std::string(300, 'a') + "/";
    WriteFile(store + "/KUREN.INI", "[ENV]\nCONNUM=3\n");
    const std::string list5000 = test::PatternText(0, 5000);
    WriteFile(store + "/KURENURL.INI", list5000);
    WriteFile(store + "/data.bin", "user data");
    server.Route(deep + "KUREN.INI", Reply::Status(200, "server bytes"));
    server.Serve(deep + "KURENURL.INI", Resource::Generated(8000, "\"e\""));
    server.Route(deep + "data.bin", Reply::Status(200, "server bytes"));
    server.Route(deep + "fresh.bin", Reply::Status(200, "fresh"));
    for (const char* name : {"KUREN.INI", "KURENURL.INI", "data.bin", "fresh.bin"}) {
        AddRow(server.Url(deep + name));
    }
    settings.connectionCount = 1;
    RunPass(store);
    EXPECT_EQ(Status(0), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_EQ(Status(1), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_EQ(Status(2), "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ");
    EXPECT_EQ(Status(3), "終了");
    EXPECT_EQ(ReadFile(store + "/KUREN.INI"), "[ENV]\nCONNUM=3\n");
    EXPECT_EQ(ReadFile(store + "/KURENURL.INI"), list5000);
    EXPECT_EQ(ReadFile(store + "/data.bin"), "user data");
    EXPECT_EQ(SavedPath(3), store + "/fresh.bin");
    EXPECT_EQ(ReadFile(store + "/fresh.bin"), "fresh");
    ASSERT_EQ(server.RequestCount(), 1u);  // refused before connecting
    EXPECT_EQ(server.Request(0).path, deep + "fresh.bin");
    ExpectContained();
}

// Folders are made only for an accepted answer: refused URLs leave no empty folders behind,
// while a file in the same new folders makes them.
TEST_F(WorkerFilesTest, RefusedAnswersLeaveNoFolders) {
    server.Route("/gone/a/missing.bin", Reply::Status(404, "gone"));
    server.Route("/closed/b/", Reply::Status(403, "no"));
    server.Route("/busy/c.bin?x=1", Reply::Status(503, "busy"));
    server.Route("/cut/d.bin", Reply::Raw(""));
    for (const char* path :
         {"/gone/a/missing.bin", "/closed/b/", "/busy/c.bin?x=1", "/cut/d.bin"}) {
        AddRow(server.Url(path));
    }
    settings.connectionCount = 2;
    RunPass();
    EXPECT_EQ(Status(0), "ｴﾗｰ(404)");
    EXPECT_EQ(Status(1), "ｴﾗｰ(403)");
    EXPECT_EQ(Status(2), "ｴﾗｰ(503)");
    EXPECT_EQ(Status(3), "ｴﾗｰ()");
    EXPECT_FALSE(fs::exists(HostFolder()));

    server.Route("/gone/a/here.bin", Reply::Status(200, "here"));
    AddRow(server.Url("/gone/a/here.bin"));
    driver.reset();
    RunPass();
    EXPECT_EQ(Status(4), "終了");
    EXPECT_EQ(ReadFile(HostFolder() + "/gone/a/here.bin"), "here");
    EXPECT_EQ(Strays(HostFolder(), {"gone"}), std::set<std::string>{});
    ExpectContained();
}

struct ResumeCase {
    const char* name;
    bool sameBytes;  // the partial file holds the resource's first 5000 bytes
    int64_t cutAfter;
    const char* status;
    size_t finalLength;               // of the resource's bytes; 0: the partial file unchanged
    std::vector<std::string> ranges;  // Range of each GET ("" for none)
};

// The ranged GET starts 4096 bytes before the end of the partial file; only when those bytes
// match is anything appended. A changed resource is fetched whole and replaces the partial
// file when complete.
TEST_F(WorkerFilesTest, ResumeChecksTheOverlapBeforeAppending) {
    const std::string folder = HostFolder();
    fs::create_directories(folder);
    const int64_t length = 10000;
    const std::vector<ResumeCase> cases = {
        {"same", true, -1, "終了", 10000, {"bytes=904-9999"}},
        {"cut in overlap", true, 3000, "途中終了(5.00/10.00Kb)", 0, {"bytes=904-9999"}},
        {"cut after overlap", true, 6000, "途中終了(6.90/10.00Kb)", 6904, {"bytes=904-9999"}},
        {"changed", false, -1, "終了", 10000, {"bytes=904-9999", ""}},
        {"changed, cut", false, 3000, "途中終了(3.00/10.00Kb)", 0, {"bytes=904-9999", ""}},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearAll();
        Resource resource = Resource::Generated(length, "\"v\"");
        resource.cutAfter = c.cutAfter;
        server.Serve("/r.bin", resource);
        const std::string partial =
            c.sameBytes ? test::PatternText(0, 5000) : std::string(5000, 'x');
        WriteFile(folder + "/r.bin", partial);
        const size_t before = server.RequestCount();
        const int row = AddRow(server.Url("/r.bin"));
        RunPass();
        EXPECT_EQ(Status(row), c.status);
        EXPECT_EQ(ReadFile(folder + "/r.bin"),
                  c.finalLength == 0 ? partial : test::PatternText(0, c.finalLength));
        std::vector<std::string> ranges;
        for (size_t i = before; i < server.RequestCount(); ++i) {
            if (server.Request(i).method == "GET") {
                ranges.push_back(server.Request(i).Header("Range"));
            }
        }
        EXPECT_EQ(ranges, c.ranges);
        if (std::string(c.status) == "終了") {
            EXPECT_EQ(driver->figures(0).percentText, "100%");
            EXPECT_EQ(driver->figures(0).totalText, "10.00Kﾊﾞｲﾄ");
        }
        EXPECT_EQ(Strays(folder, {"r.bin"}), std::set<std::string>{});
    }
}

// A 206 whose range starts later than asked would leave a gap in the file: it is refused and the
// partial file stays, also when the overlap would match (a resource of one repeated byte).
TEST_F(WorkerFilesTest, RangeStartingLaterThanAskedIsRefused) {
    const std::string folder = HostFolder();
    fs::create_directories(folder);
    struct Case {
        const char* name;
        Resource resource;
        std::string partial;
    };
    const Case cases[] = {
        {"overlap differs", Resource::Generated(10000, "\"v\""), test::PatternText(0, 5000)},
        {"overlap cannot tell", Resource::FromText(std::string(10000, 'x'), "\"v\""),
         std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearAll();
        Resource later = c.resource;
        later.rangeStartShift = 100;
        server.Serve("/r.bin", later);
        WriteFile(folder + "/r.bin", c.partial);
        const size_t before = server.RequestCount();
        const int row = AddRow(server.Url("/r.bin"));
        RunPass();
        EXPECT_EQ(Status(row), "ｴﾗｰ(206)");
        EXPECT_EQ(list.GetState(row), UrlState::Failed);
        EXPECT_EQ(ReadFile(folder + "/r.bin"), c.partial);
        std::vector<std::string> requests;
        for (size_t i = before; i < server.RequestCount(); ++i) {
            requests.push_back(server.Request(i).method + " " + server.Request(i).Header("Range"));
        }
        EXPECT_EQ(requests, (std::vector<std::string>{"HEAD ", "GET bytes=904-9999"}));
        EXPECT_EQ(Strays(folder, {"r.bin"}), std::set<std::string>{});
    }
}

// Two rows with the same URL, or with URLs that clean to the same path: the row that comes
// first writes the file, the other leaves it alone and says why.
TEST_F(WorkerFilesTest, OneFileIsWrittenByOneRow) {
    server.Route("/same.bin", Reply::Status(200, "same"));
    server.Route("/a:b/x.bin", Reply::Status(200, "colon"));
    server.Route("/a;b/x.bin", Reply::Status(200, "semicolon"));
    for (const char* path : {"/same.bin", "/same.bin", "/a:b/x.bin", "/a;b/x.bin"}) {
        AddRow(server.Url(path));
    }
    settings.connectionCount = 1;
    RunPass();
    const std::string folder = HostFolder();
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(Status(1), "ﾌｧｲﾙ名重複(same.bin)");
    EXPECT_EQ(Status(2), "終了");
    EXPECT_EQ(Status(3), "ﾌｧｲﾙ名重複(x.bin)");
    EXPECT_EQ(list.GetState(1), UrlState::Failed);
    EXPECT_EQ(SavedPath(1), "");
    EXPECT_EQ(SavedPath(3), "");
    EXPECT_EQ(ReadFile(folder + "/same.bin"), "same");
    EXPECT_EQ(ReadFile(folder + "/a_b/x.bin"), "colon");
    EXPECT_EQ(server.RequestCount(), 2u);
}

// A further pass retries the refused row; the file the first row finished stays its own.
TEST_F(WorkerFilesTest, FinishedFilesStayTheirRowsInLaterPasses) {
    server.Route("/a:b/x.bin", Reply::Status(200, "colon"));
    server.Route("/a;b/x.bin", Reply::Status(200, "semicolon"));
    AddRow(server.Url("/a:b/x.bin"));
    AddRow(server.Url("/a;b/x.bin"));
    settings.connectionCount = 1;
    RunPass();
    ASSERT_EQ(Status(0), "終了");
    ASSERT_EQ(Status(1), "ﾌｧｲﾙ名重複(x.bin)");
    ASSERT_TRUE(list.IsEligible(1));
    driver.reset();
    RunPass();
    EXPECT_EQ(Status(1), "ﾌｧｲﾙ名重複(x.bin)");
    EXPECT_EQ(list.GetState(0), UrlState::Done);
    EXPECT_EQ(ReadFile(HostFolder() + "/a_b/x.bin"), "colon");
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(WorkerFilesTest, OneFilePerRowAcrossConnections) {
    server.Route("/p:q/y.bin", Reply::Status(200, "colon"));
    server.Route("/p;q/y.bin", Reply::Status(200, "semicolon"));
    constexpr int kRows = 10;
    for (int i = 0; i < kRows; ++i) {
        AddRow(server.Url(i % 2 ? "/p;q/y.bin" : "/p:q/y.bin"));
    }
    settings.connectionCount = 5;
    RunPass();
    int winner = -1;
    for (int row = 0; row < kRows; ++row) {
        if (Status(row) == "終了") {
            EXPECT_EQ(winner, -1) << "rows " << winner << " and " << row;
            winner = row;
        } else {
            EXPECT_EQ(Status(row), "ﾌｧｲﾙ名重複(y.bin)") << row;
        }
    }
    ASSERT_GE(winner, 0);
    EXPECT_EQ(ReadFile(HostFolder() + "/p_q/y.bin"), winner % 2 ? "semicolon" : "colon");
    EXPECT_EQ(server.RequestCount(), 1u);
}

// Without LOCALDIR a pass stores into the working folder and reports that folder, so that its
// caller keeps it; the settings it was given stay as they were.
TEST_F(WorkerFilesTest, EmptyStorageFolderStoresIntoTheWorkingFolder) {
    server.Route("/a.bin", Reply::Status(200, "body"));
    AddRow(server.Url("/a.bin"));
    settings.storageFolder.clear();
    CPassDriver::Options options = PassOptions();
    options.workingFolder = store;  // where the run's files are expected
    CPassDriver pass(list, settings, options);
    CPassDriver::StartOutcome start = pass.StartRun();
    ASSERT_TRUE(start.started) << start.message;
    EXPECT_EQ(start.chosenStorageFolder, store);
    EXPECT_NE(start.notice.find(store), std::string::npos);
    pass.RunToEnd();
    EXPECT_EQ(Status(0), "終了");
    EXPECT_EQ(SavedPath(0), HostFolder() + "/a.bin");
    EXPECT_EQ(ReadFile(HostFolder() + "/a.bin"), "body");
    EXPECT_EQ(settings.storageFolder, "");

    // A set folder is nothing to keep; a refused pass reports a chosen one all the same.
    settings.storageFolder = store;
    CPassDriver again(list, settings, options);
    start = again.StartRun();
    EXPECT_FALSE(start.started);  // every row is done
    EXPECT_FALSE(start.chosenStorageFolder);
    settings.storageFolder.clear();
    CPassDriver refused(list, settings, options);
    EXPECT_EQ(refused.StartRun().chosenStorageFolder, store);
    ExpectContained();
}

}  // namespace
}  // namespace kuren
