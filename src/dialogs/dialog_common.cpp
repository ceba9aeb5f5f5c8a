/*
 * Helpers shared by the dialogs: a message box, folder and file pickers that turn a cancel into
 * nullopt, a digits-only edit, buddy captions and the OK/cancel row. Messages pass through
 * CoreText and then a line-break rewrite, so callers hand over the core's text unchanged.
 */
#include "dialogs/dialog_common.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "dialogs/core_texts.h"
#include "dialogs/window_texts.h"

namespace kuren {

QString ShownText(const std::string& text) {
    QString shown = CoreText(text);
    // Example: "a\r\nb" becomes "a\nb", and a lone "\n" stays as it is.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

void ShowMessageBox(QWidget* parent, const std::string& text) {
    QMessageBox::warning(parent, CoreText(kAppTitle), ShownText(text));
}

std::optional<std::string> PickFolder(QWidget* parent, const std::string& title,
                                      const std::string& start) {
    QString folder =
        QFileDialog::getExistingDirectory(parent, Q(title), Q(start), QFileDialog::ShowDirsOnly);
    // Qt's picker reports a cancel as an empty path.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return S(folder);
}

std::optional<std::string> PickFile(QWidget* parent, const std::string& title,
                                    const std::string& start) {
    QString file = QFileDialog::getOpenFileName(parent, Q(title), Q(start));
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return S(file);
}

QLineEdit* MakeDigitsEdit(QWidget* parent, int width) {
    // Nine digits reach at most 999,999,999, below INT_MAX 2,147,483,647.
    constexpr int kMaxDigits = 9;  // any such number fits an int
    auto* edit = new QLineEdit(parent);
    // An empty text also matches "[0-9]*", so the edit can be left blank.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaxLength(kMaxDigits);
    edit->setFixedWidth(width);
    return edit;
}

QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel) {
    // OK is not connected here; each dialog wires it to its own check, and Enter runs that check
    // because OK is the default.
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace kuren
