#pragma once

#include "UiExport.h"
#include "Wnd.h"

// Static control styles.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;

// A static control over a QLabel: the label shows the window text, aligned by the style and broken into lines, on
// the brush its parent answers to WM_CTLCOLORSTATIC (in the text colour the answer sets). "&" marks a mnemonic,
// which is not shown ("&&" shows one "&"), unless SS_NOPREFIX is set. It erases nothing before painting; its own
// procedure's WM_PAINT (what Default() reaches) fills the brush and lets the label draw the text, so a subclass that
// paints itself draws in place of both. User-interface thread only.
class ZAQUI_EXPORT CStatic : public CWnd
{
public:
    static const QString windowClass;

    CStatic();
    ~CStatic() override;

    BOOL Create(const QString& text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes the label.
    void PreSubclassWindow() override;

private:
    class QLabel* Label() const;
    void ShowText();
    void PaintBackground();
};
