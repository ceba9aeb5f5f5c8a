/*
 * Shows the extraction options and either runs or saves them. The constructor builds the controls,
 * fills them from the options through WriteValues, then sets up the URL box for the mode; in the
 * given-URL mode it may arm runAtOnce_, so the first exec() checks and accepts without showing.
 * The controls and ExtractDialogValues trade values through WriteValues and ReadValues, and
 * GroupChecks and GroupTexts map a group number to its fields. Execute and SaveOnly check copies
 * of options_ and history_ and replace them only on success.
 */
#include "dialogs/extract_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "dialogs/dialog_common.h"

namespace kuren {
namespace {

// Labels in the same group order as GroupTexts and GroupChecks; the HTML label carries no
// translation marker, unlike the other four.
constexpr const char* kGroupNames[5] = {
    QT_TRANSLATE_NOOP("kuren::CExtractOptionsDialog", "ｲﾒｰｼﾞ"), "HTML",
    QT_TRANSLATE_NOOP("kuren::CExtractOptionsDialog", "音声/動画"),
    QT_TRANSLATE_NOOP("kuren::CExtractOptionsDialog", "圧縮"),
    QT_TRANSLATE_NOOP("kuren::CExtractOptionsDialog", "その他")};

// The group texts in dialog order: image, HTML, audio/video, archive, other.
std::string* GroupTexts(ExtractDialogValues& values, int group) {
    // The table is rebuilt on each call so its pointers point into the given values; group must
    // lie in 0 to 4, and the shown callers loop over exactly that range.
    std::string* texts[5] = {&values.imageExtensions, &values.htmlExtensions, &values.avExtensions,
                             &values.archiveExtensions, &values.otherExtensions};
    return texts[group];
}

// Same index order as GroupTexts and kGroupNames, so group 2 is the audio/video check, its text
// and its label.
bool* GroupChecks(ExtractDialogValues& values, int group) {
    bool* checks[5] = {&values.imageGroup, &values.htmlGroup, &values.avGroup, &values.archiveGroup,
                       &values.otherGroup};
    return checks[group];
}

}  // namespace

CExtractOptionsDialog::CExtractOptionsDialog(ExtractDialogMode mode, const CExtractOptions& options,
                                             std::vector<std::string> history, int dropDialogMode,
                                             const std::string& givenUrl, QWidget* parent)
    : QDialog(parent),
      mode_(mode),
      options_(options),
      history_(std::move(history)),
      sink_(ShowMessageBox),
      url_(new QComboBox(this)),
      fileKind_(new QComboBox(this)),
      follow_(new QComboBox(this)),
      anyExtension_(new QCheckBox(tr("限定しない"), this)),
      digit_(new QCheckBox(tr("ﾌｧｲﾙ名に数値が含まれるﾌｧｲﾙのみ抽出"), this)),
      execute_(new QPushButton(tr("実行(&E)"), this)),
      saveOnly_(new QPushButton(tr("設定保存のみ(&S)"), this)),
      cancel_(new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this)) {
    setWindowTitle(tr("抽出ｵﾌﾟｼｮﾝ"));
    url_->setEditable(true);
    // NoInsert keeps typed URLs out of the list, so the list holds only the entries added from
    // history_ below.
    url_->setInsertPolicy(QComboBox::NoInsert);
    url_->setMinimumWidth(360);
    // Items are chosen by position from fileKindIndex and followIndex, so their order must match
    // those values.
    fileKind_->addItems({tr("ﾘﾝｸされているﾌｧｲﾙ"), tr("ｲﾒｰｼﾞ表示されるﾌｧｲﾙ"), tr("ﾘﾝｸ/ｲﾒｰｼﾞ両方"),
                         tr("埋め込みFLASH/動画/音楽")});
    follow_->addItems({tr("解析しない"), tr("ﾘﾝｸ先ﾍﾟｰｼﾞのみ解析")});

    auto* extensions = new QGroupBox(tr("拡張子"), this);
    auto* grid = new QGridLayout(extensions);
    for (int group = 0; group < 5; ++group) {
        groupChecks_[group] = new QCheckBox(tr(kGroupNames[group]), extensions);
        groupEdits_[group] = new QLineEdit(extensions);
        grid->addWidget(groupChecks_[group], group, 0);
        grid->addWidget(groupEdits_[group], group, 1);
        // clicked fires only on user action, not on setChecked, so WriteValues does not trigger
        // this and calls ApplyGroupEnabling itself once all values are set.
        connect(groupChecks_[group], &QCheckBox::clicked, this,
                &CExtractOptionsDialog::ApplyGroupEnabling);
    }
    grid->addWidget(anyExtension_, 5, 0, 1, 2);
    connect(anyExtension_, &QCheckBox::clicked, this, &CExtractOptionsDialog::ApplyGroupEnabling);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("URL:"), this), 0, 0);
    form->addWidget(url_, 0, 1);
    form->addWidget(new QLabel(tr("抽出ﾌｧｲﾙ:"), this), 1, 0);
    form->addWidget(fileKind_, 1, 1);
    form->addWidget(new QLabel(tr("ﾘﾝｸ先:"), this), 2, 0);
    form->addWidget(follow_, 2, 1);

    execute_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveOnly_);
    buttons->addWidget(execute_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(extensions);
    layout->addWidget(digit_);
    layout->addLayout(buttons);

    connect(execute_, &QPushButton::clicked, this, &CExtractOptionsDialog::Execute);
    connect(saveOnly_, &QPushButton::clicked, this, &CExtractOptionsDialog::SaveOnly);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the values of the options, then what the mode asks for.
    WriteValues(ExtractDialogValuesFrom(options_));
    std::string urlText;
    // Returning here skips the history, so the URL box stays empty and disabled and runAtOnce_
    // stays false.
    if (mode_ == ExtractDialogMode::SettingsOnly) {
        url_->setEnabled(false);
        execute_->setEnabled(false);
        return;
    }
    if (mode_ == ExtractDialogMode::GivenUrl) {
        GivenUrlOpening opening = OpenWithGivenUrl(givenUrl, dropDialogMode, history_);
        urlText = std::move(opening.urlText);
        // An empty URL never runs at once; the dialog then opens normally with the history.
        runAtOnce_ = opening.runAtOnce && !urlText.empty();
    }
    // The history is not loaded here, so if the check fails the box holds just the given URL.
    if (runAtOnce_) {
        url_->setEditText(Q(urlText));
        return;
    }
    for (const std::string& entry : history_) {
        url_->addItem(Q(entry));
    }
    // In the manual mode urlText is empty and ShownUrlText picks the text; setEditText follows
    // addItem because adding the first item puts that entry in the edit.
    url_->setEditText(Q(ShownUrlText(urlText, history_)));
}

