// Start-up read of a realistic KUREN.INI: every key of ENV and IMPORT through the profile rules,
// one file read per key as the settings store does it.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "settings/app_settings.h"
#include "settings/extract_options.h"

namespace {

// Lines end in CR LF, and two folder values hold non-ASCII text, so both loads read the same bytes
// a real settings file would give them.
const char* const kSettingsFile =
    "[APPLICATION]\r\n"
    "VERSION=1.7\r\n"
    "WND=4123\r\n"
    "\r\n"
    "[ENV]\r\n"
    "CONNUM=4\r\n"
    "ENVFLAG=18481\r\n"
    "ENVFLAG2=1\r\n"
    "PROXYNAME=proxy.example.ne.jp\r\n"
    "PROXYPORTNO=8080\r\n"
    "NOPROXYDOMAIN=intra.\r\n"
    "LOCALDIR=/home/user/ダウンロード/画像\r\n"
    "TMOSEC=60\r\n"
    "KONJOU=3\r\n"
    "UAID=1\r\n"
    "DANDDDLG=1\r\n"
    "MOVEDIR=/home/user/済み\r\n"
    "ACCLANG=ja,en\r\n"
    "\r\n"
    "[IMPORT]\r\n"
    "TYPE=2067\r\n"
    "IMAGE_EXT=.gif;.jpg;.jpeg;.png;.bmp\r\n"
    "HTML_EXT=.htm;.html;.shtml;.php\r\n"
    "AV_EXT=.wav;.mp3;.mpg;.mpeg;.avi\r\n"
    "ARC_EXT=.zip;.lzh;.rar\r\n"
    "OTHER_EXT=.pdf\r\n"
    "\r\n"
    "[WINDOW]\r\n"
    "LEFT=120\r\nTOP=80\r\nRIGHT=900\r\nBOTTOM=640\r\n"
    "LISTCOL0=60\r\nLISTCOL1=90\r\nLISTCOL2=200\r\nLISTCOL3=160\r\nLISTCOL4=300\r\n"
    "LISTCOL5=200\r\n"
    "\r\n"
    "[DLMANAGER]\r\n"
    "SHOW=1\r\nTOP=300\r\nLEFT=400\r\n";

void BM_IniRead(benchmark::State& state) {
    // mkdtemp replaces the XXXXXX in place, so the array must be writable. On success it holds the
    // new folder's name.
    char pattern[] = "/tmp/kuren-bench-ini-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string dir = pattern;
    std::string path = dir + "/KUREN.INI";
    // Written once, before the loop; every iteration loads from this same file.
    std::ofstream(path, std::ios::binary) << kSettingsFile;
    for (auto _ : state) {
        // Fresh objects each iteration, so nothing from an earlier load is carried over.
        kuren::CAppSettings settings;
        kuren::CExtractOptions options;
        settings.Load(path);
        options.Load(path);
        // Keeps the loads from being dropped as unused.
        benchmark::DoNotOptimize(settings.connectionCount);
        benchmark::DoNotOptimize(options.typeFlags);
    }
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}
BENCHMARK(BM_IniRead)->Unit(benchmark::kMicrosecond);

}  // namespace
