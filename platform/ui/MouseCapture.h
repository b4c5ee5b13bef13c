#pragma once

#include <QPointer>

class CWnd;

// The window that holds the mouse capture, or null.
QPointer<CWnd>& CaptureWindow();
