#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

// A hand quicker than the program: whenever an event of `key` reaches a widget, before the program sees it, the
// keyboard's live state (QGuiApplication::queryKeyboardModifiers) turns to `live`, as when Ctrl is already up, or
// already down, by the time the key is handled. The offscreen platform answers the live state from the last key event
// the application took in; one on a window of no widget sets it without reaching the program. Going, the object
// leaves no modifier held.
class LiveModifiersOnKey : public QObject
{
public:
    LiveModifiersOnKey(Qt::Key key, Qt::KeyboardModifiers live) : m_key(key), m_live(live)
    {
        // The filter installed last runs first.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~LiveModifiersOnKey() override { Report(Qt::NoModifier); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (keyEvent && object->isWidgetType() && static_cast<QKeyEvent*>(event)->key() == m_key)
            Report(m_live);
        return false;
    }

private:
    void Report(Qt::KeyboardModifiers modifiers)
    {
        QTest::sendKeyEvent(QTest::Release, &m_keyboard, Qt::Key_unknown, QString(), modifiers);
    }

    Qt::Key m_key;
    Qt::KeyboardModifiers m_live;
    QWindow m_keyboard;
};
