// Link extraction over a large generated page. The page is written once to
// $TMPDIR/kuren_bench_links.html (or /tmp) and kept, so that other tools can be timed on it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harvest/extract_filter.h"
#include "harvest/link_extractor.h"
#include "settings/extract_options.h"

namespace {

constexpr int kItems = 100000;
// The page is made exactly this size: 20 << 20 = 20971520 bytes. The size also tells whether a
// page kept from an earlier run can be used again.
constexpr size_t kPageBytes = size_t{20} << 20;

// Uses TMPDIR only when it is set and not empty. For example, TMPDIR="" gives
// "/tmp/kuren_bench_links.html".
std::string BenchPagePath() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
           "/kuren_bench_links.html";
}

// 100 000 links and 100 000 images among ordinary text, about 20 MB.
const std::string& BenchPage() {
    // The lambda runs once per process, so the page is built or checked at most once, however many
    // benchmarks ask for it.
    static const std::string path = [] {
        std::string file = BenchPagePath();
        std::error_code error;
        // A missing file makes the error_code overload of file_size return (uintmax_t)-1. That
        // never matches, so the page is built again, as it is after any file of the wrong size.
        if (std::filesystem::file_size(file, error) == kPageBytes) {
            return file;
        }
        std::string page =
            "<html><head><title>gallery</title></head>\n<body bgcolor=\"#ffffff\">\n";
        // Integer division gives each entry a byte budget: 20971520 / 100000 = 209.
        const size_t perItem = kPageBytes / kItems;
        char item[512];
        for (int i = 0; i < kItems; ++i) {
            int n = std::snprintf(item, sizeof item,
                                  "<p class=\"entry\"><a href=\"../pages/view%06d.html\">"
                                  "<img src=\"thumbs/t%06d.jpg\" width=\"120\" height=\"90\" "
                                  "alt=\"picture %d\"></a>",
                                  i, i, i);
            std::string line(item, static_cast<size_t>(n));
            const std::string filler = " lorem ipsum dolor sit amet, consectetur adipiscing";
            // Filler is added only while it and the closing "</p>\n" (5 bytes) fit under perItem.
            // For item 0 the markup is 126 bytes, one 51-byte filler makes 177, and a second would
            // reach 233, so the line ends at 182.
            while (line.size() + filler.size() + 5 < perItem) {
                line += filler;
            }
            line += "</p>\n";
            page += line;
        }
        page += "</body></html>\n";
        // Lines stay under their budget, so resize pads the page with blanks to one byte short of
        // kPageBytes. The final newline then brings it to exactly the size checked above.
        page.resize(kPageBytes - 1, ' ');
        page += '\n';
        // If the write falls short, the size check fails on the next run and the page is built
        // again.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        return file;
    }();
    return path;
}

void BM_ExtractLinks(benchmark::State& state) {
    const std::string& path = BenchPage();
    kuren::CExtractOptions options;
    options.typeFlags =
        kuren::TypeLinks | kuren::TypeImages | kuren::TypeImageGroup | kuren::TypeHtmlGroup;
    // combinedExtensions is rebuilt after typeFlags is set, because the extractor below takes
    // both.
    kuren::RebuildCombinedExtensions(options);
    size_t found = 0;
    for (auto _ : state) {
        // A new extractor each iteration means every pass reads and scans the 20 MB file from the
        // start, so file reading is part of the time.
        kuren::CLinkExtractor extractor(options.typeFlags, options.combinedExtensions);
        if (!extractor.Scan(path)) {
            state.SkipWithError("cannot read the page");
            return;
        }
        std::vector<std::string> output;
        extractor.Resolve("bench.example", "/gallery/index.html", output, nullptr);
        found = output.size();
        benchmark::DoNotOptimize(output.data());
    }
    // Holds the URL count of the last iteration. SetBytesProcessed counts the whole page once per
    // iteration.
    state.counters["urls"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kPageBytes));
}
BENCHMARK(BM_ExtractLinks)->Unit(benchmark::kMillisecond);

// "../" values resolved against a page whose last folder name is state.range(0) bytes long:
// the time per value must not grow with the page URL (the walk back to the folder's "/" is
// not repeated per value).
void BM_ResolveClimbsAgainstLongPageUrl(benchmark::State& state) {
    // Runs with 64, 512, 4096, 32768, 262144 and 2097152 (multiplier 8, up to 1 << 21).
    const size_t folderLength = static_cast<size_t>(state.range(0));
    constexpr int kValues = 2000;
    std::string page = "<body>";
    for (int i = 0; i < kValues; ++i) {
        page += "<a href=\"../up" + std::to_string(i) + ".jpg\">";
    }
    // A separate file next to the shared page; it is removed when the benchmark ends.
    const std::string path = BenchPagePath() + ".climbs";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << page;
    }
    // Builds "/a/" + folderLength 'd' characters + "/page.htm", so each "../upN.jpg" climbs out of
    // the long folder to "/a/".
    const std::string plainPath = "/a/" + std::string(folderLength, 'd') + "/page.htm";
    kuren::CLinkExtractor extractor(kuren::TypeLinks, ".jpg");
    // Only Resolve is timed; the small page is scanned once, before the loop.
    if (!extractor.Scan(path)) {
        state.SkipWithError("cannot read the page");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> output;
        extractor.Resolve("bench.example", plainPath, output, nullptr);
        benchmark::DoNotOptimize(output.data());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues);
    // Complexity() fits the time against the folder length, so a flat curve shows the cost does
    // not grow with the page URL.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResolveClimbsAgainstLongPageUrl)
    ->RangeMultiplier(8)
    ->Range(64, 1 << 21)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace
