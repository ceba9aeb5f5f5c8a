// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/core_texts.h"

#include <QCoreApplication>
#include <QStringList>

#include "engine/files/storage_path.h"
#include "engine/http/cookie_jar.h"
#include "engine/run/html_fetch_context.h"
#include "engine/run/pass_driver.h"
#include "engine/run/run_state.h"
#include "platform/printf_format.h"

namespace kuren {

namespace {

// The core's texts that carry figures or names.
constexpr const char* kCoreFormats[] = {kStatusBarFormat,
                                        kRunTitleFormat,
                                        kHtmlFetchErrorFormat,
                                        kStorageFolderChosenFormat,
                                        kCookieFileUnreadableFormat,
                                        kCookieLinesSkippedMoreFormat,
                                        kCookieLinesSkippedFormat};
// A cookies file's notice follows the status bar's text (and goes before the journal's note).
constexpr std::string_view kCookieNoteStart = " - ｸｯｷｰﾌｧｲﾙ「";

}  // namespace

// Looked up in the kCoreTextContext context; a text with no translation comes back unchanged.
std::string TrUtf8(const char* text) {
    return QCoreApplication::translate(kCoreTextContext, text).toStdString();
}

std::string TrArgs(const char* text, std::initializer_list<std::string_view> args) {
    const QString format = QCoreApplication::translate(kCoreTextContext, text);
    QStringList values;
    for (std::string_view arg : args) {
        values.push_back(QString::fromUtf8(arg.data(), static_cast<qsizetype>(arg.size())));
    }
    QString filled;
    // QString::arg with several strings fills "%1", "%2"... in one pass, so a value that contains
    // "%2" is not filled again. No values, or more than three, leave the format as it is.
    switch (values.size()) {
        case 1:
            filled = format.arg(values[0]);
            break;
        case 2:
            filled = format.arg(values[0], values[1]);
            break;
        case 3:
            filled = format.arg(values[0], values[1], values[2]);
            break;
        default:
            filled = format;
            break;
    }
    return filled.toStdString();
}

QString CoreText(const std::string& text) {
    // The checks run in order: the journal note at the end, then the cookie notice, then a plain
    // lookup, then the printf formats. Each part that is split off is translated by a call to this
    // same function.
    const std::string_view note = kJournalFailedNote;
    // Strictly longer, so a text that is only the note goes on to the plain lookup.
    if (text.size() > note.size() &&
        text.compare(text.size() - note.size(), note.size(), note) == 0) {
        return CoreText(text.substr(0, text.size() - note.size())) +
               QCoreApplication::translate(kCoreTextContext, kJournalFailedNote);
    }
    if (const size_t at = text.find(kCookieNoteStart); at != std::string::npos && at > 0) {
        // at + 3 skips the 3-byte ASCII " - ", so the right part starts at the cookie notice. The
        // check at > 0 leaves a text that begins with the notice to the lookups below.
        return CoreText(text.substr(0, at)) + QStringLiteral(" - ") + CoreText(text.substr(at + 3));
    }
    const QString plain = QCoreApplication::translate(kCoreTextContext, text.c_str());
    // A result that differs from the input means the text was a marked one.
    if (plain != QString::fromStdString(text)) {
        return plain;
    }
    for (const char* format : kCoreFormats) {
        // Formats are tried in kCoreFormats order, and the first one that can remake the text with
        // its translated format wins.
        if (std::optional<std::string> remade = RemakeInFormat(format, text, TrUtf8(format))) {
            return QString::fromStdString(*remade);
        }
    }
    return plain;
}

}  // namespace kuren
