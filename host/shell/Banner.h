#pragma once

#include "Wnd.h"

// The banner strip at the top of some host dialogs: three lines of text (the first is the title) beside an optional
// 48-pixel image. The banner owns the image it is given and frees it when it goes: an icon is a `QIcon` made with
// `new`, a bitmap a `CBitmap` made with `new` (`m_bBitmap` set), drawn with magenta as its transparent colour.
class CBanner : public CWnd
{
public:
    CBanner();
    ~CBanner() override;

    using CWnd::Create;
    // Creates the banner as a child window.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Replaces the three texts and repaints; answers 1.
    BOOL SetTexts(const QString& first, const QString& second, const QString& third);
    QString GetText(int line) const;

    void* m_hImage = nullptr;
    BOOL m_bBitmap = FALSE;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    void DrawImage(CDC& dc, int top);

    QString m_strTexts[3];
};
