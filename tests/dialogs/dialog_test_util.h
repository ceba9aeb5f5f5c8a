#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "dialogs/dialog_common.h"

namespace kuren::test {

// Records what a dialog would have shown in a message box.
struct MessageRecorder {
    std::vector<std::string> messages;
    MessageSink Sink() {
        return [this](QWidget*, const std::string& text) { messages.push_back(text); };
    }
};

// Types `text` over the whole content of an edit, as a user would.
inline void TypeOver(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Clicks a button; a check box on its box, which is what a click on a stretched one must hit.
inline void Click(QAbstractButton* button) {
    QPoint at = button->rect().center();
    if (auto* check = qobject_cast<QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(check);
        at = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// The widgets the Tab key visits, from the first one on, in order.
inline std::vector<QWidget*> TabOrder(QWidget* window) {
    std::vector<QWidget*> order;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && window->isAncestorOf(w)) {
            order.push_back(w);
        }
    }
    return order;
}

}  // namespace kuren::test
