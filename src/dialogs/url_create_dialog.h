#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "dialogs/dialog_common.h"
#include "engine/run/range_probe.h"
#include "harvest/url_generator.h"
#include "settings/session_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kuren {

class IRangeProber;

// The numbered URL generator "URL作成". It opens with the remembered numbers and a pre-fill
// from the clipboard text the caller gives. exec() returns QDialog::Accepted after "作成(&O)";
// Urls() then holds the URLs to append, ascending, and Remembered() the digit count and range
// to open with next time, which the caller keeps for the session. "範囲を調べる" asks `prober`
// (none: the button is disabled) for the range that exists from the start number and fills the
// numbers with it; nothing reaches the list before "作成(&O)".
class CUrlCreateDialog final : public QDialog {
    Q_OBJECT

  public:
    CUrlCreateDialog(const UrlGeneratorMemory& remembered, const std::string& clipboardText,
                     IRangeProber* prober = nullptr, QWidget* parent = nullptr);
    ~CUrlCreateDialog() override;

    void reject() override;

    const UrlGeneratorMemory& Remembered() const { return remembered_; }
    const std::vector<std::string>& Urls() const { return urls_; }

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }

    // Controls, for tests.
    QLineEdit* prefixEdit() const { return prefix_; }
    QLineEdit* fromEdit() const { return from_; }
    QLineEdit* toEdit() const { return to_; }
    QComboBox* digitsList() const { return digits_; }
    QLineEdit* suffixEdit() const { return suffix_; }
    QListWidget* testList() const { return test_; }
    QPushButton* tryButton() const { return try_; }
    QPushButton* probeButton() const { return probe_; }
    QLabel* probeStatus() const { return probeStatus_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    UrlGeneratorValues ReadValues() const;
    // The URLs of the values, or nothing after showing why they are refused.
    bool Generate(std::vector<std::string>& urls, UrlGeneratorRange& range);
    void Try();
    void Create();
    // "範囲を調べる", or the end of a running probe when it is pressed again.
    void Probe();
    void ProbeFinished(const RangeProbeResult& result);
    void CancelProbe();
    void SetProbing(bool probing);

    UrlGeneratorMemory remembered_;
    std::vector<std::string> urls_;
    MessageSink sink_ = ShowMessageBox;
    IRangeProber* prober_;
    bool probing_ = false;
    RangeProbePattern probed_;  // what the probe running or ended last was asked

    QLineEdit* prefix_;
    QLineEdit* from_;
    QLineEdit* to_;
    QComboBox* digits_;
    QLineEdit* suffix_;
    QListWidget* test_;
    QPushButton* try_;
    QPushButton* probe_;
    QLabel* probeStatus_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kuren
