#pragma once

#include "Messages.h"

#include <QEvent>

class QWidget;

// Window messages of Qt's input events.

bool IsMouseMessage(UINT message);
bool IsInputEvent(QEvent::Type type);
// The message of a Qt input event for `target`: mouse points in its client coordinates, wheel points on the
// screen, keys as virtual keys with the repeat count. False for events that have no message.
bool TranslateInput(QWidget* target, QEvent* event, bool doubleClicks, MSG* msg);
// Keeps the screen point of a mouse message for GetMessagePos.
void RememberMessagePoint(const POINT& point);
