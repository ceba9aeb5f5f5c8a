/*
 * Builds the URL creation dialog, which makes numbered URLs from a prefix, a number range with a
 * fixed digit count and a suffix. Try and Create both go through Generate, which validates the
 * typed values and calls GenerateUrls; Try lists the result, while Create keeps it in urls_,
 * remembers the range and accepts. Probe hands the pattern to the injected prober, locks the
 * pattern controls while it runs and turns its own button into a stop button. ProbeFinished fills
 * in a found range and runs Try, and reject and the destructor cancel a running probe.
 */
#include "dialogs/url_create_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/range_prober.h"
#include "dialogs/status_words.h"

namespace kuren {

namespace {

constexpr int kMaxDigits = 6;
constexpr int kNumberEditWidth = 72;

}  // namespace

CUrlCreateDialog::CUrlCreateDialog(const UrlGeneratorMemory& remembered,
                                   const std::string& clipboardText, IRangeProber* prober,
                                   QWidget* parent)
    : QDialog(parent), remembered_(remembered), prober_(prober) {
    setWindowTitle(tr("URL作成"));
    prefix_ = new QLineEdit(this);
    prefix_->setMinimumWidth(380);
    auto* range = new QGroupBox(tr("数値の範囲"), this);
    from_ = MakeDigitsEdit(range, kNumberEditWidth);
    to_ = MakeDigitsEdit(range, kNumberEditWidth);
    digits_ = new QComboBox(range);
    // The combo box holds the digit counts 1 to kMaxDigits, so its index is always the digit count
    // minus one.
    for (int n = 1; n <= kMaxDigits; ++n) {
        digits_->addItem(QString::number(n));
    }
    probe_ = new QPushButton(tr("範囲を調べる"), range);
    // Not auto-default, so that focusing it never makes it the button Enter presses; the same
    // applies to the try button.
    probe_->setAutoDefault(false);
    // Without a prober the button stays disabled, and Probe also returns early on a null prober.
    probe_->setEnabled(prober_ != nullptr);
    const QString probeHelp =
        tr("開始番号（「から」）のURLからサーバーに問い合わせて、番号が続いている範囲を"
           "「から」「まで」に入れます。途中の欠番には気付きません。");
    probe_->setToolTip(probeHelp);
    probe_->setWhatsThis(probeHelp);
    probeStatus_ = new QLabel(range);
    suffix_ = new QLineEdit(this);
    auto* test = new QGroupBox(tr("ﾃｽﾄ"), this);
    test_ = new QListWidget(test);
    test_->setMinimumHeight(120);
    try_ = new QPushButton(tr("試作(&T)"), test);
    try_->setAutoDefault(false);
    ok_ = new QPushButton(tr("作成(&O)"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this);

    auto* rangeColumn = new QVBoxLayout(range);
    auto* rangeRow = new QHBoxLayout;
    rangeColumn->addLayout(rangeRow);
    rangeColumn->addWidget(probeStatus_);
    rangeRow->addWidget(from_);
    rangeRow->addWidget(MakeBuddyLabel(tr("から"), from_, range));
    rangeRow->addWidget(to_);
    rangeRow->addWidget(MakeBuddyLabel(tr("まで"), to_, range));
    rangeRow->addSpacing(16);
    rangeRow->addWidget(digits_);
    rangeRow->addWidget(MakeBuddyLabel(tr("桁"), digits_, range));
    rangeRow->addStretch();
    rangeRow->addWidget(probe_);

    auto* testColumn = new QVBoxLayout(test);
    testColumn->addWidget(test_);
    auto* tryRow = new QHBoxLayout;
    tryRow->addStretch();
    tryRow->addWidget(try_);
    testColumn->addLayout(tryRow);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeBuddyLabel(tr("URL前半:"), prefix_, this), 0, 0);
    grid->addWidget(prefix_, 0, 1);
    grid->addWidget(range, 1, 0, 1, 2);
    grid->addWidget(MakeBuddyLabel(tr("URL後半:"), suffix_, this), 2, 0);
    grid->addWidget(suffix_, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(test, 1);
    layout->addLayout(MakeButtonRow(this, ok_, cancel_));

    connect(try_, &QPushButton::clicked, this, &CUrlCreateDialog::Try);
    connect(ok_, &QPushButton::clicked, this, &CUrlCreateDialog::Create);
    connect(probe_, &QPushButton::clicked, this, &CUrlCreateDialog::Probe);

    // Opening: the remembered numbers, then what the clipboard's URL says.
    int from = remembered_.from;
    int to = remembered_.to;
    int digits = remembered_.digits;
    // A range found in the clipboard URL replaces all three remembered numbers, while the prefix
    // and suffix always come from the prefill.
    UrlGeneratorPrefill prefill = PrefillFromClipboard(clipboardText);
    if (prefill.rangeFound) {
        from = prefill.from;
        to = prefill.to;
        digits = prefill.digits;
    }
    prefix_->setText(Q(prefill.prefix));
    suffix_->setText(Q(prefill.suffix));
    from_->setText(QString::number(from));
    to_->setText(QString::number(to));
    // A remembered digit count outside 1..kMaxDigits is clamped: 0 selects one digit and 9 selects
    // six.
    digits_->setCurrentIndex(std::clamp(digits, 1, kMaxDigits) - 1);
}

CUrlCreateDialog::~CUrlCreateDialog() {
    CancelProbe();
}

// Cancel, Escape and closing the window all end here, so a running probe is stopped before the
// dialog closes.
void CUrlCreateDialog::reject() {
    CancelProbe();
    QDialog::reject();
}

UrlGeneratorValues CUrlCreateDialog::ReadValues() const {
    UrlGeneratorValues values;
    values.prefix = S(prefix_->text());
    values.fromText = S(from_->text());
    values.toText = S(to_->text());
    // The index is zero-based: index 2 means three digits.
    values.digits = digits_->currentIndex() + 1;
    values.suffix = S(suffix_->text());
    return values;
}

// urls is written only when validation passes; on a message the sink shows it and false is
// returned.
bool CUrlCreateDialog::Generate(std::vector<std::string>& urls, UrlGeneratorRange& range) {
    UrlGeneratorValues values = ReadValues();
    std::string message = ValidateGenerator(values, range);
    if (!message.empty()) {
        sink_(this, message);
        return false;
    }
    urls = GenerateUrls(values.prefix, range.from, range.to, values.digits, values.suffix);
    return true;
}

void CUrlCreateDialog::Try() {
    // Cleared first, so a refused entry leaves the list empty rather than showing an older test.
    test_->clear();
    std::vector<std::string> urls;
    UrlGeneratorRange range;
    if (!Generate(urls, range)) {
        return;
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(urls.size()));
    for (const std::string& url : urls) {
        items.append(Q(url));
    }
    test_->addItems(items);
}

void CUrlCreateDialog::Create() {
    UrlGeneratorRange range;
    // urls_ is filled directly, so after the dialog is accepted it holds the created URLs.
    if (!Generate(urls_, range)) {
        return;
    }
    // Remembered as typed, not reordered.
    remembered_.digits = digits_->currentIndex() + 1;
    remembered_.from = range.from;
    remembered_.to = range.to;
    accept();
}

void CUrlCreateDialog::Probe() {
    // A press while probing acts as the stop button and clears the status.
    if (probing_) {
        CancelProbe();
        probeStatus_->clear();
        return;
    }
    if (prober_ == nullptr) {
        return;
    }
    const UrlGeneratorValues values = ReadValues();
    UrlGeneratorRange range;
    const std::string message = ValidateGenerator(values, range);
    if (!message.empty()) {
        sink_(this, message);
        return;
    }
    // The pattern controls are locked before Start, so the values read above stay the ones the
    // result belongs to.
    SetProbing(true);
    probeStatus_->setText(tr("調べています..."));
    // Reversed numbers are a range all the same: the search starts from the lower one.
    probed_ = RangeProbePattern{values.prefix, values.digits, values.suffix,
                                std::min(range.from, range.to)};
    // The callbacks capture this; ProbeFinished uses probed_ to name the URLs in its messages.
    prober_->Start(
        probed_,
        [this](int requests) {
            probeStatus_->setText(tr("調べています... %1 回目").arg(requests));
        },
        [this](const RangeProbeResult& result) { ProbeFinished(result); });
}

void CUrlCreateDialog::ProbeFinished(const RangeProbeResult& result) {
    SetProbing(false);
    // Every ending first unlocks the controls, and only Found changes the numbers.
    switch (result.end) {
        case RangeProbeEnd::Found:
            from_->setText(QString::number(result.first));
            to_->setText(QString::number(result.last));
            probeStatus_->setText(tr("%1 から %2 まで見つかりました（%3 回問い合わせ）")
                                      .arg(result.first)
                                      .arg(result.last)
                                      .arg(result.requests));
            // Refreshes the test list with the found range, as pressing 試作 would.
            Try();
            break;
        case RangeProbeEnd::StartMissing:
            probeStatus_->setText(tr("範囲が見つかりません: 開始番号のURLがありません（%1）")
                                      .arg(Q(probed_.UrlOf(probed_.start))));
            break;
        case RangeProbeEnd::AllAlike:
            probeStatus_->setText(
                tr("範囲が見つかりません: サーバーはない番号にも同じ答えを返します"));
            break;
        // The stop reason goes through StatusText and ShownStatusText, so it reads like a row's
        // status in the user's language.
        case RangeProbeEnd::Stopped:
            probeStatus_->setText(tr("範囲が見つかりません: %1（%2）")
                                      .arg(ShownStatusText(StatusText(result.stop)),
                                           Q(probed_.UrlOf(result.stoppedAt))));
            break;
        case RangeProbeEnd::Cancelled:
            probeStatus_->clear();
            break;
    }
}

void CUrlCreateDialog::CancelProbe() {
    if (!probing_) {
        return;
    }
    // Guarded by probing_, which becomes true only after Probe has checked the prober, so prober_
    // is never called while null.
    prober_->Cancel();
    SetProbing(false);
}

void CUrlCreateDialog::SetProbing(bool probing) {
    probing_ = probing;
    probe_->setText(probing ? tr("中止") : tr("範囲を調べる"));
    // The numbers the probe fills in belong to the pattern it was started with.
    for (QWidget* control :
         {static_cast<QWidget*>(prefix_), static_cast<QWidget*>(from_), static_cast<QWidget*>(to_),
          static_cast<QWidget*>(digits_), static_cast<QWidget*>(suffix_),
          static_cast<QWidget*>(try_), static_cast<QWidget*>(ok_)}) {
        // The probe button stays enabled so it can stop the probe, and cancel stays enabled as
        // well.
        control->setEnabled(!probing);
    }
}

}  // namespace kuren
