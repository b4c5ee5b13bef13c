/*
 * Keeps the user-interface thread's single object, made on first use, and a pointer to its main
 * window that Qt clears when that window is deleted.
 */
#include "WinThread.h"

#include "Wnd.h"

CWnd* CWinThread::GetMainWnd() const
{
    return m_pMainWnd.data();
}

void CWinThread::SetMainWnd(CWnd* window)
{
    m_pMainWnd = window;
}

CWinThread* AfxGetThread()
{
    static CWinThread userInterfaceThread;
    return &userInterfaceThread;
}
