// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui_language.h"

#include <QCoreApplication>
#include <QTranslator>

#include "app/qt_translations.h"

namespace kuren {

namespace {

// Stays Japanese until InstallUiLanguage first runs, and is set before any translation loads, so
// it changes even when loading fails.
UiLanguage installed = UiLanguage::Japanese;

}  // namespace

UiLanguage ChooseUiLanguage(std::optional<UiLanguage> option, const QStringList& uiLanguages) {
    if (option) {
        return *option;
    }
    if (!uiLanguages.isEmpty()) {
        const QString& first = uiLanguages.front();
        // Only the first preferred language counts. "ja", "ja-JP" and "ja_JP" choose Japanese,
        // while {"en-US", "ja"} gives English.
        if (first == QLatin1String("ja") || first.startsWith(QLatin1String("ja-")) ||
            first.startsWith(QLatin1String("ja_"))) {
            return UiLanguage::Japanese;
        }
    }
    // An empty list also gives English.
    return UiLanguage::English;
}

QString LanguageCode(UiLanguage language) {
    return language == UiLanguage::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

bool InstallUiLanguage(UiLanguage language) {
    installed = language;
    if (language == UiLanguage::Japanese) {
        return InstallQtTranslations(LanguageCode(language));
    }
    // Qt's own texts are English already.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QString::fromLatin1(kEnglishTranslation))) {
        // A translator that failed to load is deleted at once rather than left parented to the
        // application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

UiLanguage CurrentUiLanguage() {
    return installed;
}

}  // namespace kuren
