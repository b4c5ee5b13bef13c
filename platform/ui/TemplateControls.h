#pragma once

#include "WinDef.h"

#include <QString>

class QWidget;

// The Qt controls that dialog templates place: their control ids, the window styles and texts they stand for, and
// the kind of colour request they make.

// The window style a Qt control stands for.
DWORD ControlStyle(const QWidget* control);
QString ControlText(const QWidget* control);
// Whether the control takes its colours from its parent's WM_CTLCOLOR answer; tool bars and owner-drawn buttons
// paint their own.
bool AsksForColors(const QWidget* control);
// CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN or CTLCOLOR_STATIC.
UINT CtlColorKind(const QWidget* control);
