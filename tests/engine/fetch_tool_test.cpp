/*
 * Runs the built fetch tool as a separate process against local test servers and checks what it
 * prints and saves. RunTool passes its arguments through the shell under a time limit, collects
 * standard output and returns the exit code. The fixture takes its storage and root folders from
 * SavedFilesTest and fails any test when the tool is absent. Each URL prints one line: a status, a
 * tab, and the saved path, which is empty when nothing was saved.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/files/saved_test_folder.h"
#include "support/test_range_gallery.h"
#include "support/test_server.h"

namespace kuren {
namespace {

using test::Reply;

struct ToolRun {
    // Stays -1 when the pipe cannot be opened or the tool does not exit normally, for example when
    // the time limit kills it.
    int exitCode = -1;
    std::string output;
};

// Standard error goes to errorFile when one is given.
ToolRun RunTool(const std::string& arguments, const std::string& errorFile = "/dev/null") {
    const std::string tool = KUREN_FETCH_TOOL;
    ToolRun run;
    // A run that never ends is killed, so the test fails instead of hanging.
    FILE* pipe =
        ::popen(("timeout -s KILL 120 " + tool + " " + arguments + " 2>" + errorFile).c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t n;
    // Reads until end of file, so the output is complete only once the tool has closed its
    // standard output.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // pclose returns a wait status. Only a normal exit yields its code; a killing signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class FetchToolTest : public testing::SavedFilesTest {
  protected:
    void SetUp() override {
        SavedFilesTest::SetUp();
        // The build makes the tool before this program; a missing one is a broken build.
        ASSERT_TRUE(std::filesystem::exists(KUREN_FETCH_TOOL)) << KUREN_FETCH_TOOL;
    }
};

TEST_F(FetchToolTest, PrintsOneLinePerUrlInInputOrder) {
    test::TestServer server;
    server.Route("/a.txt", Reply::Status(200, "aaa"));
    server.Route("/b.txt", Reply::Status(404, ""));
    server.Route("/c.txt", Reply::Status(301, "", "Location: " + server.Url("/a.txt") + "\r\n"));
    const std::string folder = store + "/127.0.0.1_" + std::to_string(server.port());
    ToolRun run = RunTool("-d " + store + " -c 2 -t 5 -w 0 -L " + server.Url("/a.txt") + " " +
                          server.Url("/b.txt") + " ftp://nowhere/x " + server.Url("/c.txt"));
    EXPECT_EQ(run.exitCode, 0);
    // There is one line per URL in the order given, even with -c 2. The saved file comes with its
    // path, then the 404, the ftp URL and the redirect, each with an empty path.
    EXPECT_EQ(run.output, "終了\t" + folder + "/a.txt\n" + "ｴﾗｰ(404)\t\n" + "接続ｴﾗｰ\t\n" +
                              "ﾛｹｰｼｮﾝ回避(URL:" + server.Url("/a.txt") + ")\t\n");
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "aaa");
}

TEST_F(FetchToolTest, CookiesFileIsSentWhereItMatches) {
    test::TestServer server;
    server.Route("/a.txt", Reply::Status(200, "aaa"));
    const std::string cookies = root + "/cookies.txt";
    WriteFile(cookies,
              "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\n"
              "other.example\tFALSE\t/\tFALSE\t0\tsid\tnot-here\n");
    ToolRun run =
        RunTool("-d " + store + " -t 5 -w 0 --cookies " + cookies + " " + server.Url("/a.txt"));
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Request(0).Header("Cookie"), "sid=abc");
}

// The storage folder is the working folder here, as it is by default: a URL whose folder
// cannot be made falls back into it and must not overwrite the settings file; and of two URLs
// that clean to the same path only the first writes it.
TEST_F(FetchToolTest, OwnFilesAndOtherRowsFilesAreNeverWritten) {
    test::TestServer server;
    // A 300-character folder name cannot be made, so this URL falls back into the storage folder
    // and aims at the settings file already there.
    const std::string deep = "/" + std::string(300, 'a') + "/";
    server.Route(deep + "KUREN.INI", Reply::Status(200, "server bytes"));
    server.Route("/a:b/x.bin", Reply::Status(200, "colon"));
    server.Route("/a;b/x.bin", Reply::Status(200, "semicolon"));
    WriteFile(store + "/KUREN.INI", "[ENV]\nCONNUM=2\n");
    // Both a:b and a;b clean to a_b. The third URL therefore gets the duplicate-name line, and the
    // file keeps the colon URL's body.
    const std::string folder = store + "/127.0.0.1_" + std::to_string(server.port()) + "/a_b";
    ToolRun run = RunTool("-d " + store + " -c 1 -t 5 '" + server.Url(deep + "KUREN.INI") + "' '" +
                          server.Url("/a:b/x.bin") + "' '" + server.Url("/a;b/x.bin") + "'");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "ﾌｧｲﾙｵｰﾌﾟﾝｴﾗｰ\t\n終了\t" + folder + "/x.bin\nﾌｧｲﾙ名重複(x.bin)\t\n");
    EXPECT_EQ(ReadFile(store + "/KUREN.INI"), "[ENV]\nCONNUM=2\n");
    EXPECT_EQ(ReadFile(folder + "/x.bin"), "colon");
}

TEST_F(FetchToolTest, BadArgumentsExitWithTwo) {
    // Each command line is refused with exit code 2. The cases are: no arguments, no -d, no URL,
    // out-of-range -c or -w values, proxies without a usable port, a storage folder that does not
    // exist, and --probe without exactly one bracketed pattern.
    const std::string cases[] = {"",
                                 "http://127.0.0.1/x",
                                 "-d " + store,
                                 "-d " + store + " -c 9 http://h/",
                                 "-d " + store + " -w 61 http://h/",
                                 "-d " + store + " -w -1 http://h/",
                                 "-d " + store + " -x proxyonly http://h/",
                                 "-d " + store + " -x '[::1]' http://h/",
                                 "-d " + store + " -x '[::1]8080' http://h/",
                                 "-d " + root + "/missing http://h/",
                                 "--probe http://h/p01.jpg",
                                 "--probe 'http://h/p[01-20].jpg' 'http://h/q[01-20].jpg'",
                                 "--probe"};
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunTool(arguments).exitCode, 2);
    }
}

TEST_F(FetchToolTest, KeepAliveCanBeTurnedOffAndTheProxyBeAnIpv6Literal) {
    test::TestServer server;
    server.KeepConnectionsOpen();
    server.Route("/a.txt", Reply::Status(200, "aaa"));
    server.Route("/b.txt", Reply::Status(200, "bbb"));
    const std::string urls = " " + server.Url("/a.txt") + " " + server.Url("/b.txt");
    // The server keeps connections open, so the two URLs with -c 1 share one connection. With
    // --no-keep-alive the tool opens one connection per URL, three in all, and sends HTTP/1.0.
    EXPECT_EQ(RunTool("-d " + store + " -c 1 -t 5 -w 0" + urls).exitCode, 0);
    EXPECT_EQ(server.ConnectionCount(), 1u);
    EXPECT_EQ(RunTool("-d " + store + " -c 1 -t 5 -w 0 --no-keep-alive" + urls).exitCode, 0);
    EXPECT_EQ(server.ConnectionCount(), 3u);
    EXPECT_EQ(server.Request(3).version, "HTTP/1.0");

    test::TestServer proxy(test::LoopbackAddress::Ipv6);
    // The proxy is routed by the full URL, as an HTTP proxy request carries it. The saved folder
    // is named after the requested host, not the proxy.
    proxy.Route("http://files.example/p.txt", Reply::Status(200, "proxied"));
    EXPECT_EQ(RunTool("-d " + store + " -t 5 -x '[::1]:" + std::to_string(proxy.port()) +
                      "' http://files.example/p.txt")
                  .output,
              "終了\t" + store + "/files.example/p.txt\n");
}

TEST_F(FetchToolTest, TakesTheServersNameUnlessToldNotTo) {
    test::TestServer server;
    server.Route(
        "/dl.php?id=7",
        Reply::Status(200, "report", "Content-Disposition: attachment; filename=r.pdf\r\n"));
    const std::string folder = store + "/127.0.0.1_" + std::to_string(server.port());
    const std::string url = " '" + server.Url("/dl.php?id=7") + "'";
    EXPECT_EQ(RunTool("-d " + store + " -t 5 -w 0" + url).output,
              "終了*(ﾌｧｲﾙ名:r.pdf)\t" + folder + "/r.pdf\n");
    // Without the header's name, the tool builds one from the URL, starting with dl.php_PARAM.
    // r.pdf still holds the body from the first run.
    ToolRun off = RunTool("-d " + store + " -t 5 -w 0 --no-cd-name" + url);
    EXPECT_EQ(off.exitCode, 0);
    EXPECT_EQ(off.output.rfind("終了*(ﾌｧｲﾙ名:dl.php_PARAM", 0), 0u) << off.output;
    EXPECT_EQ(ReadFile(folder + "/r.pdf"), "report");
}

TEST_F(FetchToolTest, HttpsTrustsTheCaFileItIsGiven) {
    test::TestServer server(test::TestCertificate::Good);
    server.Route("/a.txt", Reply::Status(200, "aaa"));
    const std::string folder = store + "/127.0.0.1_" + std::to_string(server.port());
    const std::string url = server.Url("/a.txt");
    // The test certificate fails without --ca-file and passes with the test CA.
    EXPECT_EQ(RunTool("-d " + store + " -t 5 " + url).output, "証明書ｴﾗｰ\t\n");
    EXPECT_EQ(RunTool("-d " + store + " -t 5 --ca-file " + test::TestCaFile() + " " + url).output,
              "終了\t" + folder + "/a.txt\n");
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "aaa");
}

// The pattern is looked for after the host, so an IPv6 literal's brackets are no range.
TEST_F(FetchToolTest, ProbePrintsTheRangeFoundAndTheRequestsSent) {
    test::TestServer server(test::LoopbackAddress::Ipv6);
    test::RangeGallery gallery;
    gallery.digits = 2;
    gallery.first = 1;
    gallery.last = 5;
    server.SetFallback(gallery.AsHandler());
    const std::string errors = root + "/errors.txt";
    // Standard error goes to a file so its request count can be compared with what the server saw.
    // The gallery answers for 01 to 05, so 1-5 is printed.
    ToolRun run = RunTool("--probe -t 5 -w 0 '" + server.Url("/p[01-20].jpg") + "'", errors);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "1-5\n");
    EXPECT_EQ(ReadFile(errors), "requests: " + std::to_string(server.RequestCount()) + "\n");

    test::TestServer empty;
    // A server with no routes ends the probe after two requests. The tool exits with code 1,
    // prints nothing on standard output and writes the reason on standard error.
    run = RunTool("--probe -t 5 -w 0 '" + empty.Url("/p[01-20].jpg") + "'", errors);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFile(errors), "requests: 2\nkuren_fetch: the first number 1 does not exist\n");
}

}  // namespace
}  // namespace kuren
