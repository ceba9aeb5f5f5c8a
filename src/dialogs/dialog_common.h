#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kuren {

// Shows a message with an OK button. The default is a message box titled "ｸﾚﾝ"; tests record.
using MessageSink = std::function<void(QWidget* parent, const std::string& text)>;
void ShowMessageBox(QWidget* parent, const std::string& text);

// Lets the user choose a folder; nothing when cancelled. The default is the system's picker
// offering folders only.
using FolderPicker = std::function<std::optional<std::string>(
    QWidget* parent, const std::string& title, const std::string& start)>;
std::optional<std::string> PickFolder(QWidget* parent, const std::string& title,
                                      const std::string& start);

// Lets the user choose an existing file; nothing when cancelled. The default is the system's
// picker.
using FilePicker = std::function<std::optional<std::string>(
    QWidget* parent, const std::string& title, const std::string& start)>;
std::optional<std::string> PickFile(QWidget* parent, const std::string& title,
                                    const std::string& start);

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}
// A message in the user's language (see CoreText). The program's texts keep the Windows-era
// CR LF line breaks; Qt's widgets want plain ones.
QString ShownText(const std::string& text);

// An edit that takes decimal digits only, `width` pixels wide.
QLineEdit* MakeDigitsEdit(QWidget* parent, int width);

// A caption whose mnemonic moves the focus to `buddy`; "&&" shows one "&".
QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);

// The OK and cancel buttons along the bottom of a dialog, right-aligned, OK the default.
// Cancel rejects the dialog; OK is connected by the caller.
QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton* ok, QPushButton* cancel);

}  // namespace kuren
