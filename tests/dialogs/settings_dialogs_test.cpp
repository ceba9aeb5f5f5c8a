/*
 * Drives the environment, proxy and file-move dialogs through their widgets with Click and
 * TypeOver. Each dialog opens showing the settings it was given and validates on OK. Refusals go
 * to an injected message sink, and the dialog stays open with the input kept. A changed copy comes
 * back through Settings() only after a check passes, and the caller's record is never touched.
 * Folder pickers, the file picker and the saver are injected callbacks, so browsing, cancelling
 * and failed saves can be driven without real system dialogs. Widget enabling and tab order are
 * checked too.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "dialog_test_util.h"
#include "dialogs/environment_dialog.h"
#include "dialogs/file_move_dialog.h"
#include "dialogs/proxy_dialog.h"
#include "platform/ini_file.h"
#include "support/temp_folder.h"

namespace kuren {
namespace {

using test::Click;
using test::TypeOver;

// Each test gets a fresh temporary folder and a recorder that collects, in order, the texts the
// dialogs send to the sink.
class SettingsDialogsTest : public ::testing::Test {
  protected:
    test::TempFolder folder_;
    test::MessageRecorder recorder_;
};

TEST_F(SettingsDialogsTest, EnvironmentOpensWithTheSettingsAndHandsBackTheChangedCopy) {
    CAppSettings settings;
    // The environment dialog does not edit 0x80000000u or EnvUseProxy, and the expected envFlags
    // after OK keep both.
    settings.envFlags = 0x80000000u | EnvNoLocation | EnvUseProxy;
    settings.timeoutSeconds = 45;
    settings.waitSeconds = 3;
    settings.storageFolder = "/somewhere";
    settings.userAgentId = 1;
    settings.dropDialogMode = 2;
    settings.acceptLanguage = "ja";
    CEnvironmentDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("動作環境設定"));
    EXPECT_EQ(dialog.timeoutEdit()->text(), "45");
    EXPECT_EQ(dialog.waitEdit()->text(), "3");
    EXPECT_EQ(dialog.folderEdit()->text(), "/somewhere");
    EXPECT_EQ(dialog.userAgentList()->currentIndex(), 1);
    EXPECT_EQ(dialog.userAgentList()->count(), 3);
    EXPECT_EQ(dialog.dropDialogList()->currentIndex(), 2);
    EXPECT_TRUE(dialog.noLocationCheck()->isChecked());
    EXPECT_FALSE(dialog.noShuffleCheck()->isChecked());
    EXPECT_EQ(dialog.acceptLanguageEdit()->text(), "ja");
    // These three fields are never set here, yet their boxes open ticked, so the default record
    // has them on. Clicking each box below clears its field.
    EXPECT_TRUE(dialog.keepAliveCheck()->isChecked());
    EXPECT_TRUE(dialog.notifyCheck()->isChecked());
    EXPECT_TRUE(dialog.cdNameCheck()->isChecked());

    TypeOver(dialog.timeoutEdit(), "120");
    TypeOver(dialog.waitEdit(), "0");
    // The trailing slash and blanks are trimmed before storing, so storageFolder comes back as the
    // bare temp path.
    TypeOver(dialog.folderEdit(), QString::fromStdString(folder_.path() + "/  "));
    Click(dialog.noLocationCheck());
    Click(dialog.noShuffleCheck());
    Click(dialog.noCompletionCheck());
    dialog.userAgentList()->setCurrentIndex(2);
    dialog.dropDialogList()->setCurrentIndex(0);
    TypeOver(dialog.acceptLanguageEdit(), "en");
    Click(dialog.keepAliveCheck());
    Click(dialog.notifyCheck());
    Click(dialog.cdNameCheck());
    Click(dialog.okButton());

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(recorder_.messages.empty());
    EXPECT_FALSE(dialog.Settings().keepAlive);
    EXPECT_FALSE(dialog.Settings().notifyRunEnd);
    EXPECT_FALSE(dialog.Settings().cdName);
    const CAppSettings& out = dialog.Settings();
    EXPECT_EQ(out.timeoutSeconds, 120);
    EXPECT_EQ(out.waitSeconds, 0);
    EXPECT_EQ(out.storageFolder, folder_.path());
    // The click cleared EnvNoLocation, the two new ticks added their bits, and the bits the dialog
    // does not edit are kept.
    EXPECT_EQ(out.envFlags, 0x80000000u | EnvUseProxy | EnvNoAutoShuffle | EnvNoCompletionDialog);
    EXPECT_EQ(out.userAgentId, 2);
    EXPECT_EQ(out.dropDialogMode, 0);
    EXPECT_EQ(out.acceptLanguage, "en");
    EXPECT_EQ(settings.timeoutSeconds, 45);  // the caller's record is untouched
}

TEST_F(SettingsDialogsTest, EnvironmentRefusalKeepsTheDialogOpenWithTheInput) {
    CAppSettings settings;
    settings.storageFolder = folder_.path();
    // Each refused timeout gives exactly one message. The last case shows that an empty edit fails
    // parsing before any range check runs.
    const std::pair<QString, std::string> cases[] = {
        {"0", "1 から 300 までの整数を入力してください。"},
        {"301", "1 から 300 までの整数を入力してください。"},
        {"", "整数を入力してください。"},
    };
    for (const auto& [timeout, message] : cases) {
        SCOPED_TRACE(timeout.toStdString());
        CEnvironmentDialog dialog(settings);
        dialog.SetMessageSink(recorder_.Sink());
        recorder_.messages.clear();
        dialog.show();
        TypeOver(dialog.timeoutEdit(), timeout);
        TypeOver(dialog.acceptLanguageEdit(), "fr");
        Click(dialog.okButton());
        EXPECT_EQ(recorder_.messages, std::vector<std::string>{message});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.timeoutEdit()->text(), timeout);
        EXPECT_EQ(dialog.acceptLanguageEdit()->text(), "fr");
        // While refused, Settings() still holds the value it opened with. The typed "fr" waits
        // only in the edit until a later OK passes every check.
        EXPECT_EQ(dialog.Settings().acceptLanguage, "");
        // Mended, the same dialog saves.
        TypeOver(dialog.timeoutEdit(), "9");
        Click(dialog.okButton());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Settings().timeoutSeconds, 9);
        EXPECT_EQ(dialog.Settings().acceptLanguage, "fr");
    }
}

TEST_F(SettingsDialogsTest, EnvironmentDigitsOnlyEditsTakeNoOtherKeys) {
    // The number edits filter keystrokes, so "1a-2" leaves "12" and a lone "x" leaves nothing. The
    // minus sign is dropped as well, so a negative value cannot be typed.
    CEnvironmentDialog dialog(CAppSettings{});
    dialog.show();
    TypeOver(dialog.timeoutEdit(), "1a-2");
    EXPECT_EQ(dialog.timeoutEdit()->text(), "12");
    TypeOver(dialog.waitEdit(), "x");
    EXPECT_EQ(dialog.waitEdit()->text(), "");
}

TEST_F(SettingsDialogsTest, BrowseReplacesTheFolderOnlyWhenOneIsChosen) {
    std::vector<std::string> titles;
    std::optional<std::string> answer = "/chosen/folder";
    // The picker records each title it is called with and returns whatever answer holds at that
    // moment. An empty optional stands for a cancelled choice.
    FolderPicker picker = [&](QWidget*, const std::string& title, const std::string&) {
        titles.push_back(title);
        return answer;
    };
    CAppSettings settings;
    settings.storageFolder = "/old";
    settings.moveFolder = "/old-move";
    CEnvironmentDialog environment(settings);
    environment.SetFolderPicker(picker);
    CFileMoveDialog fileMove(settings);
    fileMove.SetFolderPicker(picker);
    environment.show();
    fileMove.show();
    // Moving starts off here, and the file-move browse button is disabled until this click turns
    // it on.
    Click(fileMove.moveCheck());

    Click(environment.browseButton());
    Click(fileMove.browseButton());
    EXPECT_EQ(environment.folderEdit()->text(), "/chosen/folder");
    EXPECT_EQ(fileMove.folderEdit()->text(), "/chosen/folder");
    answer.reset();
    TypeOver(environment.folderEdit(), "/typed");
    Click(environment.browseButton());
    EXPECT_EQ(environment.folderEdit()->text(), "/typed");
    // The third title proves that the cancelled browse still called the picker, while the edit
    // kept "/typed".
    EXPECT_EQ(titles, (std::vector<std::string>{"格納ﾌｫﾙﾀﾞを選択してください",
                                                "移動先ﾌｫﾙﾀﾞを選択してください",
                                                "格納ﾌｫﾙﾀﾞを選択してください"}));
    EXPECT_TRUE(environment.isVisible());
}

TEST_F(SettingsDialogsTest, CookieFileIsTypedOrChosenAndStoredAsGiven) {
    std::vector<std::string> starts;
    std::optional<std::string> answer = "/home/u/cookies.txt";
    CAppSettings settings;
    settings.storageFolder = folder_.path();
    settings.cookieFile = "/old/cookies.txt";
    CEnvironmentDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    // The picker receives the edit's current text as its start, as starts shows: the old file
    // first, then the one chosen before.
    dialog.SetFilePicker([&](QWidget*, const std::string& title, const std::string& start) {
        EXPECT_EQ(title, "ｸｯｷｰﾌｧｲﾙを選択してください");
        starts.push_back(start);
        return answer;
    });
    dialog.show();
    EXPECT_EQ(dialog.cookieFileEdit()->text(), "/old/cookies.txt");
    Click(dialog.cookieBrowseButton());
    EXPECT_EQ(dialog.cookieFileEdit()->text(), "/home/u/cookies.txt");
    answer.reset();  // cancelled: the text stays
    Click(dialog.cookieBrowseButton());
    EXPECT_EQ(dialog.cookieFileEdit()->text(), "/home/u/cookies.txt");
    EXPECT_EQ(starts, (std::vector<std::string>{"/old/cookies.txt", "/home/u/cookies.txt"}));
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().cookieFile, "/home/u/cookies.txt");

    // A file that is not there is no reason to refuse: the run says so when it starts.
    CEnvironmentDialog typed(settings);
    typed.SetMessageSink(recorder_.Sink());
    typed.show();
    // The path is trimmed of surrounding blanks and stored even though no such file exists, and no
    // message is sent.
    TypeOver(typed.cookieFileEdit(), " /not/there.txt ");
    Click(typed.okButton());
    EXPECT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(typed.Settings().cookieFile, "/not/there.txt");
    EXPECT_TRUE(recorder_.messages.empty());
}

TEST_F(SettingsDialogsTest, EnvironmentMissingFolderIsReported) {
    CAppSettings settings;
    CEnvironmentDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    dialog.show();
    // A default record has an empty storage folder, so this first OK is refused with the no-folder
    // message. The second OK names the missing folder instead.
    Click(dialog.okButton());
    const std::string missing = folder_.path() + "/not-there";
    TypeOver(dialog.folderEdit(), QString::fromStdString(missing));
    Click(dialog.okButton());
    EXPECT_EQ(recorder_.messages,
              (std::vector<std::string>{"格納フォルダを設定してください。",
                                        "フォルダ「" + missing + "」が見つかりません。"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Settings().storageFolder, "");
}

TEST_F(SettingsDialogsTest, CancelHandsNothingBack) {
    CAppSettings settings;
    settings.storageFolder = folder_.path();
    CEnvironmentDialog environment(settings);
    CProxyDialog proxy(settings);
    CFileMoveDialog fileMove(settings);
    environment.show();
    proxy.show();
    fileMove.show();
    TypeOver(environment.timeoutEdit(), "5");
    Click(proxy.useProxyCheck());
    Click(fileMove.removeEmptyCheck());
    Click(environment.cancelButton());
    Click(proxy.cancelButton());
    Click(fileMove.cancelButton());
    EXPECT_EQ(environment.result(), QDialog::Rejected);
    EXPECT_EQ(proxy.result(), QDialog::Rejected);
    EXPECT_EQ(fileMove.result(), QDialog::Rejected);
    // 30 is what a default record holds, and the flags are 0 for the same reason. Cancel hands
    // none of the edits back.
    EXPECT_EQ(environment.Settings().timeoutSeconds, 30);
    EXPECT_EQ(proxy.Settings().envFlags, 0u);
    EXPECT_EQ(fileMove.Settings().envFlags, 0u);
}

// "保存" that cannot write the file says which file and why and keeps the dialog open with the
// input; once the file can be written, the same press saves and closes.
template <typename Dialog>
void SaveFailureKeepsTheDialogOpen(const test::TempFolder& folder, const char* key,
                                   const std::string& value) {
    SCOPED_TRACE(key);
    const std::string ini = folder.File("KUREN.INI");
    ASSERT_EQ(::mkdir(ini.c_str(), 0755), 0);  // stops a write as it stops root
    CAppSettings settings;
    settings.storageFolder = folder.path();
    Dialog dialog(settings);
    test::MessageRecorder recorder;
    dialog.SetMessageSink(recorder.Sink());
    std::vector<FileWriteResult> saves;
    // The saver writes with CAppSettings::Save to the directory-blocked path and records each
    // result. This lets the test count save attempts and hands the dialog the real failure reason.
    dialog.SetSaver([&](const CAppSettings& changed) {
        saves.push_back(changed.Save(ini));
        return saves.back();
    });
    dialog.show();
    Click(dialog.okButton());
    // OK must try exactly one save, and the failure message must name the file and the reason.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(recorder.messages,
              std::vector<std::string>{"設定を保存できませんでした。\r\nファイル: " + ini +
                                       "\r\n理由: 同じ名前のフォルダがあります"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::is_directory(ini));

    // Once the directory is removed the same OK writes. The message count stays at one, so a
    // successful save sends nothing and the dialog closes.
    ASSERT_EQ(::rmdir(ini.c_str()), 0);
    Click(dialog.okButton());
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // "(none)" is the default IniGetString returns for a missing key, so it would show up if the
    // key was never written.
    EXPECT_EQ(IniGetString(ini, "ENV", key, "(none)"), value);
}

TEST_F(SettingsDialogsTest, SaveThatFailsKeepsTheDialogOpen) {
    // The written INI file is removed between calls so that the next call's mkdir can block the
    // same path again. Each key checked is one that this dialog writes from a default record.
    SaveFailureKeepsTheDialogOpen<CEnvironmentDialog>(folder_, "LOCALDIR", folder_.path());
    std::filesystem::remove(folder_.File("KUREN.INI"));
    SaveFailureKeepsTheDialogOpen<CProxyDialog>(folder_, "PROXYPORTNO", "0");
    std::filesystem::remove(folder_.File("KUREN.INI"));
    SaveFailureKeepsTheDialogOpen<CFileMoveDialog>(folder_, "ENVFLAG", "0");
}

TEST_F(SettingsDialogsTest, ProxyEditsFollowTheCheckAndValuesAreStored) {
    CAppSettings settings;
    settings.envFlags = EnvNoLocation;
    CProxyDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Proxy設定"));
    // The exclusion is matched against the end of the host, and its label says so.
    QLabel* exclusionLabel = nullptr;
    // Finds the label tied to the exclusion edit through its buddy, so the test checks the label's
    // text without depending on layout.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == dialog.exclusionEdit()) {
            exclusionLabel = label;
        }
    }
    ASSERT_NE(exclusionLabel, nullptr);
    EXPECT_EQ(exclusionLabel->text().toStdString(), "次で終わるドメインには使用しない(1つのみ):");
    QWidget* edits[] = {dialog.nameEdit(), dialog.portEdit(), dialog.exclusionEdit()};
    // The name, port and exclusion edits follow the use-proxy box: disabled while it is off,
    // enabled once it is ticked.
    for (QWidget* edit : edits) {
        EXPECT_FALSE(edit->isEnabled());
    }
    Click(dialog.useProxyCheck());
    for (QWidget* edit : edits) {
        EXPECT_TRUE(edit->isEnabled());
    }
    // Refused in order, the input kept each time.
    Click(dialog.okButton());
    TypeOver(dialog.portEdit(), "3128");
    Click(dialog.okButton());
    TypeOver(dialog.nameEdit(), "proxy.example.jp");
    TypeOver(dialog.exclusionEdit(), "x");
    Click(dialog.okButton());
    EXPECT_EQ(recorder_.messages,
              (std::vector<std::string>{"ポート番号を指定してください。",
                                        "Proxyサーバ名を指定してください。",
                                        "除外するアドレスが１文字しかありません。"}));
    EXPECT_TRUE(dialog.isVisible());
    TypeOver(dialog.exclusionEdit(), "intra.example.jp");
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CAppSettings& out = dialog.Settings();
    // Only EnvUseProxy is added to the EnvNoLocation the dialog opened with.
    EXPECT_EQ(out.envFlags, static_cast<uint32_t>(EnvNoLocation | EnvUseProxy));
    EXPECT_EQ(out.proxyName, "proxy.example.jp");
    EXPECT_EQ(out.proxyPort, 3128);
    EXPECT_EQ(out.noProxyDomain, "intra.example.jp");
}

TEST_F(SettingsDialogsTest, ProxyOffStoresTheTextsWithoutChecks) {
    CAppSettings settings;
    settings.envFlags = EnvUseProxy;
    settings.proxyName = "p";
    settings.proxyPort = 8080;
    CProxyDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    dialog.show();
    EXPECT_TRUE(dialog.portEdit()->isEnabled());
    // With the proxy switched off, port "0" and the one-character "z" pass unchecked and are
    // stored as typed. The name "p" is kept.
    TypeOver(dialog.portEdit(), "0");
    TypeOver(dialog.exclusionEdit(), "z");
    Click(dialog.useProxyCheck());
    EXPECT_FALSE(dialog.portEdit()->isEnabled());
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(recorder_.messages.empty());
    EXPECT_FALSE(dialog.Settings().Has(EnvUseProxy));
    EXPECT_EQ(dialog.Settings().proxyPort, 0);
    EXPECT_EQ(dialog.Settings().proxyName, "p");
    EXPECT_EQ(dialog.Settings().noProxyDomain, "z");
}

TEST_F(SettingsDialogsTest, FileMoveEnablingAndStore) {
    CAppSettings settings;
    // EnvTopMost is not edited by this dialog and must come back unchanged. EnvPrefixParentDir
    // shows as a ticked prefix box even while that box is disabled.
    settings.envFlags = EnvPrefixParentDir | EnvTopMost;
    settings.moveFolder = folder_.path();
    CFileMoveDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ﾌｧｲﾙの移動設定"));
    // These widgets follow the move box. The remove-empty and drop-removes-done boxes stay enabled
    // whatever its state.
    QWidget* dependent[] = {dialog.folderLabel(), dialog.folderEdit(), dialog.browseButton(),
                            dialog.prefixCheck()};
    for (QWidget* w : dependent) {
        EXPECT_FALSE(w->isEnabled());
    }
    EXPECT_TRUE(dialog.removeEmptyCheck()->isEnabled());
    EXPECT_TRUE(dialog.dropRemovesDoneCheck()->isEnabled());
    EXPECT_TRUE(dialog.prefixCheck()->isChecked());
    EXPECT_EQ(dialog.folderEdit()->text(), QString::fromStdString(folder_.path()));

    Click(dialog.moveCheck());
    for (QWidget* w : dependent) {
        EXPECT_TRUE(w->isEnabled());
    }
    const std::string missing = folder_.path() + "/gone";
    TypeOver(dialog.folderEdit(), QString::fromStdString(missing));
    Click(dialog.dropRemovesDoneCheck());
    Click(dialog.okButton());
    EXPECT_EQ(recorder_.messages,
              std::vector<std::string>{"フォルダ「" + missing + "」が見つかりません。"});
    EXPECT_TRUE(dialog.isVisible());

    // The trailing "/ " is trimmed, so the stored folder is the bare temp path.
    TypeOver(dialog.folderEdit(), QString::fromStdString(folder_.path() + "/ "));
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CAppSettings& out = dialog.Settings();
    EXPECT_EQ(out.moveFolder, folder_.path());
    // EnvMoveFiles is added by the move box, and Env2DropRemovesDone by the earlier click on a box
    // that started off.
    EXPECT_EQ(out.envFlags, static_cast<uint32_t>(EnvPrefixParentDir | EnvTopMost | EnvMoveFiles));
    EXPECT_EQ(out.envFlags2, static_cast<uint32_t>(Env2DropRemovesDone));
}

TEST_F(SettingsDialogsTest, FileMoveSwitchedOffKeepsFolderAndPrefix) {
    CAppSettings settings;
    settings.envFlags = EnvMoveFiles | EnvPrefixParentDir | EnvRemoveEmptyFolders;
    // The folder does not exist. With moving switched off it is neither checked nor cleared, and
    // the prefix and remove-empty bits survive.
    settings.moveFolder = "/no/longer/there";
    CFileMoveDialog dialog(settings);
    dialog.SetMessageSink(recorder_.Sink());
    dialog.show();
    EXPECT_TRUE(dialog.folderEdit()->isEnabled());
    Click(dialog.moveCheck());
    EXPECT_FALSE(dialog.folderEdit()->isEnabled());
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Settings().moveFolder, "/no/longer/there");
    EXPECT_EQ(dialog.Settings().envFlags,
              static_cast<uint32_t>(EnvPrefixParentDir | EnvRemoveEmptyFolders));
}

TEST_F(SettingsDialogsTest, TabOrderFollowsTheLayout) {
    CAppSettings settings;
    CEnvironmentDialog environment(settings);
    // TabOrder follows the focus chain, which must run top to bottom through the layout and end
    // with OK and Cancel.
    EXPECT_EQ(
        test::TabOrder(&environment),
        (std::vector<QWidget*>{
            environment.timeoutEdit(), environment.waitEdit(), environment.folderEdit(),
            environment.browseButton(), environment.dropDialogList(),
            environment.noCompletionCheck(), environment.noShuffleCheck(),
            environment.noLocationCheck(), environment.noDecodeCheck(), environment.userAgentList(),
            environment.acceptLanguageEdit(), environment.keepAliveCheck(),
            environment.notifyCheck(), environment.cdNameCheck(), environment.cookieFileEdit(),
            environment.cookieBrowseButton(), environment.okButton(), environment.cancelButton()}));
    CProxyDialog proxy(settings);
    EXPECT_EQ(
        test::TabOrder(&proxy),
        (std::vector<QWidget*>{proxy.useProxyCheck(), proxy.nameEdit(), proxy.portEdit(),
                               proxy.exclusionEdit(), proxy.okButton(), proxy.cancelButton()}));
    CFileMoveDialog fileMove(settings);
    EXPECT_EQ(test::TabOrder(&fileMove),
              (std::vector<QWidget*>{fileMove.moveCheck(), fileMove.folderEdit(),
                                     fileMove.browseButton(), fileMove.prefixCheck(),
                                     fileMove.dropRemovesDoneCheck(), fileMove.removeEmptyCheck(),
                                     fileMove.okButton(), fileMove.cancelButton()}));
}

}  // namespace
}  // namespace kuren
