/*
 * Starts the built kuren program as real child processes and checks how instances for one working
 * folder share a lock. A second start for a folder that is already held hands its arguments to the
 * first instance through a file and exits. A different folder gets its own instance. --help and
 * --version answer without a display. A killed instance leaves no lock behind. Start launches
 * every child with the offscreen platform and Japanese texts and keeps the process so TearDown can
 * kill it. StartFirst waits until LockIsHeld can connect, so later steps never race the first
 * instance's startup.
 */
#include <signal.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/handover_file.h"
#include "app/instance_lock.h"
#include "app_test_util.h"

namespace kuren {
namespace {

// The path is fixed at build time. SetUp skips every test when no binary exists there.
const QString kProgram = QStringLiteral(KUREN_BINARY_DIR "/kuren");

// True while a first instance listens on the folder's lock.
bool LockIsHeld(const std::string& folder) {
    QLocalSocket probe;
    // In the abstract namespace the socket has no file on disk and vanishes with its owner, so a
    // killed holder leaves nothing that a probe could still connect to.
    probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    probe.connectToServer(InstanceLockName(folder));
    // Connecting succeeds only while a process listens under the name InstanceLockName gives for
    // the folder. Each failed poll costs at most 200 ms.
    return probe.waitForConnected(200);
}

class TwoProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFile::exists(kProgram)) {
            // GTEST_SKIP in SetUp marks the test as skipped, not failed, and the test body does
            // not run.
            GTEST_SKIP() << "program not built";
        }
    }
    // Kills children that are still running, so a failed assertion does not leave a process
    // holding a folder lock into the next test.
    void TearDown() override {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The unique_ptr in processes_ owns each child, so the returned reference stays valid when
    // later calls grow the vector.
    QProcess& Start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window layer start without any display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        // The child's stderr goes straight to the test output, and its stdout stays in the process
        // for reading.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The texts these tests look for are the Japanese ones, whatever the desktop speaks.
        p->start(kProgram, QStringList{QStringLiteral("--lang"), QStringLiteral("ja")} + args);
        // This is EXPECT and not ASSERT, so a child that failed to start is still stored and
        // handled by TearDown.
        EXPECT_TRUE(p->waitForStarted(10000));
        processes_.push_back(std::move(p));
        return *processes_.back();
    }

    // A first instance that is up and holding the folder's lock.
    QProcess& StartFirst(const std::string& folder) {
        QProcess& p = Start({QString::fromStdString("-CD:" + folder)});
        // Stops waiting as soon as the child exits, so an early death does not cost the full 30
        // seconds. The state check below then reports it.
        EXPECT_TRUE(test::WaitUntil(
            [&] { return LockIsHeld(folder) || p.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(p.state(), QProcess::Running);
        return p;
    }

    // The helper is static and returns void. A failing ASSERT leaves only this helper, so the
    // caller's later checks still run.
    static void ExpectCleanExit(QProcess& p) {
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }

    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(TwoProcessTest, SecondStartHandsOverAndAnotherFolderGetsItsOwnInstance) {
    test::TempFolder a;
    test::TempFolder b;
    // Both folders are made canonical, so -CD:, LockIsHeld and HandoverFilesIn all use the same
    // spelling of each path.
    std::string folderA = std::filesystem::canonical(a.path()).string();
    std::string folderB = std::filesystem::canonical(b.path()).string();
    QProcess& first = StartFirst(folderA);

    // Same folder as the first instance: an option link, a bare link with an uppercase scheme, and
    // a text option that contains a newline. This process must end by itself with code 0.
    QProcess& second = Start({QString::fromStdString("-CD:" + folderA), "-URL:http://host/a.jpg",
                              "HTTP://host/bare.jpg", "-TEXT:line1\nline2"});
    ExpectCleanExit(second);
    // The first instance took the file in and deleted it.
    EXPECT_TRUE(test::WaitUntil([&] { return test::HandoverFilesIn(folderA).empty(); }));

    // Folder B must get its own lock and window while A's first instance keeps running.
    QProcess& other = StartFirst(folderB);
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);

    // terminate sends SIGTERM. ExpectCleanExit then demands a normal exit with code 0, so the
    // program must handle this signal and end cleanly.
    first.terminate();
    other.terminate();
    ExpectCleanExit(first);
    ExpectCleanExit(other);
    EXPECT_FALSE(LockIsHeld(folderA));
    // Both the option and the bare link reached the first window's list.
    QFile list(QString::fromStdString(folderA + "/KURENURL.INI"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QByteArray saved = list.readAll();
    EXPECT_TRUE(saved.contains("http://host/a.jpg"));
    EXPECT_TRUE(saved.contains("HTTP://host/bare.jpg"));
}

TEST_F(TwoProcessTest, HelpAndVersionPrintAndEndWithoutDisplayLockOrFiles) {
    test::TempFolder dir;
    std::string folder = std::filesystem::canonical(dir.path()).string();
    QProcess& first = StartFirst(folder);
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess p;
        // No display to open: the answer must come before the window layer starts.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With xcb and no display variables, any attempt to start the window layer would fail, and
        // the exit-code and stderr checks below would catch it.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(folder));
        // A link is passed along with the option and the folder is already held, yet no handover
        // file may appear (checked below).
        p.start(kProgram, {QString::fromStdString("-CD:" + folder), "-URL:http://h/x", option});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << option.toStdString();
        QByteArray out = p.readAllStandardOutput();
        // --help output must start with "Usage: kuren" and --version output with "kuren ".
        EXPECT_TRUE(out.startsWith(option == "--help" ? "Usage: kuren" : "kuren ")) << out.data();
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
        EXPECT_TRUE(test::HandoverFilesIn(folder).empty());
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ExpectCleanExit(first);
}

TEST_F(TwoProcessTest, CrashLeavesNoStaleLockAndWaitingFilesAreTakenByTheNextWindow) {
    test::TempFolder dir;
    std::string folder = std::filesystem::canonical(dir.path()).string();
    // The handover file is written before any instance runs. The first instance to start must take
    // it in and remove it.
    ASSERT_EQ(WriteHandoverFile(folder, "", {"http://h/waiting.jpg"}).status,
              HandoverWriteStatus::Written);
    QProcess& crashed = StartFirst(folder);
    EXPECT_TRUE(test::WaitUntil([&] { return test::HandoverFilesIn(folder).empty(); }));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(10000));

    QProcess& next = StartFirst(folder);
    EXPECT_EQ(next.state(), QProcess::Running);
    next.terminate();
    ExpectCleanExit(next);
}

}  // namespace
}  // namespace kuren
