#pragma once

#include "DC.h"
#include "UiExport.h"

class CWnd;

struct PAINTSTRUCT
{
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{0, 0, 0, 0};
};

// The device context of a window's WM_PAINT (BeginPaint to EndPaint): it shares the context the window paints with.
// Made outside WM_PAINT it only measures, since Qt paints a window only while it handles its paint.
class ZAQUI_EXPORT CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps;
};

// A context for measuring text in a window outside its paint (GetDC and ReleaseDC).
class ZAQUI_EXPORT CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* window);
};
