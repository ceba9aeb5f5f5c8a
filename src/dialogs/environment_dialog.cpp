/*
 * Edits the application settings through EnvironmentValues. The constructor fills the controls
 * from settings_ via WriteValues. Save reads the controls back with ReadValues and lets
 * ApplyEnvironment check them against settings_. It then writes settings_ through saver_ when one
 * is set. An error from either step goes to the sink and keeps the dialog open.
 */
#include "dialogs/environment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuren {

namespace {

// Width in pixels of the timeout and wait edits.
constexpr int kNumberEditWidth = 60;

}  // namespace

CEnvironmentDialog::CEnvironmentDialog(const CAppSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(tr("動作環境設定"));
    // Created in the order of the layout, which is also the tab order.
    timeout_ = MakeDigitsEdit(this, kNumberEditWidth);
    wait_ = MakeDigitsEdit(this, kNumberEditWidth);
    folder_ = new QLineEdit(this);
    folder_->setMinimumWidth(320);
    browse_ = new QPushButton(tr("参照(&D)..."), this);
    // Not an auto-default button, so Enter in a text field still goes to the default save button
    // rather than opening the picker.
    browse_->setAutoDefault(false);
    dropDialog_ = new QComboBox(this);
    // The index of each entry is what ReadValues stores as dropDialogMode, so this order must stay
    // fixed.
    dropDialog_->addItems({tr("常に表示しない"), tr("抽出先ｻｰﾊﾞ変更時表示"), tr("常に表示")});
    noCompletion_ = new QCheckBox(tr("完了時にﾀﾞｲｱﾛｸﾞを表示しない"), this);
    noShuffle_ = new QCheckBox(tr("自動ｼｬｯﾌﾙｿｰﾄを行わない"), this);
    auto* site = new QGroupBox(tr("ﾀﾞｳﾝﾛｰﾄﾞするｻｲﾄによって必要な設定"), this);
    noLocation_ = new QCheckBox(tr("ﾛｹｰｼｮﾝを禁止する"), site);
    noDecode_ = new QCheckBox(tr("URLﾃﾞｺｰﾄﾞしない"), site);
    userAgent_ = new QComboBox(site);
    // The index of each entry is stored as userAgentId, so this order must stay fixed as well.
    userAgent_->addItems({tr("ｸﾚﾝ標準"), tr("IE6.0ﾀｲﾌﾟ"), tr("Netscape7.1ﾀｲﾌﾟ")});
    acceptLanguage_ = new QLineEdit(site);
    // Settings added after the original dialog share one group of their own.
    auto* more = new QGroupBox(tr("追加の設定"), this);
    keepAlive_ = new QCheckBox(tr("接続を維持して次のURLに使う(Keep-Alive)"), more);
    notify_ = new QCheckBox(tr("見ていない間にﾀﾞｳﾝﾛｰﾄﾞが終わったら通知する"), more);
    cdName_ = new QCheckBox(tr("ﾌｧｲﾙ名のないURLはｻｰﾊﾞが示すﾌｧｲﾙ名で保存する"), more);
    auto* cookieLabel = new QLabel(tr("ｸｯｷｰﾌｧｲﾙ(&K):"), more);
    cookieFile_ = new QLineEdit(more);
    cookieFile_->setToolTip(
        tr("ﾛｸﾞｲﾝが必要なｻｲﾄ用。ﾌﾞﾗｳｻﾞなどが書き出すNetscape形式の"
           "ﾌｧｲﾙを、ﾀﾞｳﾝﾛｰﾄﾞ開始時に読みます"));
    cookieLabel->setBuddy(cookieFile_);
    cookieBrowse_ = new QPushButton(tr("参照(&R)..."), more);
    // Not an auto-default either, for the same reason as the folder button.
    cookieBrowse_->setAutoDefault(false);
    ok_ = new QPushButton(tr("保存(&O)"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this);

    auto* numbers = new QGridLayout;
    numbers->addWidget(MakeBuddyLabel(tr("ﾀｲﾑｱｳﾄ秒数:"), timeout_, this), 0, 0);
    numbers->addWidget(timeout_, 0, 1);
    // The range is only a caption; the edit itself limits input to digits alone.
    numbers->addWidget(new QLabel(tr("(1から300まで)"), this), 0, 2);
    numbers->addWidget(MakeBuddyLabel(tr("URL間の待ち時間(秒):"), wait_, this), 1, 0);
    numbers->addWidget(wait_, 1, 1);
    numbers->addWidget(new QLabel(tr("(0から60まで)"), this), 1, 2);
    // Column 3 takes the spare width, keeping the edits and their ranges at their natural size on
    // the left.
    numbers->setColumnStretch(3, 1);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);

    auto* dropRow = new QHBoxLayout;
    dropRow->addWidget(MakeBuddyLabel(tr("D&&D時の抽出ﾀﾞｲｱﾛｸﾞ"), dropDialog_, this));
    dropRow->addWidget(dropDialog_);
    dropRow->addStretch();

    auto* siteGrid = new QGridLayout(site);
    // Both check boxes span the two columns; the rows below pair a caption with its field.
    siteGrid->addWidget(noLocation_, 0, 0, 1, 2);
    siteGrid->addWidget(noDecode_, 1, 0, 1, 2);
    siteGrid->addWidget(MakeBuddyLabel(tr("User-Agent:"), userAgent_, site), 2, 0);
    siteGrid->addWidget(userAgent_, 2, 1);
    siteGrid->addWidget(MakeBuddyLabel(tr("Accept-Language:"), acceptLanguage_, site), 3, 0);
    siteGrid->addWidget(acceptLanguage_, 3, 1);
    siteGrid->setColumnStretch(1, 1);

    auto* moreColumn = new QVBoxLayout(more);
    moreColumn->addWidget(keepAlive_);
    moreColumn->addWidget(notify_);
    moreColumn->addWidget(cdName_);
    auto* cookieRow = new QHBoxLayout;
    cookieRow->addWidget(cookieLabel);
    cookieRow->addWidget(cookieFile_, 1);
    cookieRow->addWidget(cookieBrowse_);
    moreColumn->addLayout(cookieRow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addWidget(MakeBuddyLabel(tr("ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ格納ﾌｫﾙﾀﾞ:"), folder_, this));
    layout->addLayout(folderRow);
    layout->addLayout(dropRow);
    layout->addWidget(noCompletion_);
    layout->addWidget(noShuffle_);
    layout->addWidget(site);
    layout->addWidget(more);
    layout->addLayout(MakeButtonRow(this, ok_, cancel_));

    connect(browse_, &QPushButton::clicked, this, &CEnvironmentDialog::Browse);
    connect(cookieBrowse_, &QPushButton::clicked, this, &CEnvironmentDialog::BrowseCookieFile);
    connect(ok_, &QPushButton::clicked, this, &CEnvironmentDialog::Save);

    // Filled last, once every control exists.
    WriteValues(EnvironmentValuesFrom(settings_));
}

EnvironmentValues CEnvironmentDialog::ReadValues() const {
    EnvironmentValues values;
    // The numbers stay text here; turning them into numbers and checking them is left to
    // ApplyEnvironment during Save.
    values.timeoutText = S(timeout_->text());
    values.waitText = S(wait_->text());
    values.storageFolder = S(folder_->text());
    values.dropDialogMode = dropDialog_->currentIndex();
    values.noCompletionDialog = noCompletion_->isChecked();
    values.noAutoShuffle = noShuffle_->isChecked();
    values.noLocation = noLocation_->isChecked();
    values.noUrlDecode = noDecode_->isChecked();
    values.userAgentId = userAgent_->currentIndex();
    values.acceptLanguage = S(acceptLanguage_->text());
    values.keepAlive = keepAlive_->isChecked();
    values.notifyRunEnd = notify_->isChecked();
    values.cdName = cdName_->isChecked();
    values.cookieFile = S(cookieFile_->text());
    return values;
}

void CEnvironmentDialog::WriteValues(const EnvironmentValues& values) {
    timeout_->setText(Q(values.timeoutText));
    wait_->setText(Q(values.waitText));
    folder_->setText(Q(values.storageFolder));
    dropDialog_->setCurrentIndex(values.dropDialogMode);
    noCompletion_->setChecked(values.noCompletionDialog);
    noShuffle_->setChecked(values.noAutoShuffle);
    noLocation_->setChecked(values.noLocation);
    noDecode_->setChecked(values.noUrlDecode);
    userAgent_->setCurrentIndex(values.userAgentId);
    acceptLanguage_->setText(Q(values.acceptLanguage));
    keepAlive_->setChecked(values.keepAlive);
    notify_->setChecked(values.notifyRunEnd);
    cdName_->setChecked(values.cdName);
    cookieFile_->setText(Q(values.cookieFile));
}

void CEnvironmentDialog::Browse() {
    std::optional<std::string> folder =
        picker_(this, S(tr("格納ﾌｫﾙﾀﾞを選択してください")), TrimFolderText(S(folder_->text())));
    if (folder) {
        folder_->setText(Q(*folder));
    }
}

void CEnvironmentDialog::BrowseCookieFile() {
    std::optional<std::string> file =
        filePicker_(this, S(tr("ｸｯｷｰﾌｧｲﾙを選択してください")), S(cookieFile_->text()));
    if (file) {
        cookieFile_->setText(Q(*file));
    }
}

void CEnvironmentDialog::Save() {
    // A non-empty text means the values were refused. Nothing is saved, and the dialog stays open
    // for a correction.
    std::string message = ApplyEnvironment(ReadValues(), settings_);
    if (!message.empty()) {
        sink_(this, message);
        return;
    }
    // Without a saver the change lives only in settings_, and the dialog still accepts.
    if (saver_) {
        FileWriteResult saved = saver_(settings_);
        if (!saved) {
            // A failed write is turned into its own message, and the dialog stays open so that the
            // save can be tried again.
            sink_(this, SettingsSaveFailedText(saved));
            return;
        }
    }
    // Accepted only once the check passed and any write succeeded.
    accept();
}

}  // namespace kuren
