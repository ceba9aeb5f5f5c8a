/*
 * Builds the proxy settings dialog over its own copy of the settings and fills the controls from
 * ProxyValuesFrom. Save reads the controls back into ProxyValues, lets ApplyProxy check them and
 * store them into the copy, and then runs the optional saver. The dialog accepts only when both
 * steps succeed; otherwise the message goes to the sink and the dialog stays open.
 */
#include "dialogs/proxy_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuren {

CProxyDialog::CProxyDialog(const CAppSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(tr("Proxy設定"));
    useProxy_ = new QCheckBox(tr("Proxyを使用する"), this);
    auto* frame = new QGroupBox(tr("Proxy情報"), this);
    name_ = new QLineEdit(frame);
    name_->setMinimumWidth(240);
    port_ = new QLineEdit(frame);
    port_->setMaxLength(9);
    port_->setFixedWidth(80);
    exclusion_ = new QLineEdit(this);
    ok_ = new QPushButton(tr("保存(&O)"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this);

    auto* grid = new QGridLayout(frame);
    grid->addWidget(MakeBuddyLabel(tr("Proxyｻｰﾊﾞ名:"), name_, frame), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(MakeBuddyLabel(tr("ﾎﾟｰﾄ番号:"), port_, frame), 1, 0);
    grid->addWidget(port_, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(useProxy_);
    layout->addWidget(frame);
    layout->addWidget(
        MakeBuddyLabel(tr("次で終わるドメインには使用しない(1つのみ):"), exclusion_, this));
    layout->addWidget(exclusion_);
    layout->addLayout(MakeButtonRow(this, ok_, cancel_));

    connect(useProxy_, &QCheckBox::toggled, this, &CProxyDialog::ApplyEnabling);
    connect(ok_, &QPushButton::clicked, this, &CProxyDialog::Save);

    ProxyValues values = ProxyValuesFrom(settings_);
    useProxy_->setChecked(values.useProxy);
    name_->setText(Q(values.proxyName));
    port_->setText(Q(values.portText));
    exclusion_->setText(Q(values.noProxyDomain));
    // Called once here because setChecked emits toggled only when the state changes; an unchecked
    // start would otherwise leave the edits enabled.
    ApplyEnabling();
}

void CProxyDialog::ApplyEnabling() {
    const bool on = useProxy_->isChecked();
    name_->setEnabled(on);
    port_->setEnabled(on);
    exclusion_->setEnabled(on);
}

void CProxyDialog::Save() {
    ProxyValues values;
    values.useProxy = useProxy_->isChecked();
    values.proxyName = S(name_->text());
    values.portText = S(port_->text());
    values.noProxyDomain = S(exclusion_->text());
    // ApplyProxy stores nothing when it returns a message, so a refused entry leaves the copy as
    // it was.
    std::string message = ApplyProxy(values, settings_);
    if (!message.empty()) {
        sink_(this, message);
        return;
    }
    // Without a saver, the changed copy is kept only in memory for Settings(). With a saver, a
    // failed write keeps the dialog open even though the copy already holds the new values.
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
