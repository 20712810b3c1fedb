#pragma once

// Clicks as a user makes them: through the window, whose hit test decides
// which widget gets the press. QAbstractButton::click() and a mouse event
// sent straight to a button skip that test, so they pass even when a
// background or overlay swallows every click meant for the button.

#include <QAbstractButton>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace nemora::testing {

// "ClassName 'objectName' (text)", for failure messages.
inline QString describeWidget(const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += QStringLiteral(" '") + widget->objectName() + QStringLiteral("'");
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
        text += QStringLiteral(" (") + button->text() + QStringLiteral(")");
    }
    return text;
}

// The widget the window's hit test finds at `position` of `target` (its
// centre when null).
inline QWidget* hitTestTarget(const QWidget* target, QPoint position = {}) {
    if (position.isNull()) position = target->rect().center();
    QWidget* window = target->window();
    return window->childAt(target->mapTo(window, position));
}

// Whether a click at `position` of `target` reaches it (or a child of it).
inline ::testing::AssertionResult reachesThroughWindow(const QWidget* target, QPoint position = {}) {
    if (!target) return ::testing::AssertionFailure() << "no widget to click";
    if (!target->isVisible()) {
        return ::testing::AssertionFailure() << describeWidget(target).toStdString() << " is not on screen";
    }
    QWidget* hit = hitTestTarget(target, position);
    if (hit != target && !target->isAncestorOf(hit)) {
        return ::testing::AssertionFailure() << "a click on " << describeWidget(target).toStdString() << " lands on "
                                             << describeWidget(hit).toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Asserts that the hit test lands on `target` at `position` (its centre when
// null), then presses and releases there through the window.
inline ::testing::AssertionResult clickThroughWindow(QWidget* target, QPoint position = {},
                                                     Qt::MouseButton button = Qt::LeftButton,
                                                     Qt::KeyboardModifiers modifiers = {}) {
    auto reached = reachesThroughWindow(target, position);
    if (!reached) return reached;
    if (position.isNull()) position = target->rect().center();
    QWidget* window = target->window();
    const QPoint inWindow = target->mapTo(window, position);
    if (QWindow* handle = window->windowHandle()) {
        QTest::mouseClick(handle, button, modifiers, inWindow);
    } else {
        QWidget* hit = window->childAt(inWindow);
        QTest::mouseClick(hit, button, modifiers, hit->mapFrom(window, inWindow));
    }
    return ::testing::AssertionSuccess();
}

// Every button on screen inside `root` (itself included) whose centre is in
// view but that a click there does not reach: what swallows it, per button.
inline QStringList unreachableButtons(QWidget* root) {
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* self = qobject_cast<QAbstractButton*>(root)) buttons.prepend(self);
    QStringList missed;
    for (QAbstractButton* button : buttons) {
        if (!button->isVisible()) continue;
        const QPoint centre = button->rect().center();
        // Scrolled or clipped out of view: no click is meant for it.
        if (!button->visibleRegion().contains(centre)) continue;
        if (!reachesThroughWindow(button)) {
            missed << describeWidget(button) + QStringLiteral(" -> ") + describeWidget(hitTestTarget(button));
        }
    }
    return missed;
}

}  // namespace nemora::testing
