#pragma once

#include "UiExport.h"
#include "Wnd.h"

// Static control styles.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;

// A static control: it shows its window text on the brush its parent answers to WM_CTLCOLORSTATIC, aligned by its
// style, with "&" marking the next letter unless SS_NOPREFIX is set. It erases nothing before painting. Its own
// procedure (what Default() reaches) paints it. User-interface thread only.
class ZAQUI_EXPORT CStatic : public CWnd
{
public:
    static const QString windowClass;

    CStatic();

    BOOL Create(const QString& text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
};
