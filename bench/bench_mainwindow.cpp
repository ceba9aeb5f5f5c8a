// Main window figures at 100 000 rows (offscreen): opening with a large autosave, starting a
// run, list commands from the menu including the view update, and the window thread's share
// of a core during a five-connection loopback run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "../tests/support/temp_folder.h"
#include "../tests/support/test_server.h"
#include "engine/run/worker_stop_list.h"
#include "mainwindow/command_table.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/run_control.h"
#include "urllist/list_files.h"

namespace {

using namespace kuren;

constexpr int kRows = 100000;

// The platform is set to offscreen before the QApplication is built, so no display is needed. argc
// and argv are static because QApplication keeps referring to them for as long as it lives. Only
// the first call builds the object.
QApplication& App() {
    static int argc = 1;
    static char name[] = "kuren_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Answers nothing and closes every report.
class QuietPrompts : public IMainPrompts {
  public:
    void Message(const std::string&, PromptIcon) override {}
    // Every question is answered no.
    bool AskYesNo(const std::string&, PromptIcon) override { return false; }
    CompletionChoice ShowCompletion(const std::string&) override {
        ++reports;
        return CompletionChoice::Closed;
    }
    // Cancels and waits for the workers, then releases them, without showing anything.
    void ShowCancelling(CWorkerStopList& workers) override {
        workers.CancelAndWait();
        workers.Release();
    }
    std::optional<std::string> ExtractOptionsDialog(ExtractDialogUse, const std::string&,
                                                    CExtractOptions&) override {
        return std::nullopt;
    }
    // Counts completion reports, each answered as closed.
    int reports = 0;
};

// A working folder whose autosave holds `rows` rows; every third URL repeats an earlier one.
// The hosts are loopback ports where nothing listens, so a started run never leaves the
// machine.
struct Workspace {
    explicit Workspace(int rows) {
        CUrlList list(settings, options);
        for (int i = 0; i < rows; ++i) {
            int n = i % 3 == 2 ? i / 2 : i;
            char url[120];
            std::snprintf(url, sizeof url, "http://127.0.0.%d:9/gallery/%d/img%06d.jpg",
                          1 + n % 200, n % 50, n);
            list.AddUrl(url);
        }
        // The autosave goes into the working folder before any context exists, so each dialog
        // opened on this workspace starts from these rows.
        SaveAutosave(list, work.path());
        settings.storageFolder = store.path();
    }
    // Every context refers to the same settings, session and options, so changes made by one
    // dialog or benchmark iteration carry over to the next. finishRun returns fixed text.
    MainDialogContext Context() {
        MainDialogContext context(settings, session, options);
        context.settingsPath = work.File("KUREN.INI");
        context.workingFolder = work.path();
        context.tempFolder = temp.path();
        context.prompts = &prompts;
        context.finishRun = [](const CSessionState&) { return std::string("done"); };
        return context;
    }

    // These members are built before the constructor body runs, so work.path() and store.path()
    // are ready there.
    test::TempFolder work{"kuren-bench"};
    test::TempFolder store{"kuren-bench-store"};
    test::TempFolder temp{"kuren-bench-temp"};
    CAppSettings settings;
    CSessionState session;
    CExtractOptions options;
    QuietPrompts prompts;
};

// The VmRSS line reads like "VmRSS:   12345 kB". After the 6-character label, stod skips the
// blanks and stops at " kB", and dividing by 1024 turns kB into MB. The result is 0 when the line
// is missing.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// RUSAGE_THREAD counts only the calling thread, which is the window thread here, user time plus
// system time. For example, 1 s 400000 µs user and 0 s 200000 µs system give 1.6 s.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// From construction to the window shown and painted once.
void BM_MainWindowOpen100k(benchmark::State& state) {
    // Builds the application before any widget is made.
    App();
    Workspace space(kRows);
    for (auto _ : state) {
        CMainDialog dialog(space.Context());
        dialog.Open();
        // Lets the queued show and paint events run, so they are part of the timed opening.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog.List().RowCount());
        // The memory reading and the closing are untimed. The rss_MB counter keeps the figure of
        // the last iteration.
        state.PauseTiming();
        state.counters["rss_MB"] = ResidentMegabytes();
        dialog.CloseForTermination();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowOpen100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The start command: shuffle, busy state, autosave, job list, rows marked, view updated.
void BM_StartRun100k(benchmark::State& state) {
    App();
    Workspace space(kRows);
    for (auto _ : state) {
        // Opening is untimed; only the command and the events it queues are measured.
        state.PauseTiming();
        CMainDialog dialog(space.Context());
        dialog.Open();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        dialog.ExecuteCommand(Command::DownloadStart);
        QCoreApplication::processEvents();
        state.PauseTiming();
        // A dialog that is not busy after the start command makes the figure meaningless, so the
        // run is reported as an error.
        if (!dialog.Busy()) {
            state.SkipWithError("the run did not start");
        }
        dialog.CloseForTermination();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartRun100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// One list command from the menu with the view's update.
void BM_MenuCommand100k(benchmark::State& state) {
    App();
    Workspace space(kRows);
    CMainDialog dialog(space.Context());
    dialog.Open();
    QCoreApplication::processEvents();
    // The benchmark argument carries the Command value, cast back here.
    const auto command = static_cast<Command>(state.range(0));
    for (auto _ : state) {
        // Goes through the menu action, so the same path a user's click takes is timed.
        dialog.Commands().Action(command)->trigger();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Removed duplicates are restored untimed, so every iteration starts from the full list
        // with its repeats. ShuffleSort needs no reset.
        if (command == Command::RemoveDuplicates) {
            dialog.ExecuteCommand(Command::UndoDelete);
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = dialog.List().RowCount();
    dialog.CloseForTermination();
}
BENCHMARK(BM_MenuCommand100k)
    ->Arg(static_cast<int>(Command::RemoveDuplicates))
    ->Arg(static_cast<int>(Command::ShuffleSort))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A header click: sort by the URL column through the store.
void BM_SortByHeader100k(benchmark::State& state) {
    App();
    Workspace space(kRows);
    CMainDialog dialog(space.Context());
    dialog.Open();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // The sort direction is read from the session on every iteration.
        dialog.List().SortByColumn(UrlColumn::Url,
                                   space.session.columnSortAscending[ColumnIndex(UrlColumn::Url)]);
        QCoreApplication::processEvents();
    }
    dialog.CloseForTermination();
}
BENCHMARK(BM_SortByHeader100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Five connections at loopback speed: the window thread's CPU time over the wall time.
void BM_WindowThreadDuringRun(benchmark::State& state) {
    App();
    // Starts with an empty list; the URLs of the test server are added on each iteration.
    Workspace space(0);
    test::TestServer server;
    // The argument is in MiB: Arg(200) gives 200 << 20 = 209715200 bytes per file, or 1000 MiB
    // over the five files.
    const int64_t size = static_cast<int64_t>(state.range(0)) << 20;
    for (auto _ : state) {
        state.PauseTiming();
        // The settings are changed before the dialog is built, because Context() hands them to it.
        space.settings.connectionCount = 5;
        space.settings.envFlags |= EnvNoAutoShuffle;
        space.settings.waitSeconds = 0;
        CMainDialog dialog(space.Context());
        dialog.Open();
        for (int i = 0; i < 5; ++i) {
            std::string path = "/big" + std::to_string(i) + ".bin";
            server.Serve(path, test::Resource::Generated(size));
            dialog.List().AddUrl(server.Url(path));
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        double cpuBefore = ThreadCpuSeconds();
        dialog.ExecuteCommand(Command::DownloadStart);
        // Pumps events, waiting at most 50 ms each time, until the busy look ends. The window
        // thread therefore does its normal work during the run.
        while (dialog.RunControl().BusyLook()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        double cpu = ThreadCpuSeconds() - cpuBefore;
        double seconds = wall.elapsed() / 1000.0;
        state.PauseTiming();
        // Window-thread CPU time as a share of the wall time. For example, 2 s of CPU over 10 s of
        // wall time gives 20.
        state.counters["window_thread_cpu_pct"] = 100.0 * cpu / seconds;
        // Total megabytes (MiB) over the wall time. For example, 5 × 200 MiB in 10 s gives 100.
        state.counters["MB_per_s"] = 5.0 * static_cast<double>(size) / (1 << 20) / seconds;
        dialog.List().ClearAll();
        dialog.CloseForTermination();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowThreadDuringRun)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
