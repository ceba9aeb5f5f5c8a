#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/instance_lock.h"
#include "app_test_util.h"
#include "engine/run/run_journal.h"
#include "settings/app_settings.h"
#include "settings/extract_options.h"
#include "support/test_server.h"
#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace kuren {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

const QString kProgram = QStringLiteral(KUREN_BINARY_DIR "/kuren");

bool LockIsHeld(const std::string& folder) {
    QLocalSocket probe;
    probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    probe.connectToServer(InstanceLockName(folder));
    return probe.waitForConnected(200);
}

// Counts the body bytes the server produces and kills the armed process with SIGKILL when the
// count reaches its mark: the kill lands at a byte of the run that the seed chose.
struct KillSwitch {
    std::atomic<int64_t> produced{0};
    std::atomic<int64_t> mark{-1};
    std::atomic<qint64> pid{0};
    std::atomic<bool> fired{false};
    Clock::time_point firedAt;

    void Produced(int64_t count) {
        const int64_t total = produced.fetch_add(count) + count;
        const int64_t at = mark.load();
        if (at >= 0 && total >= at && pid.load() > 0 && !fired.exchange(true)) {
            firedAt = Clock::now();
            ::kill(static_cast<pid_t>(pid.load()), SIGKILL);
        }
    }
};

// A list of files on the loopback server, each with its own bytes, and the program's working
// folder with settings that store into store/.
class CrashRecoveryTest : public ::testing::Test {
  protected:
    static constexpr int kFiles = 12;

