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

namespace kuren {

namespace {

constexpr int kMaxDigits = 6;
constexpr int kNumberEditWidth = 72;

}  // namespace

CUrlCreateDialog::CUrlCreateDialog(const UrlGeneratorMemory& remembered,
                                   const std::string& clipboardText, QWidget* parent)
    : QDialog(parent), remembered_(remembered) {
    setWindowTitle(tr("URL作成"));
    prefix_ = new QLineEdit(this);
    prefix_->setMinimumWidth(380);
    auto* range = new QGroupBox(tr("数値の範囲"), this);
    from_ = MakeDigitsEdit(range, kNumberEditWidth);
    to_ = MakeDigitsEdit(range, kNumberEditWidth);
    digits_ = new QComboBox(range);
    for (int n = 1; n <= kMaxDigits; ++n) {
        digits_->addItem(QString::number(n));
    }
    suffix_ = new QLineEdit(this);
    auto* test = new QGroupBox(tr("ﾃｽﾄ"), this);
    test_ = new QListWidget(test);
    test_->setMinimumHeight(120);
    try_ = new QPushButton(tr("試作(&T)"), test);
    try_->setAutoDefault(false);
    ok_ = new QPushButton(tr("作成(&O)"), this);
    cancel_ = new QPushButton(tr("ｷｬﾝｾﾙ(&C)"), this);

    auto* rangeRow = new QHBoxLayout(range);
    rangeRow->addWidget(from_);
    rangeRow->addWidget(MakeBuddyLabel(tr("から"), from_, range));
    rangeRow->addWidget(to_);
    rangeRow->addWidget(MakeBuddyLabel(tr("まで"), to_, range));
    rangeRow->addSpacing(16);
    rangeRow->addWidget(digits_);
    rangeRow->addWidget(MakeBuddyLabel(tr("桁"), digits_, range));
    rangeRow->addStretch();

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

    // Opening: the remembered numbers, then what the clipboard's URL says.
    int from = remembered_.from;
    int to = remembered_.to;
    int digits = remembered_.digits;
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
    digits_->setCurrentIndex(std::clamp(digits, 1, kMaxDigits) - 1);
}

UrlGeneratorValues CUrlCreateDialog::ReadValues() const {
    UrlGeneratorValues values;
    values.prefix = S(prefix_->text());
    values.fromText = S(from_->text());
    values.toText = S(to_->text());
    values.digits = digits_->currentIndex() + 1;
    values.suffix = S(suffix_->text());
    return values;
}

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
    if (!Generate(urls_, range)) {
        return;
    }
    // Remembered as typed, not reordered.
    remembered_.digits = digits_->currentIndex() + 1;
    remembered_.from = range.from;
    remembered_.to = range.to;
    accept();
}

}  // namespace kuren
