// SPDX-License-Identifier: GPL-3.0-or-later
// Whole passes against the loopback server: a URL without a file name of its own is saved under
// the name the server gives in Content-Disposition, when that name is free.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/run/run_fixture.h"
#include "support/test_server.h"

namespace kuren {
namespace {

using test::Reply;

std::string Disposition(const std::string& value) {
    return "Content-Type: text/html\r\nContent-Disposition: " + value + "\r\n";
}

class ServerNameTest : public testing::RunTest {
  protected:
    std::string HostFolder() const { return store + "/127.0.0.1_" + std::to_string(server.port()); }
};

TEST_F(ServerNameTest, GeneratedNamesGiveWayToTheServersName) {
    server.Route("/dl.php?id=7",
                 Reply::Status(200, "report", Disposition("attachment; filename=\"r 7.pdf\"")));
    server.Route(
        "/files/",
        Reply::Status(200, "listing", Disposition("attachment; filename*=UTF-8''%E4%B8%80.txt")));
    server.Route("/dl.php?id=8", Reply::Status(200, "plain", "Content-Type: text/html\r\n"));
    server.Route("/dl.php?id=9",
                 Reply::Status(200, "own", Disposition("inline; filename=KUREN.INI")));
    // A URL's own name wins: resumes and existing lists find their files where they were.
    server.Route("/real.bin",
                 Reply::Status(200, "real", Disposition("attachment; filename=x.bin")));
    const std::vector<testing::ExpectedRow> outcomes = {
        {"/dl.php?id=7", "終了*(ﾌｧｲﾙ名:r 7.pdf)", UrlState::Done, "r 7.pdf", "report"},
        {"/files/", "終了*(ﾌｧｲﾙ名:一.txt)", UrlState::Done, "files/一.txt", "listing"},
        {"/dl.php?id=8", "終了*(ﾌｧｲﾙ名:dl.php_PARAM*", UrlState::Done, "dl.php_PARAM*.htm",
         "plain"},
        {"/dl.php?id=9", "終了*(ﾌｧｲﾙ名:dl.php_PARAM*", UrlState::Done, "dl.php_PARAM*.htm", "own"},
        {"/real.bin", "終了", UrlState::Done, "real.bin", "real"},
    };
    AddRows(server, outcomes);
    settings.connectionCount = 2;
    RunPass();
    ExpectRows(HostFolder(), outcomes);
    EXPECT_FALSE(std::filesystem::exists(HostFolder() + "/x.bin"));
    ExpectContained();
}

// A name on disk or claimed by another row of the run is taken: the generated name is used,
// and what was there stays as it was.
TEST_F(ServerNameTest, TakenNamesFallBackToTheGeneratedName) {
    std::filesystem::create_directories(HostFolder());
    WriteFile(HostFolder() + "/taken.pdf", "the user's file");
    server.Route("/dl.php?id=1",
                 Reply::Status(200, "one", Disposition("attachment; filename=taken.pdf")));
    server.Route("/dl.php?id=2",
                 Reply::Status(200, "two", Disposition("attachment; filename=same.pdf")));
    server.Route("/dl.php?id=3",
                 Reply::Status(200, "three", Disposition("attachment; filename=same.pdf")));
    // A URL with that name later in the run meets the row that wrote it.
    server.Route("/same.pdf", Reply::Status(200, "named"));
    // A row that claimed a name keeps it for the run, even with no file written yet.
    server.Route("/claimed.pdf", Reply::Status(404, ""));
    server.Route("/dl.php?id=4",
                 Reply::Status(200, "four", Disposition("attachment; filename=claimed.pdf")));
    const std::vector<testing::ExpectedRow> outcomes = {
        {"/dl.php?id=1", "終了*(ﾌｧｲﾙ名:dl.php_PARAM*", UrlState::Done, "dl.php_PARAM*.htm", "one"},
        {"/dl.php?id=2", "終了*(ﾌｧｲﾙ名:same.pdf)", UrlState::Done, "same.pdf", "two"},
        {"/dl.php?id=3", "終了*(ﾌｧｲﾙ名:dl.php_PARAM*", UrlState::Done, "dl.php_PARAM*.htm",
         "three"},
        {"/claimed.pdf", "ｴﾗｰ(404)", UrlState::Failed, "", nullptr},
        {"/dl.php?id=4", "終了*(ﾌｧｲﾙ名:dl.php_PARAM*", UrlState::Done, "dl.php_PARAM*.htm", "four"},
    };
    AddRows(server, outcomes);
    const int named = AddRow(server.Url("/same.pdf"));
    settings.connectionCount = 1;
    RunPass();
    ExpectRows(HostFolder(), outcomes);
    EXPECT_EQ(Status(named), "ﾌｧｲﾙ名重複(same.pdf)");
    EXPECT_EQ(SavedPath(named), "");
    EXPECT_EQ(ReadFile(HostFolder() + "/taken.pdf"), "the user's file");
    EXPECT_EQ(ReadFile(HostFolder() + "/same.pdf"), "two");
}

TEST_F(ServerNameTest, CdNameOffKeepsTheGeneratedNames) {
    server.Route("/dl.php?id=7",
                 Reply::Status(200, "report", Disposition("attachment; filename=r7.pdf")));
    const std::vector<testing::ExpectedRow> outcomes = {
        {"/dl.php?id=7", "終了*(ﾌｧｲﾙ名:dl.php_PARAM*", UrlState::Done, "dl.php_PARAM*.htm",
         "report"},
    };
    AddRows(server, outcomes);
    settings.cdName = false;
    RunPass();
    ExpectRows(HostFolder(), outcomes);
    EXPECT_FALSE(std::filesystem::exists(HostFolder() + "/r7.pdf"));
}

}  // namespace
}  // namespace kuren
