/*
 * Tests CAppSettings and CExtractOptions loading from and saving to the settings INI file, plus
 * CIniSection and ReadKonjouCount, in IniFolderTest's temporary folder. Load falls back to
 * defaults for missing or out-of-range values without writing them back. When there is no file,
 * Load writes only the version. Save keeps keys, bits and sections it does not set. It adds its
 * own keys in a fixed order, and later keys appear only when they differ from their default or the
 * file already has them. A failed save reports the path and errno and leaves the old file byte for
 * byte.
 */
#include "settings/app_settings.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/file_util.h"
#include "settings/extract_options.h"
#include "settings/ini_section.h"
#include "support/ini_folder_test.h"

namespace kuren {
namespace {

using SettingsTest = test::IniFolderTest;

// With no file, every field keeps its default. The only thing written is the version line.
TEST_F(SettingsTest, NoFileGivesDefaultsAndWritesTheVersion) {
    CAppSettings s;
    s.Load(path_);
    EXPECT_EQ(s.connectionCount, 3);
    EXPECT_EQ(s.envFlags, 0u);
    EXPECT_EQ(s.envFlags2, 0u);
    EXPECT_EQ(s.timeoutSeconds, 30);
    EXPECT_EQ(s.konjouCount, 1);
    EXPECT_EQ(s.userAgentId, 0);
    EXPECT_EQ(s.dropDialogMode, 0);
    EXPECT_EQ(s.proxyPort, 0);
    EXPECT_EQ(s.storageFolder, "");
    EXPECT_EQ(s.waitSeconds, 1);
    // A waitSeconds of 1 gives a delay unit of 1000 milliseconds.
    EXPECT_EQ(DelayUnitMilliseconds(s), 1000);
    EXPECT_EQ(Read(), "[APPLICATION]\nVERSION=1.7\n");

    CExtractOptions o;
    o.Load(path_);
    EXPECT_EQ(o.typeFlags, 17u);
    EXPECT_EQ(o.imageExtensions, ".gif;.jpg;.jpeg");
    EXPECT_EQ(o.htmlExtensions, ".htm;.html");
    EXPECT_EQ(o.avExtensions, ".wav;.mp3;.mpg;.mpeg");
    EXPECT_EQ(o.archiveExtensions, ".zip;.lzh");
    EXPECT_EQ(o.otherExtensions, "");
}

// The fallback for an out-of-range value can differ from the default for a missing key. TMOSEC=0
// gives 300 while '' gives 30, and KONJOU=7 gives 0 while "" gives 1. WAITSEC=x reads as 0, which
// is in range, while CONNUM=x reads as 0, which is out of range, so it falls back to 3.
TEST_F(SettingsTest, OutOfRangeValuesFallBackWithoutWritingBack) {
    struct Case {
        const char* line;
        // A pointer to member lets each case name the field it checks; the loop reads it with
        // s.*c.field.
        int CAppSettings::*field;
        int expected;
    } cases[] = {
        {"CONNUM=9", &CAppSettings::connectionCount, 3},
        {"CONNUM=0", &CAppSettings::connectionCount, 3},
        {"CONNUM=5", &CAppSettings::connectionCount, 5},
        {"CONNUM=x", &CAppSettings::connectionCount, 3},
        {"TMOSEC=0", &CAppSettings::timeoutSeconds, 300},
        {"TMOSEC=999", &CAppSettings::timeoutSeconds, 300},
        {"TMOSEC=1", &CAppSettings::timeoutSeconds, 1},
        {"KONJOU=7", &CAppSettings::konjouCount, 0},
        {"KONJOU=-1", &CAppSettings::konjouCount, 0},
        {"KONJOU=5", &CAppSettings::konjouCount, 5},
        {"UAID=3", &CAppSettings::userAgentId, 0},
        {"UAID=2", &CAppSettings::userAgentId, 2},
        {"DANDDDLG=3", &CAppSettings::dropDialogMode, 0},
        {"DANDDDLG=-1", &CAppSettings::dropDialogMode, 0},
        {"DANDDDLG=1", &CAppSettings::dropDialogMode, 1},
        {"PROXYPORTNO=8080", &CAppSettings::proxyPort, 8080},
        // A quoted empty value is an empty value: the default.
        {"CONNUM=\"\"", &CAppSettings::connectionCount, 3},
        {"KONJOU=\"\"", &CAppSettings::konjouCount, 1},
        {"TMOSEC=''", &CAppSettings::timeoutSeconds, 30},
        {"WAITSEC=0", &CAppSettings::waitSeconds, 0},
        {"WAITSEC=60", &CAppSettings::waitSeconds, 60},
        {"WAITSEC=61", &CAppSettings::waitSeconds, 1},
        {"WAITSEC=-1", &CAppSettings::waitSeconds, 1},
        {"WAITSEC=x", &CAppSettings::waitSeconds, 0},
    };
    for (const auto& c : cases) {
        std::string content = std::string("[APPLICATION]\nVERSION=1.7\n[ENV]\n") + c.line + "\n";
        Write(content);
        CAppSettings s;
        s.Load(path_);
        EXPECT_EQ(s.*c.field, c.expected) << c.line;
        // Since the file already has its version, Load must leave it unchanged.
        EXPECT_EQ(Read(), content) << c.line;
    }
}

// ENVFLAG is stored as a signed number: -2147450863 is 0x80008011 as 32 unsigned bits. Clearing
// EnvNoLocation and setting EnvNoAutoShuffle turns it into 0x80008021, and the other bits, the top
// one included, are kept.
TEST_F(SettingsTest, SaveWritesAllFourteenKeysInOrderAndKeepsUnknownBits) {
    Write(
        "[APPLICATION]\nVERSION=0.9\n\n[ENV]\nENVFLAG=-2147450863\nCONNUM=2\nEXTRA=kept\n\n"
        "[WINDOW]\nLEFT=5\n");
    CAppSettings s;
    s.Load(path_);
    EXPECT_EQ(s.envFlags, 0x80008011u);
    EXPECT_TRUE(s.Has(EnvUseProxy));
    EXPECT_TRUE(s.Has(EnvNoLocation));
    // A dialog changes only the bits of its own boxes.
    s.envFlags &= ~static_cast<uint32_t>(EnvNoLocation);
    s.envFlags |= EnvNoAutoShuffle;
    s.proxyName = "proxy.example.jp";
    s.storageFolder = "/home/user/ダウンロード";
    s.Save(path_);
    // ENVFLAG, CONNUM and EXTRA keep their places. The twelve missing keys follow EXTRA in fixed
    // order, and VERSION 0.9 and the WINDOW section are left untouched.
    EXPECT_EQ(Read(),
              "[APPLICATION]\nVERSION=0.9\n\n"
              "[ENV]\n"
              "ENVFLAG=-2147450847\n"
              "CONNUM=2\n"
              "EXTRA=kept\n"
              "ENVFLAG2=0\n"
              "PROXYNAME=proxy.example.jp\n"
              "PROXYPORTNO=0\n"
              "NOPROXYDOMAIN=\n"
              "LOCALDIR=/home/user/ダウンロード\n"
              "TMOSEC=30\n"
              "KONJOU=1\n"
              "UAID=0\n"
              "DANDDDLG=0\n"
              "MOVEDIR=\n"
              "ACCLANG=\n"
              "WAITSEC=1\n"
              "\n[WINDOW]\nLEFT=5\n");
    CAppSettings again;
    again.Load(path_);
    EXPECT_EQ(again.envFlags, 0x80008021u);
    EXPECT_EQ(again.storageFolder, "/home/user/ダウンロード");

    // Saving into a file that does not exist gives the fixed order from the start: CONNUM first,
    // then ENVFLAG, with no APPLICATION section.
    std::remove(path_.c_str());
    s.Save(path_);
    EXPECT_EQ(Read(),
              "[ENV]\nCONNUM=2\nENVFLAG=-2147450847\nENVFLAG2=0\nPROXYNAME=proxy.example.jp\n"
              "PROXYPORTNO=0\nNOPROXYDOMAIN=\nLOCALDIR=/home/user/ダウンロード\nTMOSEC=30\n"
              "KONJOU=1\nUAID=0\nDANDDDLG=0\nMOVEDIR=\nACCLANG=\nWAITSEC=1\n");
}

// A save that cannot be made says which file and why, and the file stays as it was.
TEST_F(SettingsTest, FailedSavesSayWhyAndKeepTheFile) {
    // The 15 bytes of old are more than the 10-byte file-size limit set below.
    const std::string old = "[ENV]\nCONNUM=2\n";
    struct Case {
        const char* name;
        // Each case builds its obstacle and returns the path to save to; the expected error is an
        // errno value.
        std::function<std::string()> arrange;  // gives the settings path
        int error;
    } cases[] = {
        {"a folder in its place",
         [this] {
             ::mkdir(path_.c_str(), 0755);
             return path_;
         },
         EISDIR},
        {"a link to nowhere",
         [this] {
             std::filesystem::create_symlink(dir_ + "/gone/KUREN.INI", path_);
             return path_;
         },
         ENOENT},
        {"no folder", [this] { return dir_ + "/gone/KUREN.INI"; }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing path_ first clears the previous case's folder or link, since the cases share
        // one path.
        std::filesystem::remove(path_);
        std::string path = c.arrange();
        CAppSettings settings;
        FileWriteResult saved = settings.Save(path);
        EXPECT_EQ(saved.path, path);
        EXPECT_EQ(saved.error, c.error);
        // CExtractOptions saves through the same path handling and fails with the same errno.
        EXPECT_EQ(CExtractOptions().Save(path).error, c.error);
    }

    // Writes past 10 bytes fail (EFBIG), as on a full disk: the old file keeps every byte.
    std::filesystem::remove(path_);
    Write(old);
    struct rlimit limits {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limits), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    // The limit and the handler are restored straight after the save, before any check can fail.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limits;
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    FileWriteResult saved = CAppSettings().Save(path_);
    ::setrlimit(RLIMIT_FSIZE, &limits);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(saved.error, EFBIG);
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"KUREN.INI"});  // no temporary file left
}

// ReadKonjouCount reads the file on each call and not any CAppSettings object, so the in-memory
// value of 4 does not hide what another writer stored.
TEST_F(SettingsTest, KonjouIsReadAfreshFromTheFile) {
    EXPECT_EQ(ReadKonjouCount(path_), 1);  // no file: the default
    CAppSettings s;
    s.konjouCount = 4;
    s.Save(path_);
    s.Load(path_);
    EXPECT_EQ(ReadKonjouCount(path_), 4);
    // What another writer put there since, not what the record holds.
    CIniSection(path_, "ENV").WriteInt("KONJOU", 2);
    EXPECT_EQ(ReadKonjouCount(path_), 2);
    EXPECT_EQ(s.konjouCount, 4);
}

// CAFILE is written back when loaded or set, and a settings object that never had one writes no
// CAFILE line.
TEST_F(SettingsTest, CaFileIsReadAndWrittenOnlyWhenSet) {
    Write("[ENV]\nCAFILE=/etc/kuren/private-ca.pem\n");
    CAppSettings s;
    s.Load(path_);
    EXPECT_EQ(s.caFile, "/etc/kuren/private-ca.pem");
    s.Save(path_);
    EXPECT_NE(Read().find("CAFILE=/etc/kuren/private-ca.pem\n"), std::string::npos);

    std::remove(path_.c_str());
    CAppSettings plain;
    plain.Save(path_);
    EXPECT_EQ(Read().find("CAFILE"), std::string::npos);
}

// A later key is written only when it differs from its default, or when the file has it already
// (so that turning it back on is not lost); a file that never had it stays as it was.
TEST_F(SettingsTest, NotifyIsWrittenOnlyWhenOffOrAlreadyThere) {
    // notifyRunEnd defaults to true. A default save leaves NOTIFY out, and a load without the key
    // still gives true.
    CAppSettings s;
    s.Save(path_);
    EXPECT_EQ(Read().find("NOTIFY"), std::string::npos);
    s.Load(path_);
    EXPECT_TRUE(s.notifyRunEnd);

    s.notifyRunEnd = false;
    s.Save(path_);
    EXPECT_NE(Read().find("WAITSEC=1\nNOTIFY=0\n"), std::string::npos) << Read();
    CAppSettings back;
    back.Load(path_);
    EXPECT_FALSE(back.notifyRunEnd);

    // Once the file has NOTIFY=0, turning it back on must write NOTIFY=1; dropping the key would
    // leave the old 0 in the file.
    back.notifyRunEnd = true;
    back.Save(path_);
    EXPECT_NE(Read().find("NOTIFY=1\n"), std::string::npos);
    CAppSettings again;
    again.Load(path_);
    EXPECT_TRUE(again.notifyRunEnd);
}

// COOKIEFILE comes after NOTIFY. Once present, an empty value is written as "COOKIEFILE=" so that
// a later load reads it as empty.
TEST_F(SettingsTest, CookieFileIsWrittenAfterTheOtherKeysOnlyOnceSet) {
    CAppSettings s;
    s.Save(path_);
    EXPECT_EQ(Read().find("COOKIEFILE"), std::string::npos);

    s.cookieFile = "/home/u/cookies.txt";
    s.notifyRunEnd = false;
    s.Save(path_);
    EXPECT_NE(Read().find("WAITSEC=1\nNOTIFY=0\nCOOKIEFILE=/home/u/cookies.txt\n"),
              std::string::npos)
        << Read();
    CAppSettings back;
    back.Load(path_);
    EXPECT_EQ(back.cookieFile, "/home/u/cookies.txt");

    // Emptied, the key says so instead of keeping the old file.
    back.cookieFile.clear();
    back.Save(path_);
    EXPECT_NE(Read().find("COOKIEFILE=\n"), std::string::npos) << Read();
    CAppSettings emptied;
    emptied.Load(path_);
    EXPECT_EQ(emptied.cookieFile, "");
}

// KEEPALIVE defaults to true and stays out of the file until it is turned off. It is written after
// WAITSEC and CAFILE.
TEST_F(SettingsTest, KeepAliveIsWrittenLastAndOnlyOnceItWasTurnedOff) {
    CAppSettings s;
    s.Load(path_);
    EXPECT_TRUE(s.keepAlive);
    s.Save(path_);
    EXPECT_EQ(Read().find("KEEPALIVE"), std::string::npos);

    s.caFile = "/ca.pem";
    s.keepAlive = false;
    s.Save(path_);
    EXPECT_NE(Read().find("WAITSEC=1\nCAFILE=/ca.pem\nKEEPALIVE=0\n"), std::string::npos);
    CAppSettings off;
    off.Load(path_);
    EXPECT_FALSE(off.keepAlive);

    // Turned on again, the key says so instead of keeping the old 0.
    off.keepAlive = true;
    off.Save(path_);
    CAppSettings on;
    on.Load(path_);
    EXPECT_TRUE(on.keepAlive);

    // Any nonzero number reads as on, so "2" and "-1" give true. Text that is not a number reads
    // as 0, so "x" gives false.
    for (const char* value : {"2", "-1", "x"}) {
        Write(std::string("[ENV]\nKEEPALIVE=") + value + "\n");
        CAppSettings odd;
        odd.Load(path_);
        EXPECT_EQ(odd.keepAlive, std::string(value) == "x" ? false : true) << value;
    }
}

// CDNAME follows the same rule as KEEPALIVE and NOTIFY: it is written only once it has been turned
// off or is already in the file.
TEST_F(SettingsTest, CdNameIsWrittenAfterTheOtherLaterKeysOnlyOnceItWasTurnedOff) {
    CAppSettings s;
    s.Load(path_);
    EXPECT_TRUE(s.cdName);
    s.Save(path_);
    EXPECT_EQ(Read().find("CDNAME"), std::string::npos);

    s.cdName = false;
    s.Save(path_);
    EXPECT_NE(Read().find("WAITSEC=1\nCDNAME=0\n"), std::string::npos) << Read();
    CAppSettings off;
    off.Load(path_);
    EXPECT_FALSE(off.cdName);

    off.cdName = true;
    off.Save(path_);
    EXPECT_NE(Read().find("CDNAME=1\n"), std::string::npos);
    CAppSettings on;
    on.Load(path_);
    EXPECT_TRUE(on.cdName);

    // Starting from an empty file, all three later keys written together show their order:
    // KEEPALIVE, then NOTIFY, then CDNAME.
    Write("");
    on.keepAlive = false;
    on.notifyRunEnd = false;
    on.cdName = false;
    on.Save(path_);
    EXPECT_NE(Read().find("WAITSEC=1\nKEEPALIVE=0\nNOTIFY=0\nCDNAME=0\n"), std::string::npos)
        << Read();
}

// Load keeps a field's current value when the file lacks its key, so imageExtensions stays ".png".
// Save then appends each missing key after TYPE and HTML_EXT in fixed order.
TEST_F(SettingsTest, ExtractOptionsKeepCurrentValuesAsDefaults) {
    Write("[IMPORT]\nTYPE=3\nHTML_EXT=.php\n");
    CExtractOptions o;
    o.imageExtensions = ".png";
    o.Load(path_);
    EXPECT_EQ(o.typeFlags, 3u);
    EXPECT_EQ(o.htmlExtensions, ".php");
    EXPECT_EQ(o.imageExtensions, ".png");
    o.otherExtensions = ".txt";
    o.Save(path_);
    EXPECT_EQ(Read(),
              "[IMPORT]\nTYPE=3\nHTML_EXT=.php\nIMAGE_EXT=.png\nAV_EXT=.wav;.mp3;.mpg;.mpeg\n"
              "ARC_EXT=.zip;.lzh\nOTHER_EXT=.txt\n");
}

// CIniSection binds reads and writes to one section, with keys looked up without regard to case.
// SetSection switches sections, so the WINDOW keys are absent from DLMANAGER and the defaults come
// back.
TEST_F(SettingsTest, IniSectionReadsAndWritesOneSection) {
    CIniSection ini(path_, "WINDOW");
    EXPECT_TRUE(ini.WriteInt("LISTCOL0", -120));
    EXPECT_TRUE(ini.WriteString("NOTE", "ｸﾚﾝ"));
    EXPECT_EQ(ini.GetInt("listcol0", 0), -120);
    EXPECT_EQ(ini.GetString("note"), "ｸﾚﾝ");
    ini.SetSection("DLMANAGER");
    EXPECT_EQ(ini.GetInt("LISTCOL0", 9), 9);
    EXPECT_EQ(ini.GetString("NOTE", "none"), "none");
}

}  // namespace
}  // namespace kuren