    void SetUp() override {
        if (!QFile::exists(kProgram)) {
            GTEST_SKIP() << "program not built";
        }
        folder = fs::canonical(dir.path()).string();
        store = folder + "/store";
        fs::create_directories(store);
    }
    void TearDown() override {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Files of 100-300 KiB (drawn from the seed), served with ETag and ranges.
    void ServeFiles(std::mt19937& random) {
        std::uniform_int_distribution<int64_t> size(100 * 1024, 300 * 1024);
        for (int i = 0; i < kFiles; ++i) {
            const int64_t shift = int64_t{1000003} * (i + 1);
            test::Resource resource;
            resource.length = size(random);
            resource.etag = "\"f" + std::to_string(i) + "\"";
            resource.generator = [this, shift](int64_t offset, char* out, size_t count) {
                test::PatternBytes(offset + shift, out, count);
                kill.Produced(static_cast<int64_t>(count));
            };
            server.Serve(Path(i), resource);
            lengths.push_back(resource.length);
            shifts.push_back(shift);
            total += resource.length;
        }
    }
    static std::string Path(int i) { return "/f/" + std::to_string(i) + ".bin"; }
    std::string SavedPath(int i) const {
        return store + "/127.0.0.1_" + std::to_string(server.port()) + Path(i);
    }
    std::string Expected(int i) const {
        return test::PatternText(shifts[static_cast<size_t>(i)],
                                 static_cast<size_t>(lengths[static_cast<size_t>(i)]));
    }
    bool CompleteOnDisk(int i) const {
        std::ifstream in(SavedPath(i), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        return in.good() || in.eof() ? bytes == Expected(i) : false;
    }

    void WriteSettings(int waitSeconds) const {
        std::ofstream ini(folder + "/KUREN.INI", std::ios::trunc);
        // 0x20 no shuffle, 0x200 no completion report.
        ini << "[ENV]\nCONNUM=2\nKONJOU=0\nENVFLAG=544\nTMOSEC=30\nWAITSEC=" << waitSeconds
            << "\nLOCALDIR=" << store << "\n";
    }

    void WriteList() {
        CUrlList list(settings, options);
        for (int i = 0; i < kFiles; ++i) {
            list.AddUrl(server.Url(Path(i)));
        }
        ASSERT_TRUE(SaveAutosave(list, folder).Written());
    }

    // Some targets hold an older small file, so their downloads go through part files.
    void PlaceOlderFiles() const {
        fs::create_directories(fs::path(SavedPath(0)).parent_path());
        for (int i = 1; i < kFiles; i += 3) {
            std::ofstream(SavedPath(i), std::ios::binary) << "an older version";
        }
    }

    QProcess& Start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The texts these tests look for are the Japanese ones, whatever the desktop speaks.
        p->start(kProgram, QStringList{QStringLiteral("--lang"), QStringLiteral("ja"),
                                       QString::fromStdString("-CD:" + folder)} +
                               args);
        EXPECT_TRUE(p->waitForStarted(10000));
        processes_.push_back(std::move(p));
        return *processes_.back();
    }

    std::vector<CUrlRow> SavedRows() {
        CUrlList list(settings, options);
        LoadAutosave(list, folder);
        std::vector<CUrlRow> rows;
        for (int i = 0; i < list.RowCount(); ++i) {
            rows.push_back(list.Row(i));
        }
        return rows;
    }

    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".kuren-part-", 0) == 0 || name == kJournalName ||
                name.rfind("UINI", 0) == 0) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }

    // The next start over the same folder finishes the list, every file byte for byte, and
    // leaves no part file, journal or temporary autosave behind.
    void ExpectNextRunCompletes() {
        WriteSettings(0);
        QProcess& last = Start({"-DL", "-DE"});
        ASSERT_TRUE(last.waitForFinished(120000));
        EXPECT_EQ(last.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(last.exitCode(), 0);
        const std::vector<CUrlRow> rows = SavedRows();
        ASSERT_EQ(rows.size(), static_cast<size_t>(kFiles));
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[static_cast<size_t>(i)].Text(UrlColumn::Status).rfind("終了", 0), 0u)
                << rows[static_cast<size_t>(i)].Text(UrlColumn::Status);
            EXPECT_TRUE(CompleteOnDisk(i));
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    test::TempFolder dir;
    std::string folder;
    std::string store;
    test::TestServer server;
    KillSwitch kill;
    std::vector<int64_t> lengths;
    std::vector<int64_t> shifts;
    int64_t total = 0;
    CAppSettings settings;
    CExtractOptions options;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Killed at a random byte of the run: what the rows show after the restart is true of the
// disk, nothing finished well before the kill is lost, and the next run completes the list.
// Three seeds; KUREN_CRASH_SEEDS=N runs seeds 1 to N instead (bench/crash_soak.sh).
std::vector<unsigned> CrashSeeds() {
    const char* count = std::getenv("KUREN_CRASH_SEEDS");
    if (count == nullptr || std::atoi(count) <= 0) {
        return {11u, 23u, 47u};
    }
    std::vector<unsigned> seeds;
    for (int seed = 1; seed <= std::atoi(count); ++seed) {
        seeds.push_back(static_cast<unsigned>(seed));
    }
    return seeds;
}

TEST_F(CrashRecoveryTest, KillDuringRunLosesNothingFinished) {
    for (const unsigned seed : CrashSeeds()) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        ServeFiles(random);
        WriteSettings(1);
        WriteList();
        PlaceOlderFiles();
        // Within the first two thirds of the bytes, so that later rows are still to come.
        kill.mark = std::uniform_int_distribution<int64_t>(1, total * 2 / 3)(random);

        QProcess& killed = Start({"-DL"});
        kill.pid = killed.processId();
        ASSERT_TRUE(killed.waitForFinished(120000));
        ASSERT_TRUE(kill.fired.load());
        EXPECT_EQ(killed.exitStatus(), QProcess::CrashExit);

        // The restart recovers from the journal and writes the autosave before anything else.
        QProcess& restarted = Start({});
        ASSERT_TRUE(test::WaitUntil([&] { return LockIsHeld(folder); }, 30000));
        ASSERT_TRUE(
            test::WaitUntil([&] { return !fs::exists(folder + "/" + kJournalName); }, 30000));
        const std::vector<CUrlRow> rows = SavedRows();
        ASSERT_EQ(rows.size(), static_cast<size_t>(kFiles));
        int done = 0;
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(i);
            const CUrlRow& row = rows[static_cast<size_t>(i)];
            const bool shownDone = row.Text(UrlColumn::Status).rfind("終了", 0) == 0;
            done += shownDone ? 1 : 0;
            if (shownDone) {
                EXPECT_EQ(row.Text(UrlColumn::File), SavedPath(i));
                EXPECT_TRUE(CompleteOnDisk(i));
                EXPECT_EQ(row.state, UrlState::Done);
            } else {
                EXPECT_NE(row.Text(UrlColumn::Status), "実行中");
            }
            struct stat st {};
            if (CompleteOnDisk(i) && ::stat(SavedPath(i).c_str(), &st) == 0) {
                const auto written = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                    std::chrono::seconds(st.st_mtim.tv_sec) +
                    std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
                if (written + std::chrono::seconds(1) < kill.firedAt) {
                    EXPECT_TRUE(shownDone) << "finished well before the kill";
                }
            }
        }
        RecordProperty("done_at_kill_" + std::to_string(seed), done);
        restarted.terminate();
        ASSERT_TRUE(restarted.waitForFinished(30000));
        EXPECT_EQ(restarted.exitCode(), 0);

        ExpectNextRunCompletes();
        if (HasFatalFailure()) {
            return;
        }
        // A fresh list and folder for the next seed.
        fs::remove_all(store);
        fs::create_directories(store);
        kill.mark = -1;
        kill.fired = false;
        kill.produced = 0;
        lengths.clear();
        shifts.clear();
        total = 0;
    }
}

// A second request to end while the first one is closing the program ends it at once; the
// files it leaves are consistent, and the next run completes the list.
TEST_F(CrashRecoveryTest, SecondSignalWhileClosingEndsAtOnce) {
    std::mt19937 random(5);
    ServeFiles(random);
    WriteSettings(1);
    WriteList();
    PlaceOlderFiles();
    kill.mark = -1;
    QProcess& running = Start({"-DL"});
    ASSERT_TRUE(test::WaitUntil([&] { return kill.produced.load() > 0; }, 60000));
    // Two different signals, so that neither is merged into the other while pending: whichever
    // is handled first starts the close, the other ends the process.
    const auto pid = static_cast<pid_t>(running.processId());
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGINT);
    ASSERT_TRUE(running.waitForFinished(30000));
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(running.exitCode() == 128 + SIGTERM || running.exitCode() == 128 + SIGINT)
        << running.exitCode();
    ExpectNextRunCompletes();
}

}  // namespace
}  // namespace kuren
