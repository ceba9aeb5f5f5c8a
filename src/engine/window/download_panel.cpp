#include "engine/window/download_panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "engine/run/progress_figures.h"
#include "engine/run/status_lines.h"
#include "engine/transfer_text.h"
#include "engine/window/dialog_units.h"
#include "engine/window/run_event_post.h"
#include "platform/printf_format.h"

namespace kuren {
namespace {

constexpr int kBarRange = 10000;
// The buttons' width as drawn up, and the room their text needs beside it, in dialog units.
constexpr int kButtonWidth = 29;
constexpr int kButtonTextMargin = 6;

QLabel* MakeLabel(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A line or figure the worker made, in the user's language: a marked text, or one made from a
// marked format, remade from its translated format (a URL without a name in it as well).
QString PanelText(const std::string& text) {
    static constexpr const char* kFormats[] = {
        kWaitingLineFormat, kResumeCheckLineFormat, kResumePrepareLineFormat, kConnectLineFormat,
        kReceiveLineFormat, kReceivedSpeedFormat,   kTotalSizeFormat};
    auto translated = [](const char* source) {
        return QCoreApplication::translate("kuren", source).toStdString();
    };
    if (text == kUnknownFigure) {
        return QString::fromStdString(translated(kUnknownFigure));
    }
    for (const char* format : kFormats) {
        if (auto arguments = MatchPrintfFormat(format, text)) {
            const std::string untitled = translated(kUntitled);
            for (std::string_view& argument : *arguments) {
                if (argument == kUntitled) {
                    argument = untitled;
                }
            }
            return QString::fromStdString(FillPrintfFormat(translated(format), *arguments));
        }
    }
    return QString::fromStdString(text);
}

}  // namespace

CDownloadPanel::CDownloadPanel(QWidget* parent)
    : QWidget(parent),
      status_(MakeLabel(this)),
      bar_(new QProgressBar(this)),
      percent_(MakeLabel(this)),
      time_(MakeLabel(this, Qt::AlignRight)),
      bytes_(MakeLabel(this)),
      cancel_(new QPushButton(tr("ｷｬﾝｾﾙ"), this)),
      stopAfter_(new QPushButton(tr("予約"), this)) {
    bar_->setRange(0, kBarRange);
    bar_->setTextVisible(false);
    stopAfter_->setCheckable(true);
    cancel_->setAutoDefault(false);
    stopAfter_->setAutoDefault(false);
    // Both end this panel's connection only; the words say so, the buttons alone did not.
    cancel_->setToolTip(tr("この接続を今すぐ止めます（他の接続は続きます）"));
    stopAfter_->setToolTip(tr("この接続を今のURLの後で止めます（他の接続は続きます）"));

    // Positions in dialog units, as the panel was drawn up.
    const CDialogUnits units(*this);
    status_->setGeometry(units.Rect(4, 4, 156, 10));
    bar_->setGeometry(units.Rect(4, 14, 100, 8));
    percent_->setGeometry(units.Rect(108, 14, 20, 9));
    time_->setGeometry(units.Rect(125, 14, 31, 9));
    bytes_->setGeometry(units.Rect(4, 24, 156, 9));
    // The buttons widen when their words need it (English), and the panel with them.
    int buttonWidth = units.X(kButtonWidth);
    for (const QPushButton* button : {cancel_, stopAfter_}) {
        buttonWidth =
            std::max(buttonWidth, button->fontMetrics().horizontalAdvance(button->text()) +
                                      units.X(kButtonTextMargin));
    }
    cancel_->setGeometry(units.X(160), units.Y(4), buttonWidth, units.Y(16));
    stopAfter_->setGeometry(units.X(160), units.Y(21), buttonWidth, units.Y(16));
    setFixedSize(units.X(193) + buttonWidth - units.X(kButtonWidth), units.Y(39));

    connect(cancel_, &QPushButton::clicked, this, [this] {
        hide();
        emit cancelRequested();
    });
    connect(stopAfter_, &QPushButton::toggled, this, &CDownloadPanel::stopAfterCurrentChanged);
    ShowFigures(PanelFigures{});
}

void CDownloadPanel::ShowFigures(const PanelFigures& figures) {
    status_->setText(PanelText(figures.statusLine));
    percent_->setText(PanelText(figures.percentText));
    time_->setText(PanelText(figures.timeText));
    // The line is "received / total"; each side has its own words.
    const std::string separator = " / ";
    bytes_->setText(figures.bytesLine == figures.receivedText + separator + figures.totalText
                        ? PanelText(figures.receivedText) + QString::fromStdString(separator) +
                              PanelText(figures.totalText)
                        : PanelText(figures.bytesLine));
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
