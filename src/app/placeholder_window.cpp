/*
 * Shows the texts and URLs the application has taken in from hand-overs, as one list. Open stores
 * the process id in the settings, runs the first intake, fills the list and only then shows the
 * window. A command event with ID_TAKE_HANDOVER runs the intake again and refills the list. Each
 * refill rebuilds the list from app_.pendingIntake: texts first, each with a "TEXT: " prefix, then
 * URLs.
 */
#include "app/placeholder_window.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "engine/window/command_event.h"
#include "app/kuren_app.h"
#include "settings/ini_section.h"

namespace kuren {

CPlaceholderWindow::CPlaceholderWindow(CKurenApp& app, QWidget* parent)
    : QWidget(parent), app_(app), list_(new QListWidget(this)) {
    setWindowTitle(QString::fromUtf8(kAppName));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("受け取ったURLとテキスト"), this));
    layout->addWidget(list_);
    resize(560, 360);
}

void CPlaceholderWindow::Open() {
    // Later starts only need to know that a window is open; the process id names it.
    CIniSection(app_.settingsPath, "APPLICATION").WriteInt("WND", static_cast<int>(::getpid()));
    app_.RunHandoverIntake(true);
    // The list is filled after the intake, so it already holds what that intake added.
    RefreshList();
    show();
}

QStringList CPlaceholderWindow::ShownLines() const {
    QStringList lines;
    for (int i = 0; i < list_->count(); ++i) {
        lines << list_->item(i)->text();
    }
    return lines;
}

bool CPlaceholderWindow::event(QEvent* event) {
    if (event->type() == CCommandEvent::EventType()) {
        if (static_cast<CCommandEvent*>(event)->Id() == ID_TAKE_HANDOVER) {
            app_.RunHandoverIntake(false);
            RefreshList();
        }
        // Every command event stops here whatever its id, and ids other than ID_TAKE_HANDOVER are
        // dropped without reaching QWidget.
        return true;
    }
    return QWidget::event(event);
}

void CPlaceholderWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // closed follows only a close that stayed accepted, so listeners never react to a close that
    // was turned down.
    if (event->isAccepted()) {
        emit closed();
    }
}

void CPlaceholderWindow::RefreshList() {
    // Cleared first, so repeated refreshes never show a line twice.
    list_->clear();
    for (const auto& text : app_.pendingIntake.texts) {
        list_->addItem(QString::fromUtf8("TEXT: ") + QString::fromStdString(text));
    }
    for (const auto& url : app_.pendingIntake.urls) {
        list_->addItem(QString::fromStdString(url));
    }
}

}  // namespace kuren
