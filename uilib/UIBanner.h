#pragma once

#include "PanelryExport.h"
#include "UIButtonBase.h"

#include "XImage.h"

// A strip that shows a title, a second line and a 32-pixel picture on a plain background; all of it is painted as
// the button's background.
class PANELRY_EXPORT CUIBanner : public CUIButtonBase
{
public:
    CUIBanner();
    ~CUIBanner() override;

    // The picture is a copy made from the icon, the bitmap or the image; the banner repaints.
    void SetIcon(HICON icon);
    void SetIcon(HBITMAP bitmap);
    void SetIcon(const CxImage& image);
    // Empties the picture without repainting.
    void DestroyIcon();
    // Sets the title and the second line (the window's own text stays) and repaints; answers 1.
    BOOL SetWindowTextW(const QString& title, const QString& secondLine);

    DWORD OnDrawBackground(CDC* dc, CRect* rect) override;
    DWORD OnDrawBorder(CDC* dc, CRect* rect) override;
    void DrawTheText(CDC* dc, const QString& text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override;

private:
    CxImage m_image;
    COLORREF m_crBackground;
    COLORREF m_crText;
    QString m_strSecondLine;
    QString m_strTitle;
};
