/*
 * Drives three small dialogs through their widgets as a user would: the condition editor, the
 * referer editor and the about box. Each test builds a dialog and, where it has a message sink,
 * routes its messages into a test::MessageRecorder. It then checks what is shown, what is refused
 * while the dialog stays open, and what the dialog hands back once accepted.
 */
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialog_test_util.h"
#include "dialogs/about_dialog.h"
#include "dialogs/condition_edit_dialog.h"
#include "dialogs/referer_dialog.h"

namespace kuren {
namespace {

using test::Click;
using test::TypeOver;

TEST(ConditionEditDialogTest, OpensEmptyRefusesNoTextAndHandsBackTheChoice) {
    test::MessageRecorder recorder;
    CConditionEditDialog dialog;
    dialog.SetMessageSink(recorder.Sink());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("条件編集"));
    EXPECT_EQ(dialog.conditionList()->currentText(), QStringLiteral("以下の文字列を含む"));
    EXPECT_EQ(dialog.actionList()->currentText(), QStringLiteral("削除する"));
    EXPECT_EQ(dialog.conditionList()->itemText(1), QStringLiteral("以下の文字列を含まない"));
    EXPECT_EQ(dialog.actionList()->itemText(1), QStringLiteral("選択する"));
    EXPECT_EQ(dialog.textEdit()->text(), "");

    // A non-default condition is chosen before OK is clicked with empty text, so the check below
    // can show that the choice survives the refusal.
    dialog.conditionList()->setCurrentIndex(1);
    Click(dialog.okButton());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"文字列を指定してください。"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.conditionList()->currentIndex(), 1);

    dialog.actionList()->setCurrentIndex(1);
    TypeOver(dialog.textEdit(), ".jpg");
    // Return in the text field accepts through the default button, so index 1 of each list comes
    // back as Lacks and Select.
    QTest::keyClick(dialog.textEdit(), Qt::Key_Return);  // the default button
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().text, ".jpg");
    EXPECT_EQ(dialog.Values().condition, ConditionEditValues::Lacks);
    EXPECT_EQ(dialog.Values().action, ConditionEditValues::Select);
    EXPECT_EQ(test::TabOrder(&dialog),
              (std::vector<QWidget*>{dialog.conditionList(), dialog.textEdit(), dialog.actionList(),
                                     dialog.okButton(), dialog.cancelButton()}));
}

TEST(RefererDialogTest, PrefillRefusalAndEmptyText) {
    struct Case {
        const char* clipboard;
        const char* shown;
    } cases[] = {
        {"http://example.jp/gallery/\r\nmore", "http://example.jp/gallery/"},
        {"http://example.jp", "http://example.jp/"},
        {"https://example.jp/", "https://example.jp/"},
        {"ftp://example.jp/", ""},
        {"", ""},
    };
    // Each clipboard text prefills the field. Only its first line is kept, a bare host gains a
    // trailing slash, and anything but http or https leaves the field empty.
    for (const Case& c : cases) {
        CRefererDialog dialog(c.clipboard);
        EXPECT_EQ(dialog.refererEdit()->text(), QString::fromUtf8(c.shown)) << c.clipboard;
    }

    test::MessageRecorder recorder;
    CRefererDialog dialog("http://example.jp/a.html");
    dialog.SetMessageSink(recorder.Sink());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Referer設定"));
    // A refused scheme keeps the dialog open with the typed text untouched. An empty field is then
    // accepted and hands back empty text.
    TypeOver(dialog.refererEdit(), "ftp://example.jp/");
    Click(dialog.okButton());
    EXPECT_EQ(recorder.messages, std::vector<std::string>{"設定するURLに誤りがあります。"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.refererEdit()->text(), "ftp://example.jp/");
    TypeOver(dialog.refererEdit(), "");
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Text(), "");

    CRefererDialog other("");
    other.show();
    TypeOver(other.refererEdit(), "http://example.jp/top.html");
    Click(other.okButton());
    EXPECT_EQ(other.result(), QDialog::Accepted);
    EXPECT_EQ(other.Text(), "http://example.jp/top.html");
}

TEST(AboutDialogTest, ShowsNameAndVersionUntilOk) {
    CAboutDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ｸﾚﾝ情報"));
    bool found = false;
    // The name and version may sit in any label, so every label is searched.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        found = found || label->text() == QStringLiteral("ｸﾚﾝ 1.7");
    }
    EXPECT_TRUE(found);
    Click(dialog.okButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AboutDialogTest, ShowsTheIconOfTheWindowItBelongsTo) {
    QWidget window;
    QPixmap red(32, 32);
    red.fill(Qt::red);
    window.setWindowIcon(QIcon(red));
    // Built with a parent, the dialog shows that window's icon. The centre pixel (16, 16) of the
    // 32 by 32 red pixmap tells it apart from any other picture.
    CAboutDialog dialog(&window);
    bool shown = false;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        shown = shown || (!label->pixmap().isNull() &&
                          label->pixmap().toImage().pixelColor(16, 16) == QColor(Qt::red));
    }
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kuren