// runAtOnce_ is cleared first so a later exec() shows the dialog normally. On success exec()
// returns Accepted without entering the event loop, and setResult keeps result() in step. On
// failure singleShot(0) queues the message so it appears once QDialog::exec() has shown the
// dialog, over it.
int CExtractOptionsDialog::exec() {
    if (runAtOnce_) {
        runAtOnce_ = false;
        const std::string message = TryExecute();
        if (message.empty()) {
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        // A failed check leaves the dialog open for correction, with the message over it.
        QTimer::singleShot(0, this, [this, message] { ShowMessage(message); });
    }
    return QDialog::exec();
}

std::string CExtractOptionsDialog::UrlText() const {
    return url_->currentText().toStdString();
}

void CExtractOptionsDialog::WriteValues(const ExtractDialogValues& values) {
    // A copy because GroupChecks and GroupTexts take a non-const reference.
    ExtractDialogValues copy = values;
    for (int group = 0; group < 5; ++group) {
        groupChecks_[group]->setChecked(*GroupChecks(copy, group));
        groupEdits_[group]->setText(Q(*GroupTexts(copy, group)));
    }
    anyExtension_->setChecked(values.anyExtension);
    digit_->setChecked(values.digitInName);
    fileKind_->setCurrentIndex(values.fileKindIndex);
    follow_->setCurrentIndex(values.followIndex);
    // Enabling is read back from the controls, so it must follow the setChecked calls above.
    ApplyGroupEnabling();
}

ExtractDialogValues CExtractOptionsDialog::ReadValues() const {
    ExtractDialogValues values;
    values.fileKindIndex = fileKind_->currentIndex();
    values.followIndex = follow_->currentIndex();
    for (int group = 0; group < 5; ++group) {
        *GroupChecks(values, group) = groupChecks_[group]->isChecked();
        *GroupTexts(values, group) = groupEdits_[group]->text().toStdString();
    }
    values.anyExtension = anyExtension_->isChecked();
    values.digitInName = digit_->isChecked();
    return values;
}

void CExtractOptionsDialog::ApplyGroupEnabling() {
    // The five checks share one enabled state while each edit has its own, as GroupEnablingOf
    // decides from the current control values.
    const ExtractGroupEnabling enabling = GroupEnablingOf(ReadValues());
    for (int group = 0; group < 5; ++group) {
        groupChecks_[group]->setEnabled(enabling.checks);
        groupEdits_[group]->setEnabled(enabling.edits[group]);
    }
}

// "実行(&E)": the options and the history change only when every check passes.
std::string CExtractOptionsDialog::TryExecute() {
    // A failed check leaves options_ and history_ as they were, so the next try starts from the
    // same state.
    CExtractOptions options = options_;
    std::vector<std::string> history = history_;
    std::string message = ExecuteExtractOptions(ReadValues(), UrlText(), options, history);
    if (message.empty()) {
        options_ = std::move(options);
        history_ = std::move(history);
    }
    return message;
}

void CExtractOptionsDialog::Execute() {
    const std::string message = TryExecute();
    if (message.empty()) {
        accept();
    } else {
        ShowMessage(message);
    }
}

// Only the options are collected; the history stays as it is, and exec() returns kSaveOnly
// (32771). With a saver, options_ changes only after the save works.
void CExtractOptionsDialog::SaveOnly() {
    CExtractOptions options = options_;
    const std::string message = CollectExtractOptions(ReadValues(), options);
    if (!message.empty()) {
        ShowMessage(message);
        return;
    }
    if (saver_) {
        FileWriteResult saved = saver_(options);
        if (!saved) {
            ShowMessage(SettingsSaveFailedText(saved));
            return;
        }
    }
    options_ = std::move(options);
    done(kSaveOnly);
}

void CExtractOptionsDialog::ShowMessage(const std::string& text) {
    if (sink_) {
        sink_(this, text);
    }
}

}  // namespace kuren
