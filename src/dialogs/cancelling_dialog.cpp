/*
 * A frameless modal notice that waits for a stopped run's workers off the window thread. showEvent
 * starts one thread that cancels and waits for the workers, then posts a private event back.
 * event() handles that event on the window thread: it joins the thread, releases the list and
 * accepts.
 */
#include "dialogs/cancelling_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kuren {
namespace {

QEvent::Type CloseRequestType() {
    // Registered on first use only, so the waiting thread and event() compare against the same
    // type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

CCancellingDialog::CCancellingDialog(CWorkerStopList workers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), workers_(std::move(workers)) {
    setModal(true);
    auto* frame = new QLabel(tr("ｷｬﾝｾﾙ処理中…"), this);
    frame->setAlignment(Qt::AlignCenter);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setMinimumSize(160, 48);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

CCancellingDialog::~CCancellingDialog() {
    if (waiting_.joinable()) {
        waiting_.join();
    }
}

void CCancellingDialog::reject() {
    // Only the waiting thread closes the notice.
}

void CCancellingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A second show must not start another thread, because assigning to a joinable std::thread
    // terminates the program.
    if (waiting_.joinable()) {
        return;
    }
    waiting_ = std::thread([this] {
        workers_.CancelAndWait();
        QCoreApplication::postEvent(this, new QEvent(CloseRequestType()));
    });
}

bool CCancellingDialog::event(QEvent* event) {
    if (event->type() != CloseRequestType()) {
        return QDialog::event(event);
    }
    // Posting the event was the thread's last step, so this join returns promptly.
    waiting_.join();
    workers_.Release();
    done(QDialog::Accepted);
    return true;
}

}  // namespace kuren
