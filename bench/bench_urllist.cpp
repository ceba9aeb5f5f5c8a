// URL list figures at 100 000 rows: URLs over a few hundred hosts, a third of them repeats.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "urllist/list_files.h"
#include "urllist/url_list.h"

namespace {

using namespace kuren;

constexpr int kRows = 100000;

// Deterministic URLs: every third one repeats an earlier URL.
const std::vector<std::string>& Urls() {
    // Built once per process, so every benchmark uses the same URLs.
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> out;
        out.reserve(kRows);
        uint32_t seed = 12345;
        // The arithmetic wraps modulo 2^32 on uint32_t, and the result keeps bits 8 to 31, a value
        // below 2^24.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFF;
        };
        for (int i = 0; i < kRows; ++i) {
            // Indexes 2, 5, 8 and so on copy a randomly chosen earlier URL. out always has at
            // least two entries by then. That makes 33333 repeats among 100000 URLs, leaving 66667
            // distinct ones.
            if (i % 3 == 2) {
                out.push_back(out[next() % out.size()]);
                continue;
            }
            // The host is 0 to 299 and the folder 0 to 49. The image number i keeps every new URL
            // distinct.
            uint32_t host = next() % 300;
            uint32_t folder = next() % 50;
            char url[160];
            std::snprintf(url, sizeof url, "http://www.host%03u.example.com/gallery/%u/img%06d.jpg",
                          host, folder, i);
            out.push_back(url);
        }
        return out;
    }();
    return urls;
}

// With KUREN_BENCH_URLS=FILE set, the URLs are also written there, one a line, so that other
// tools can be timed on the same data.
std::string UrlText() {
    // Lines are joined with CR LF for AddFromText, but the optional file gets LF only.
    std::string text;
    for (const std::string& url : Urls()) {
        text += url;
        text += "\r\n";
    }
    // The file is written again on every call, as each caller builds the text anew.
    if (const char* file = std::getenv("KUREN_BENCH_URLS")) {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& url : Urls()) {
            out << url << '\n';
        }
    }
    return text;
}

// The rows of a filled list, to refill a list quickly between runs.
const std::vector<CUrlRow>& Rows() {
    // Built once from AddFromText. The row count is whatever the list keeps from the 100000 URLs.
    static const std::vector<CUrlRow> rows = [] {
        CAppSettings settings;
        CExtractOptions options;
        CUrlList list(settings, options);
        list.AddFromText(UrlText());
        std::vector<CUrlRow> out;
        for (int i = 0; i < list.RowCount(); ++i) {
            out.push_back(list.Row(i));
            // Some rows done or failed, as after a run.
            if (i % 7 == 0) {
                out.back().state = UrlState::Done;
                out.back().SetText(UrlColumn::Status, "終了(123.45K)");
            } else if (i % 11 == 0) {
                out.back().state = UrlState::Failed;
                out.back().SetText(UrlColumn::Status, "ｴﾗｰ(404)");
            }
        }
        return out;
    }();
    return rows;
}

// list is declared after settings and options, so both exist before the list is built with
// references to them.
struct Fixture {
    CAppSettings settings;
    CExtractOptions options;
    CUrlList list{settings, options};
    // Inserts copies of the cached rows, which is cheaper than parsing the text again.
    void Fill() { list.InsertRows(0, Rows()); }
};

// Runs `body` on a freshly filled list per iteration; filling and freeing are not timed.
template <class Body>
void OnFilledList(benchmark::State& state, Body body) {
    for (auto _ : state) {
        state.PauseTiming();
        // Kept behind a pointer so that freeing it can happen inside the paused section.
        auto fixture = std::make_unique<Fixture>();
        fixture->Fill();
        state.ResumeTiming();
        body(*fixture);
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}

// The process id keeps concurrent benchmark processes from sharing a file.
std::string TempPath(const char* name) {
    return "/tmp/kuren-bench-" + std::to_string(::getpid()) + "-" + name;
}

void BM_AddFromText(benchmark::State& state) {
    std::string text = UrlText();
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        state.ResumeTiming();
        // Times parsing and adding all the URLs into an empty list.
        benchmark::DoNotOptimize(fixture->list.AddFromText(text));
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddFromText)->Unit(benchmark::kMillisecond);

void BM_SaveListFile(benchmark::State& state) {
    Fixture fixture;
    fixture.Fill();
    std::string path = TempPath("save.dlu");
    for (auto _ : state) {
        // Each iteration overwrites the same file from the same list.
        benchmark::DoNotOptimize(SaveListFile(fixture.list, path));
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveListFile)->Unit(benchmark::kMillisecond);

void BM_LoadListFile(benchmark::State& state) {
    std::string path = TempPath("load.dlu");
    {
        Fixture fixture;
        fixture.Fill();
        SaveListFile(fixture.list, path);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>();
        state.ResumeTiming();
        // Loads the single saved file into an empty list; the added count is kept so the call is
        // not dropped.
        benchmark::DoNotOptimize(LoadListFiles(fixture->list, {path}).added);
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadListFile)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicates(benchmark::State& state) {
    OnFilledList(
        state, [](Fixture& fixture) { benchmark::DoNotOptimize(fixture.list.RemoveDuplicates()); });
}
BENCHMARK(BM_RemoveDuplicates)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state) {
    // The argument is a column index, mapped back to the column. The runs use the URL and Status
    // columns.
    const UrlColumn column = ColumnAt(static_cast<int>(state.range(0)));
    OnFilledList(state, [column](Fixture& fixture) {
        bool ascending = true;  // a fresh list sorts ascending first
        fixture.list.SortByColumn(column, ascending);
    });
}
BENCHMARK(BM_SortByColumn)
    ->Arg(ColumnIndex(UrlColumn::Url))
    ->Arg(ColumnIndex(UrlColumn::Status))
    ->Unit(benchmark::kMillisecond);

void BM_ShuffleSort(benchmark::State& state) {
    OnFilledList(state, [](Fixture& fixture) { fixture.list.ShuffleSort(); });
}
BENCHMARK(BM_ShuffleSort)->Unit(benchmark::kMillisecond);

// The second field of statm is resident pages. Multiplying by the page size gives bytes, for
// example 3000 pages × 4096 = 12288000.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Resident memory taken by the rows themselves; run alone for a clean figure.
void BM_RowMemory(benchmark::State& state) {
    // Only one iteration runs. The figure is the change in resident size around filling one list,
    // in units of 10^6 bytes, so memory freed or reused elsewhere in the process can shift it.
    std::string text = UrlText();
    for (auto _ : state) {
        long before = ResidentBytes();
        Fixture fixture;
        fixture.list.AddFromText(text);
        long after = ResidentBytes();
        state.counters["rows"] = fixture.list.RowCount();
        state.counters["rss_MB"] = static_cast<double>(after - before) / 1e6;
    }
}
BENCHMARK(BM_RowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
