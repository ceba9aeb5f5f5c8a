/*
 * Collects a text, a condition and an action for editing URL list rows. Execute reads the three
 * controls and asks CheckCondition for an error text. When that text is empty, it stores the
 * values and accepts. Otherwise the message goes to the sink, and the dialog stays open with
 * nothing stored.
 */
#include "dialogs/condition_edit_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuren {

CConditionEditDialog::CConditionEditDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("条件編集"));
    condition_ = new QComboBox(this);
    condition_->addItems({tr("以下の文字列を含む"), tr("以下の文字列を含まない")});
    text_ = new QLineEdit(this);
    text_->setMinimumWidth(280);
    action_ = new QComboBox(this);
    action_->addItems({tr("削除する"), tr("選択する")});
    ok_ = new QPushButton(tr("実行(&O)"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this);

    auto* grid = new QGridLayout;
    // Each caption is made the buddy of its field, so its mnemonic moves the focus to that field.
    const std::pair<QString, QWidget*> rows[] = {
        {tr("URLの条件:"), condition_}, {tr("文字列:"), text_}, {tr("編集方法:"), action_}};
    int row = 0;
    for (const auto& [caption, field] : rows) {
        grid->addWidget(MakeBuddyLabel(caption, field, this), row, 0);
        grid->addWidget(field, row, 1, Qt::AlignLeft);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow(this, ok_, cancel_));

    connect(ok_, &QPushButton::clicked, this, &CConditionEditDialog::Execute);
    // Combo indexes are stored as the values, so the order of addItems must match
    // ConditionEditValues' constants.
    condition_->setCurrentIndex(ConditionEditValues::Contains);
    action_->setCurrentIndex(ConditionEditValues::Delete);
}

void CConditionEditDialog::Execute() {
    ConditionEditValues values;
    values.text = S(text_->text());
    values.condition = condition_->currentIndex();
    values.action = action_->currentIndex();
    std::string message = CheckCondition(values);
    if (!message.empty()) {
        sink_(this, message);
        return;
    }
    // values_ changes only after a passed check, so after a cancel Values() still holds what it
    // held before.
    values_ = std::move(values);
    accept();
}

}  // namespace kuren
