#pragma once

#include <QDialog>

class QPushButton;

namespace kuren {

// The about box "ｸﾚﾝ情報": the program's icon, its name and version ("ｸﾚﾝ 1.7"), and "OK".
class CAboutDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDialog(QWidget* parent = nullptr);

    QPushButton* okButton() const { return ok_; }

  private:
    QPushButton* ok_;
};

}  // namespace kuren
