#pragma once

#include <QWidget>

class QListWidget;

namespace kuren {

class CKurenApp;

// Stands in for the main window: records its id for later starts, takes hand-over files in when
// it opens and on ID_TAKE_HANDOVER, and lists what was taken in.
class CPlaceholderWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CPlaceholderWindow(CKurenApp& app, QWidget* parent = nullptr);

    // Writes APPLICATION/WND, runs the first intake and shows the window.
    void Open();
    // The lines shown, for a look from tests.
    QStringList ShownLines() const;

  signals:
    void closed();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void RefreshList();

    CKurenApp& app_;
    QListWidget* list_;
};

}  // namespace kuren
