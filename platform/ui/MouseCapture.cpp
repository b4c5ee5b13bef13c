/*
 * Keeps the capture as one process-wide QPointer, which turns null when the window is destroyed.
 * Qt's grab is taken only for a visible window and released only from the window that holds it.
 */
#include "MouseCapture.h"

#include "Wnd.h"

QPointer<CWnd>& CaptureWindow()
{
    static QPointer<CWnd> capture;
    return capture;
}

CWnd* CWnd::SetCapture()
{
    CWnd* previous = CaptureWindow();
    CaptureWindow() = this;
    if (isVisible())
        grabMouse();
    return previous;
}

CWnd* CWnd::GetCapture()
{
    return CaptureWindow();
}

BOOL CWnd::ReleaseCapture()
{
    CWnd* capture = CaptureWindow();
    CaptureWindow() = nullptr;
    if (capture != nullptr && QWidget::mouseGrabber() == capture)
        capture->releaseMouse();
    return TRUE;
}
