/*
 * Opens each dialog with filled-in settings and checks that no caption is cut off. Every
 * non-wrapping label with text, and every button, must be at least as wide as its size hint once
 * shown. Each entry pairs a name, used in the trace and the picture's file name, with a factory.
 * The url-create factory presses the try button before the dialog is measured.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "dialogs/about_dialog.h"
#include "dialogs/condition_edit_dialog.h"
#include "dialogs/environment_dialog.h"
#include "dialogs/file_move_dialog.h"
#include "dialogs/proxy_dialog.h"
#include "dialogs/referer_dialog.h"
#include "dialogs/url_create_dialog.h"

namespace kuren {
namespace {

// Every dialog as it opens. With KUREN_SHOTS_DIR set, each is also saved there as a picture.
TEST(DialogLooksTest, EveryCaptionFitsItsControl) {
    CAppSettings settings;
    // Long and non-ASCII values, with the proxy and move flags set, so fields and captions are
    // measured with content in them.
    settings.storageFolder = "/home/user/ダウンロード";
    settings.acceptLanguage = "ja,en-US;q=0.7";
    settings.envFlags = EnvUseProxy | EnvMoveFiles;
    settings.proxyName = "proxy.example.jp";
    settings.proxyPort = 8080;
    settings.moveFolder = "/home/user/画像";
    const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
        {"environment", [&] { return new CEnvironmentDialog(settings); }},
        {"proxy", [&] { return new CProxyDialog(settings); }},
        {"file-move", [&] { return new CFileMoveDialog(settings); }},
        {"url-create",
         [&] {
             auto* dialog =
                 new CUrlCreateDialog(UrlGeneratorMemory{}, "http://example.jp/img[001-012].jpg");
             dialog->tryButton()->click();
             return dialog;
         }},
        {"condition-edit", [] { return new CConditionEditDialog; }},
        {"referer", [] { return new CRefererDialog("http://example.jp/gallery/"); }},
        {"about", [] { return new CAboutDialog; }},
    };
    const char* shots = std::getenv("KUREN_SHOTS_DIR");
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        // Owning each dialog here deletes it before the next one is made.
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        // Lets the show and layout events run, so the widths are final before they are measured.
        QApplication::processEvents();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Word-wrapping labels may be narrower than their hint by design, and empty ones have
            // nothing to cut, so both are skipped.
            if (!label->wordWrap() && !label->text().isEmpty()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        if (shots != nullptr) {
            // Renders the shown dialog and saves it as "<name>.png" in the given folder.
            EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(shots) + "/" + name + ".png"));
        }
    }
}

}  // namespace
}  // namespace kuren
