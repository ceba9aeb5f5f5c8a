#pragma once

#include <QDialog>

#include <thread>

#include "engine/run/worker_stop_list.h"

namespace kuren {

// The notice "ｷｬﾝｾﾙ処理中…" shown while the workers of a stopped run end. When it is first
// shown it starts a waiting thread that raises every cancel flag of the list and waits until
// every worker thread has ended; the thread then posts a close to the notice, which releases
// the list and closes. The window thread is never blocked. Escape does not close it: the
// workers would still be running.
class CCancellingDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CCancellingDialog(CWorkerStopList workers, QWidget* parent = nullptr);
    // Waits for the waiting thread, which has then ended or is about to.
    ~CCancellingDialog() override;

    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    CWorkerStopList workers_;
    std::thread waiting_;
};

}  // namespace kuren
