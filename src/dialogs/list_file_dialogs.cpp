/*
 * Builds the Qt name filter for the URL list files from a translated "description|pattern|..."
 * text and uses it in the open and save dialogs. QtFileFilter turns pairs of fields into Qt's
 * "description (patterns);;..." form. The save dialog follows the filter the user picks, so a name
 * typed without an extension gets the suffix that SuffixForListFilter chooses for that filter.
 */
#include "dialogs/list_file_dialogs.h"

#include <QFileDialog>

#include "dialogs/core_texts.h"
#include "urllist/list_files.h"

namespace kuren {

QString QtFileFilter(std::string_view filter) {
    QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                            .split(QLatin1Char('|'));
    QStringList filters;
    // Fields are read in pairs, and the loop stops at the first empty description or pattern, so
    // the trailing "||" ends the list and an odd last field is dropped; for example
    // "Text|*.txt;*.log||" gives "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty() && !parts[i + 1].isEmpty();
         i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString& description = parts[i];
        // The check uses the pattern as given, semicolons included, so "Text(*.txt)" is kept
        // unchanged.
        filters.append(description.endsWith(QLatin1Char('(') + parts[i + 1] + QLatin1Char(')'))
                           ? description
                           : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString ListFileDialogFilter() {
    return QtFileFilter(TrUtf8(kListFileFilter));
}

QString SuffixForListFilter(const QString& selectedFilter) {
    // Any filter whose text holds "*.txt" gives the text suffix; every other filter gives the list
    // file extension.
    return selectedFilter.contains(QStringLiteral("*.txt"))
               ? QStringLiteral("txt")
               : QString::fromUtf8(kListFileDefaultExtension);
}

QStringList ChooseListFilesToOpen(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, QString(), QString(), ListFileDialogFilter());
}

QString ChooseListFileToSave(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ListFileDialogFilter());
    dialog.setDefaultSuffix(QString::fromUtf8(kListFileDefaultExtension));
    dialog.selectFile(QString::fromUtf8(kListFileDefaultName));
    // A name typed without extension is saved in the format of the filter shown.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixForListFilter(filter)); });
    // Cancelling, or accepting with no file, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace kuren
