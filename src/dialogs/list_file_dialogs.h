#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

class QWidget;

namespace kuren {

// The file dialogs of the list commands. The core writes and reads the chosen files and returns
// the message to show (kListSaveFailed, kListLoadFailed); the window shows it with
// ShowMessageBox.

// A filter of the form "description|pattern|...||" as the file dialogs of Qt take it:
// "description (pattern);;...". A description that already ends in "(pattern)" stays as it is.
QString QtFileFilter(std::string_view filter);

// The list files' filter: "URLﾘｽﾄﾌｧｲﾙ(*.dlu)" and "ﾃｷｽﾄﾌｧｲﾙ(*.txt)".
QString ListFileDialogFilter();

// The extension a name without one gets when it is saved under the chosen filter: "dlu" for
// the list files, "txt" for text.
QString SuffixForListFilter(const QString& selectedFilter);

// The open dialog: several files may be chosen; empty when cancelled.
QStringList ChooseListFilesToOpen(QWidget* parent);

// The save dialog: default name "URL01" and extension ".dlu", asks before overwriting; empty
// when cancelled.
QString ChooseListFileToSave(QWidget* parent);

}  // namespace kuren
