#pragma once

#include "Messages.h"

#include <QEvent>
#include <QObject>

class QInputEvent;
class QWidget;

// Offers input to PreTranslateMessage of the receiving window and its parents before it is delivered, once per
// event (Qt hands an ignored event on to the parents, which must not see it a second time here). Input on a window's
// control is the window's.
class CWndPreTranslator : public QObject
{
public:
    // Installs the one translator on the application.
    static void Install();
    // Offers the message to PreTranslateMessage of `target` and its parent windows up to its top-level window;
    // TRUE when one swallowed it.
    static BOOL Walk(QWidget* target, MSG* msg);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    using QObject::QObject;

    static bool IsWidget(const QObject* object);
    static bool SameMessage(const MSG& a, const MSG& b);
    static bool IsKeyEvent(QEvent::Type type);

    const QInputEvent* m_pLast = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTime = 0;
    // Events made on the stack one after another (a modifier, then its key) may share address, type and time.
    int m_lastKey = 0;
};
