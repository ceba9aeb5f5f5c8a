// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kuren {

// Loads Qt's own translations for `language` (Debian: qt6-translations-l10n) into the
// application; false when they are not installed, and Qt's texts then stay English.
bool InstallQtTranslations(const QString& language);

}  // namespace kuren
