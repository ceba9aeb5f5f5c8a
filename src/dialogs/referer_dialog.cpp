/*
 * Shows a one-line Referer edit prefilled from the URL in the clipboard text. Confirm checks the
 * text with CheckReferer and, on a refusal, reports it through the sink and keeps the dialog open;
 * otherwise it stores the text for Text() and accepts.
 */
#include "dialogs/referer_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/small_dialog_checks.h"

namespace kuren {

CRefererDialog::CRefererDialog(const std::string& clipboardText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Referer設定"));
    edit_ = new QLineEdit(this);
    edit_->setMinimumWidth(420);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addLayout(MakeButtonRow(this, ok_, cancel_));

    connect(ok_, &QPushButton::clicked, this, &CRefererDialog::Confirm);
    edit_->setText(Q(RefererFromClipboard(clipboardText)));
}

void CRefererDialog::Confirm() {
    std::string text = S(edit_->text());
    std::string message = CheckReferer(text);
    if (!message.empty()) {
        sink_(this, message);
        return;
    }
    // Text() changes only on an accepted entry, so after a cancel it stays empty.
    text_ = std::move(text);
    accept();
}

}  // namespace kuren
