// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/command_line_info.h"

namespace kuren {

// Where the English texts are compiled in.
inline constexpr const char* kEnglishTranslation = ":/i18n/kuren_en.qm";

// The command line's choice, else Japanese when the first of the user's languages
// (QLocale::uiLanguages: LANGUAGE, LC_ALL, LC_MESSAGES, LANG) is Japanese, else English.
UiLanguage ChooseUiLanguage(std::optional<UiLanguage> option, const QStringList& uiLanguages);

// "ja" or "en".
QString LanguageCode(UiLanguage language);

// Makes the windows speak `language`: English loads kuren's translation (the texts are written
// in Japanese), and Qt's own translations follow the language. False when one is missing.
bool InstallUiLanguage(UiLanguage language);

// The language installed last; Japanese before any.
UiLanguage CurrentUiLanguage();

}  // namespace kuren
