#include "KeyState.h"

#include <QGuiApplication>

bool lutIsCtrlPressed()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool lutIsShiftPressed()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
