/*
 * Edits the file-move part of a copy of the settings. The constructor builds and connects the
 * controls and loads them from FileMoveValuesFrom, and ApplyEnabling ties the folder controls and
 * the prefix check to the move check. Save gathers the controls into FileMoveValues and lets
 * ApplyFileMove check them into settings_. It then saves through the saver when one is set, and
 * only after that accepts.
 */
#include "dialogs/file_move_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuren {

CFileMoveDialog::CFileMoveDialog(const CAppSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(tr("ﾌｧｲﾙの移動設定"));
    move_ = new QCheckBox(tr("ﾀﾞｳﾝﾛｰﾄﾞ済みﾌｧｲﾙを移動する"), this);
    folderLabel_ = new QLabel(tr("ﾌｧｲﾙ移動先ﾌｫﾙﾀﾞ:"), this);
    folder_ = new QLineEdit(this);
    folder_->setMinimumWidth(320);
    folderLabel_->setBuddy(folder_);
    browse_ = new QPushButton(tr("参照(&D)..."), this);
    // Not auto-default, so Browse never becomes the default button and Enter does not open the
    // folder picker.
    browse_->setAutoDefault(false);
    prefix_ = new QCheckBox(tr("一階層上のﾃﾞｨﾚｸﾄﾘ名をﾌｧｲﾙの先頭に付加"), this);
    // "&&" shows one literal ampersand instead of marking a shortcut key.
    dropRemovesDone_ = new QCheckBox(tr("D&&D時にﾀﾞｳﾝﾛｰﾄﾞが終了したURLを削除"), this);
    removeEmpty_ = new QCheckBox(tr("空ﾌｫﾙﾀﾞ自動削除"), this);
    auto* note =
        new QLabel(tr("↑このｵﾌﾟｼｮﾝを使用する場合は、ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ格納ﾌｫﾙﾀﾞがｸﾚﾝ専用かどうかを"
                      "確認してください"),
                   this);
    note->setWordWrap(true);
    ok_ = new QPushButton(tr("保存(&O)"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);

    // The options that depend on moving sit indented under its check.
    auto* dependent = new QVBoxLayout;
    dependent->setContentsMargins(20, 0, 0, 0);
    dependent->addWidget(folderLabel_);
    dependent->addLayout(folderRow);
    dependent->addWidget(prefix_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(move_);
    layout->addLayout(dependent);
    layout->addSpacing(8);
    layout->addWidget(dropRemovesDone_);
    layout->addWidget(removeEmpty_);
    layout->addWidget(note);
    layout->addLayout(MakeButtonRow(this, ok_, cancel_));

    // toggled also fires on setChecked, so loading a checked value below updates the enabling.
    connect(move_, &QCheckBox::toggled, this, &CFileMoveDialog::ApplyEnabling);
    connect(browse_, &QPushButton::clicked, this, &CFileMoveDialog::Browse);
    connect(ok_, &QPushButton::clicked, this, &CFileMoveDialog::Save);

    FileMoveValues values = FileMoveValuesFrom(settings_);
    move_->setChecked(values.moveFiles);
    prefix_->setChecked(values.prefixParentDir);
    // Called explicitly because setChecked(false) on an already unchecked box emits no toggled,
    // which would leave the dependent controls enabled.
    ApplyEnabling();
    folder_->setText(Q(values.moveFolder));
    removeEmpty_->setChecked(values.removeEmptyFolders);
    dropRemovesDone_->setChecked(values.dropRemovesDone);
}

void CFileMoveDialog::ApplyEnabling() {
    const bool on = move_->isChecked();
    folderLabel_->setEnabled(on);
    folder_->setEnabled(on);
    browse_->setEnabled(on);
    prefix_->setEnabled(on);
}

// The picker starts at the trimmed folder text; a cancelled pick, with no value, leaves the edit
// as it was.
void CFileMoveDialog::Browse() {
    std::optional<std::string> folder =
        picker_(this, S(tr("移動先ﾌｫﾙﾀﾞを選択してください")), TrimFolderText(S(folder_->text())));
    if (folder) {
        folder_->setText(Q(*folder));
    }
}

void CFileMoveDialog::Save() {
    FileMoveValues values;
    values.moveFiles = move_->isChecked();
    values.moveFolder = S(folder_->text());
    values.prefixParentDir = prefix_->isChecked();
    values.dropRemovesDone = dropRemovesDone_->isChecked();
    values.removeEmptyFolders = removeEmpty_->isChecked();
    // A non-empty message is a failed check; it is shown and the dialog stays open with the input.
    std::string message = ApplyFileMove(values, settings_);
    if (!message.empty()) {
        sink_(this, message);
        return;
    }
    // Without a saver the dialog accepts without saving.
    if (saver_) {
        FileWriteResult saved = saver_(settings_);
        if (!saved) {
            sink_(this, SettingsSaveFailedText(saved));
            return;
        }
    }
    accept();
}

}  // namespace kuren
