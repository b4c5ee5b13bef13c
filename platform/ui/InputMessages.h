#pragma once

#include "Messages.h"

#include <QEvent>

class QInputEvent;
class QWidget;

// Window messages of Qt's input events.

bool IsMouseMessage(UINT message);
bool IsInputEvent(QEvent::Type type);
// The message for `window` of a Qt input event that `receiver` (the window or a widget inside it) received: mouse
// points in the window's client coordinates, wheel points on the screen, keys as virtual keys with the repeat count.
// False for events that have no message.
bool TranslateInput(QWidget* window, QWidget* receiver, QEvent* event, bool doubleClicks, MSG* msg);
// Keeps the screen point of a mouse message for GetMessagePos.
void RememberMessagePoint(const POINT& point);
// Keeps the modifiers an input event carried as the key state of its message and of what follows it.
void RememberMessageModifiers(const QInputEvent& event);
// The modifiers as of the last input message: held when its event happened, however the keyboard has changed since.
Qt::KeyboardModifiers MessageModifiers();
