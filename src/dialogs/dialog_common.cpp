#include "dialogs/dialog_common.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace kuren {

void ShowMessageBox(QWidget* parent, const std::string& text) {
    QMessageBox::warning(parent, QStringLiteral("ｸﾚﾝ"), Q(text));
}

std::optional<std::string> PickFolder(QWidget* parent, const std::string& title,
                                      const std::string& start) {
    QString folder =
        QFileDialog::getExistingDirectory(parent, Q(title), Q(start), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return S(folder);
}

QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace kuren
