// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/status_words.h"

#include <QCoreApplication>
#include <string>

#include "engine/transfer_outcome.h"
#include "platform/printf_format.h"
#include "urllist/status_text_reader.h"

namespace kuren {

namespace {

constexpr const char* kContext = "StatusWords";

std::string Translated(const char* text) {
    return QCoreApplication::translate(kContext, text).toStdString();
}

// The notes with their leading words translated; what follows a note's words is a server's or a
// file's name and stays.
std::string ShownNotes(std::string_view notes) {
    std::string shown(notes);
    // For each note format, only the text before its "%s" is replaced, taking both the stored and
    // the translated form up to that point; a format whose source or translation lacks "%s" is
    // skipped.
    for (const char* format : {kNoteLocationFormat, kNoteFileNameFormat}) {
        const std::string_view source = format;
        const std::string translated = Translated(format);
        const size_t sourceEnd = source.find("%s");
        const size_t translatedEnd = translated.find("%s");
        if (sourceEnd == std::string_view::npos || translatedEnd == std::string::npos) {
            continue;
        }
        const std::string_view from = source.substr(0, sourceEnd);
        const std::string_view to = std::string_view(translated).substr(0, translatedEnd);
        // The search resumes after the inserted text, so a translation that contains the source
        // words is not replaced again.
        for (size_t at = shown.find(from); at != std::string::npos;
             at = shown.find(from, at + to.size())) {
            shown.replace(at, from.size(), to);
        }
    }
    return shown;
}

}  // namespace

QString ShownStatusText(std::string_view stored) {
    // The running mark is matched as a whole text before the status is read.
    if (stored == kRowRunning) {
        return QCoreApplication::translate(kContext, kRowRunning);
    }
    const std::optional<StatusReading> reading = ReadStatusText(stored);
    // Text that ReadStatusText cannot read is shown unchanged.
    if (!reading) {
        return QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    }
    // The outcome's format is translated first and the stored detail then fills its placeholder,
    // so the detail itself stays untranslated.
    const std::string words =
        FillPrintfFormat(Translated(StatusFormat(reading->outcome)), {reading->detail});
    return QString::fromStdString(words + ShownNotes(reading->notes));
}

}  // namespace kuren
