#pragma once

#include "UiExport.h"

#include <QPointer>

class CWnd;

// The user-interface thread's object. Its main window receives the commands that have no window of their own; it
// is forgotten when its window object goes.
class ZAQUI_EXPORT CWinThread
{
public:
    CWnd* GetMainWnd() const;
    void SetMainWnd(CWnd* window);

private:
    QPointer<CWnd> m_pMainWnd;
};

// The object of the user-interface thread, the only thread with windows.
ZAQUI_EXPORT CWinThread* AfxGetThread();
