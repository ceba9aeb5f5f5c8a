#include "engine/window/download_panel.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "engine/window/dialog_units.h"
#include "engine/window/run_event_post.h"

namespace kuren {
namespace {

constexpr int kBarRange = 10000;

QLabel* MakeLabel(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CDownloadPanel::CDownloadPanel(QWidget* parent)
    : QWidget(parent),
      status_(MakeLabel(this)),
      bar_(new QProgressBar(this)),
      percent_(MakeLabel(this)),
      time_(MakeLabel(this, Qt::AlignRight)),
      bytes_(MakeLabel(this)),
      cancel_(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this)),
      stopAfter_(new QPushButton(QStringLiteral("予約"), this)) {
    bar_->setRange(0, kBarRange);
    bar_->setTextVisible(false);
    stopAfter_->setCheckable(true);
    cancel_->setAutoDefault(false);
    stopAfter_->setAutoDefault(false);
    // Both end this panel's connection only; the words say so, the buttons alone did not.
    cancel_->setToolTip(QStringLiteral("この接続を今すぐ止めます（他の接続は続きます）"));
    stopAfter_->setToolTip(QStringLiteral("この接続を今のURLの後で止めます（他の接続は続きます）"));

    // Positions in dialog units, as the panel was drawn up.
    const CDialogUnits units(*this);
    status_->setGeometry(units.Rect(4, 4, 156, 10));
    bar_->setGeometry(units.Rect(4, 14, 100, 8));
    percent_->setGeometry(units.Rect(108, 14, 20, 9));
    time_->setGeometry(units.Rect(125, 14, 31, 9));
    bytes_->setGeometry(units.Rect(4, 24, 156, 9));
    cancel_->setGeometry(units.Rect(160, 4, 29, 16));
    stopAfter_->setGeometry(units.Rect(160, 21, 29, 16));
    setFixedSize(units.X(193), units.Y(39));

    connect(cancel_, &QPushButton::clicked, this, [this] {
        hide();
        emit cancelRequested();
    });
    connect(stopAfter_, &QPushButton::toggled, this, &CDownloadPanel::stopAfterCurrentChanged);
    ShowFigures(PanelFigures{});
}

void CDownloadPanel::ShowFigures(const PanelFigures& figures) {
    status_->setText(QString::fromStdString(figures.statusLine));
    percent_->setText(QString::fromStdString(figures.percentText));
    time_->setText(QString::fromStdString(figures.timeText));
    bytes_->setText(QString::fromStdString(figures.bytesLine));
    // Without a total, a full bar would read as done: a busy bar says that bytes arrive, and
    // the line under it counts them.
    if (figures.busyBar) {
        bar_->setRange(0, 0);
        return;
    }
    bar_->setRange(0, kBarRange);
    bar_->setValue(std::clamp(static_cast<int>(figures.barPosition), 0, kBarRange));
}

bool CDownloadPanel::StopAfterCurrent() const {
    return stopAfter_->isChecked();
}

bool CDownloadPanel::event(QEvent* event) {
    if (event->type() == CRunEventEvent::EventType()) {
        if (handler_) {
            handler_(static_cast<CRunEventEvent*>(event)->Event());
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kuren
