// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>

#include <map>
#include <string>

namespace kuren::test {

// Within one menu (the bar's titles included) no two entries underline the same letter, and a
// letter shown in brackets is marked, so that Alt reaches it.
inline void CheckMnemonics(const QList<QAction*>& actions, const std::string& where) {
    std::map<int, std::string> taken;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            continue;
        }
        const QString text = action->text();
        const std::string caption = text.toStdString();
        for (qsizetype at = 0; at + 2 < text.size(); ++at) {
            if (text[at] == u'(' && text[at + 1].isLetterOrNumber() && text[at + 2] == u')') {
                ADD_FAILURE() << where << ": " << caption << " shows a letter without '&'";
            }
        }
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) {
            auto [first, fresh] = taken.emplace(key[0].toCombined(), caption);
            EXPECT_TRUE(fresh) << where << ": " << caption << " and " << first->second;
        }
        if (action->menu()) {
            CheckMnemonics(action->menu()->actions(), where + " > " + caption);
        }
    }
}

}  // namespace kuren::test
