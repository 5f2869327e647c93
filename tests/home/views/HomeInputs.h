#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

// The three ways every control is used: the pointer, the keyboard and an assistive tool.
enum class Input { click, keyboard, accessibility };
Q_DECLARE_METATYPE(Input)

inline void addInputRows()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("click") << Input::click;
    QTest::newRow("keyboard") << Input::keyboard;
    QTest::newRow("accessibility") << Input::accessibility;
}

// Presses a button, or flips a check box, the way `input` says.
inline void use(QAbstractButton *button, Input input)
{
    switch (input) {
    case Input::click:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Input::keyboard:
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Input::accessibility: {
        // A push button's Press runs an animated click, which lands a moment later.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(button)->actionInterface();
        actions->doAction(button->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                : QAccessibleActionInterface::pressAction());
        if (!button->isCheckable() && clicked.isEmpty() && button->isEnabled())
            QVERIFY(clicked.wait(2000));
        break;
    }
    }
}
