// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kuren {
namespace {

// Qt's own buttons speak the windows' language once its translations are in.
TEST(QtTranslationsTest, QtButtonsFollowTheWindowsLanguage) {
    ASSERT_TRUE(InstallQtTranslations(QStringLiteral("ja"))) << "qt6-translations-l10n is missing";
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("いいえ(&N)"));
    EXPECT_FALSE(InstallQtTranslations(QStringLiteral("xx")));
}

}  // namespace
}  // namespace kuren
