/*
 * Runs download passes through CPassDriver against loopback test servers and checks which Cookie
 * header each request carries. The passes take a shared CCookieJar through their options. The
 * fixture keeps one jar per test, so a cookie set by a response in one pass is sent again in a
 * later pass of the same test. It also records every status bar text the passes report. The cases
 * cover cookies set on a redirect, a cookie file with an unusable line, Secure cookies over HTTP
 * and HTTPS, and requests made through a proxy, including its CONNECT tunnel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/http/cookie_jar.h"
#include "engine/run/pass_driver.h"
#include "engine/run/run_fixture.h"
#include "support/test_server.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

using test::Reply;
using test::TestCertificate;
using test::TestServer;

// Passes of one run sharing its cookie jar, against the loopback servers.
class CookieRunTest : public testing::RunTest {
  protected:
    // One pass with the run's jar; the status bar texts it showed are kept.
    void RunPassWithCookies() {
        // Adds the test's own jar to the fixture's pass options, so every call within one test
        // uses the same jar and sees the cookies of earlier passes.
        CPassDriver::Options passOptions = PassOptions();
        passOptions.cookies = jar;
        // Appends rather than replaces, so statusBar keeps the texts of every pass until a test
        // clears it.
        passOptions.onStatusBar = [this](const std::string& text) { statusBar.push_back(text); };
        CPassDriver pass(list, settings, passOptions);
        auto start = pass.StartRun();
        // A failed start is a fatal failure that returns from this helper only; the message from
        // StartRun is shown with it.
        ASSERT_TRUE(start.started) << start.message;
        pass.RunToEnd();
    }

    // Row texts as a list file would hold them.
    std::string RowTexts() const {
        // Concatenates the URL, Status and File texts of every row, one per line, so a test can
        // search all rows at once for a value that must not show.
        std::string texts;
        for (int row = 0; row < list.RowCount(); ++row) {
            for (UrlColumn column : {UrlColumn::Url, UrlColumn::Status, UrlColumn::File}) {
                texts += list.Text(row, column) + "\n";
            }
        }
        return texts;
    }

    // One jar per test; it can be filled before the first pass, as the cookie file tests do.
    std::shared_ptr<CCookieJar> jar = std::make_shared<CCookieJar>();
    std::vector<std::string> statusBar;
};

// The login page answers 302 with two Set-Cookie headers: sid with Path=/, and lang with no Path.
TEST_F(CookieRunTest, LoginRedirectCookieGoesWithTheNextHopAndLaterPasses) {
    server.Route("/account/login.php", Reply::Status(302, "",
                                             "Location: " + server.Url("/gallery/01.jpg") +
                                                 "\r\nSet-Cookie: sid=s3cr3t; Path=/; HttpOnly\r\n"
                                                 "Set-Cookie: lang=ja\r\n"));
    server.Route("/gallery/01.jpg", Reply::Status(200, "picture"));
    server.Route("/gallery/02.jpg", Reply::Status(200, "picture 2"));
    // One row; the redirect is followed within it, so the file saved for the row holds the
    // target's body.
    const int row = AddRow(server.Url("/account/login.php"));
    RunPassWithCookies();
    EXPECT_EQ(ReadFile(SavedPath(row)), "picture");
    // Two requests: the login page, then the redirect target.
    ASSERT_EQ(server.RequestCount(), 2u);
    // The jar starts empty, so the first request has no Cookie header.
    EXPECT_FALSE(server.Request(0).HasHeader("Cookie"));
    // lang has the login page's folder as its path: it stays there.
    EXPECT_EQ(server.Request(1).Header("Cookie"), "sid=s3cr3t");

    // A further pass of the same run still has the cookie.
    AddRow(server.Url("/gallery/02.jpg"));
    // Only one more request is made (3 = 2 + 1), so the row finished in the first pass is not
    // fetched again.
    RunPassWithCookies();
    ASSERT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(server.Request(2).Header("Cookie"), "sid=s3cr3t");
    // The cookie value must appear neither in any row text nor in any status bar text of either
    // pass.
    EXPECT_EQ(RowTexts().find("s3cr3t"), std::string::npos);
    for (const std::string& text : statusBar) {
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    }
}

TEST_F(CookieRunTest, UnreadableLineIsNamedOnceInTheStatusBarAndTheRestIsUsed) {
    const std::string file = root + "/cookies.txt";
    WriteFile(file,
              "# Netscape HTTP Cookie File\n"
              "127.0.0.1\tFALSE\t/\tFALSE\t0\tno tab here\n"
              "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tfromfile\n");
    // The note about the skipped line stays in the jar and is shown at the end of the next pass.
    jar->LoadFile(file);
    server.Route("/a.jpg", Reply::Status(200, "a"));
    AddRow(server.Url("/a.jpg"));
    RunPassWithCookies();
    ASSERT_EQ(server.RequestCount(), 1u);
    // Only the cookie from the usable line is sent.
    EXPECT_EQ(server.Request(0).Header("Cookie"), "sid=fromfile");
    ASSERT_FALSE(statusBar.empty());
    const std::string note = " - ｸｯｷｰﾌｧｲﾙ「" + file + "」の 2 行目を読み飛ばしました";
    EXPECT_EQ(statusBar.back(), "ﾀﾞｳﾝﾛｰﾄﾞ状況 [ 成功:1 失敗:0 ] 根性ﾙｰﾌﾟあと 1 回" + note);

    // The next pass of the run has nothing more to say about the file.
    statusBar.clear();
    AddRow(server.Url("/a.jpg?again"));
    RunPassWithCookies();
    ASSERT_FALSE(statusBar.empty());
    // The second pass's last text has no cookie-file note, so the notice is shown once.
    EXPECT_EQ(statusBar.back().find("ｸｯｷｰ"), std::string::npos) << statusBar.back();

    // A jar loading a file that does not exist gives a notice naming only the path, taken through
    // TakeNotice.
    CCookieJar missing;
    missing.LoadFile(root + "/no-such-file.txt");
    EXPECT_EQ(missing.TakeNotice(), "ｸｯｷｰﾌｧｲﾙ「" + root + "/no-such-file.txt」を読めません");
}

TEST_F(CookieRunTest, SecureCookieOnlyOverHttps) {
    // AddFileContent takes text in the cookie file format and a name, with no file on disk; the
    // fourth field marks secure as Secure and plain as not.
    jar->AddFileContent(
        "127.0.0.1\tFALSE\t/\tTRUE\t0\tsecure\ts\n"
        "127.0.0.1\tFALSE\t/\tFALSE\t0\tplain\tp\n",
        "cookies.txt");
    // The HTTPS test server uses a test certificate, and the CA file lets the pass verify it.
    settings.caFile = test::TestCaFile();
    TestServer secure{TestCertificate::Good};
    server.Route("/a.jpg", Reply::Status(200, "plain"));
    secure.Route("/a.jpg", Reply::Status(200, "secure"));
    AddRow(server.Url("/a.jpg"));
    AddRow(secure.Url("/a.jpg"));
    RunPassWithCookies();
    ASSERT_EQ(server.RequestCount(), 1u);
    ASSERT_EQ(secure.RequestCount(), 1u);
    // Over HTTP only the non-Secure cookie is sent; over HTTPS both are, in file order, joined by
    // "; ".
    EXPECT_EQ(server.Request(0).Header("Cookie"), "plain=p");
    EXPECT_EQ(secure.Request(0).Header("Cookie"), "secure=s; plain=p");
}

TEST_F(CookieRunTest, ProxiedRequestsCarryTheOriginsCookiesButConnectNever) {
    // Both lines name a cookie sid, for different domains.
    jar->AddFileContent(
        "origin.example\tFALSE\t/\tFALSE\t0\tsid\tforigin\n"
        "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tforsecure\n",
        "cookies.txt");
    settings.caFile = test::TestCaFile();
    TestServer secure{TestCertificate::Good};
    secure.Route("/b.jpg", Reply::Status(200, "tunnelled"));
    // The main server acts as the proxy; its queued replies answer, in order, the proxied GET and
    // then the CONNECT, which it tunnels to the secure server's port.
    server.Enqueue(Reply::Status(200, "proxied"));
    server.Enqueue(Reply::Tunnel(secure.port()));
    settings.envFlags |= EnvUseProxy;
    settings.proxyName = "127.0.0.1";
    settings.proxyPort = server.port();
    // With one connection the rows run one after the other, so the queued replies meet the
    // requests in row order.
    settings.connectionCount = 1;
    AddRow("http://origin.example/a.jpg");
    AddRow(secure.Url("/b.jpg"));
    RunPassWithCookies();
    ASSERT_EQ(server.RequestCount(), 2u);
    // The proxied request has the absolute URL as its target and carries the origin host's cookie,
    // not one matching the proxy's address.
    EXPECT_EQ(server.Request(0).target, "http://origin.example/a.jpg");
    EXPECT_EQ(server.Request(0).Header("Cookie"), "sid=forigin");
    EXPECT_EQ(server.Request(1).method, "CONNECT");
    // CONNECT carries no Cookie even though the proxy's address matches the second cookie's
    // domain.
    EXPECT_FALSE(server.Request(1).HasHeader("Cookie"));
    ASSERT_EQ(secure.RequestCount(), 1u);
    // Inside the tunnel, the request to the secure server gets the cookie for its own host.
    EXPECT_EQ(secure.Request(0).Header("Cookie"), "sid=forsecure");
}

}  // namespace
}  // namespace kuren
