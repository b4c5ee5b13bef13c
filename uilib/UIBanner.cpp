/*
 * Paints the whole banner from the button base's background hook: picture, title and second line
 * are drawn there, and the border and text hooks draw nothing. The setters only store a value and
 * invalidate, so the next paint shows it. The colours are read from the system once, at
 * construction.
 */
#include "UIBanner.h"

#include "System.h"

namespace {

constexpr int kPictureSize = 32;
constexpr int kPictureLeft = 5;
constexpr int kTextLeftWithPicture = 48;
constexpr int kRightMargin = 2;
constexpr int kFontPoints = 8;

bool CreateBannerFont(CFont& font, CDC* dc, const QString& face)
{
    // A negative height asks for character height; at 96 dpi MulDiv(8, 96, 72) rounds 10.67 to 11
    // pixels.
    return font.CreateFont(-MulDiv(kFontPoints, dc->GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, face) != FALSE;
}

} // namespace

CUIBanner::CUIBanner()
    : m_crBackground(GetSysColor(COLOR_BTNFACE)), m_crText(GetSysColor(COLOR_WINDOWTEXT)),
      m_strSecondLine(QStringLiteral("Biblioteka kontrolek okien programu")), m_strTitle(QStringLiteral("ZAQ"))
{
}

CUIBanner::~CUIBanner() = default;

void CUIBanner::SetIcon(HICON icon)
{
    const CSize size = GetIconSize(icon);
    // The pixmap is taken at the icon's reported size; drawing later scales it to 32 by 32.
    m_image = icon != nullptr ? CxImage(icon->pixmap(QSize(size.cx, size.cy)).toImage()) : CxImage();
    Invalidate();
}

void CUIBanner::SetIcon(HBITMAP bitmap)
{
    m_image = bitmap != nullptr && bitmap->GetSafeHandle() != nullptr ? CxImage(bitmap->Image()) : CxImage();
    Invalidate();
}

void CUIBanner::SetIcon(const CxImage& image)
{
    m_image = image;
    Invalidate();
}

void CUIBanner::DestroyIcon()
{
    m_image.Destroy();
}

BOOL CUIBanner::SetWindowTextW(const QString& title, const QString& secondLine)
{
    m_strTitle = title;
    m_strSecondLine = secondLine;
    Invalidate();
    return TRUE;
}

DWORD CUIBanner::OnDrawBorder(CDC*, CRect*)
{
    return 0;
}

void CUIBanner::DrawTheText(CDC*, const QString&, RECT*, CRect*, BOOL, BOOL) {}

DWORD CUIBanner::OnDrawBackground(CDC* dc, CRect*)
{
    CRect rect;
    GetWindowRect(&rect);
    ScreenToClient(&rect);
    dc->SetTextColor(m_crText);
    dc->FillSolidRect(&rect, m_crBackground);

    // The picture and the text share this top, centred for a 32-pixel picture: a 40-pixel banner
    // gives (40 - 32) / 2 = 4.
    const int top = (rect.Height() - kPictureSize) / 2;
    int textLeft = 0;
    if (m_image.IsValid()) {
        m_image.Draw(dc, kPictureLeft, top, kPictureSize, kPictureSize, nullptr, true);
        // With a picture the text starts at 48, past the picture's 5 + 32 pixels; without one it
        // starts at the left edge.
        textLeft = kTextLeftWithPicture;
    }

    CFont titleFont;
    CFont lineFont;
    CreateBannerFont(titleFont, dc, QStringLiteral("Verdana"));
    CreateBannerFont(lineFont, dc, QStringLiteral("Tahoma"));
    CFont* previous = dc->SelectObject(&titleFont);
    // Both lines stop 2 pixels short of the right edge, and DT_END_ELLIPSIS shortens text that
    // does not fit.
    CRect titleRect(textLeft, top, rect.right - kRightMargin, top + 16);
    dc->DrawText(m_strTitle, &titleRect, DT_SINGLELINE | DT_END_ELLIPSIS);
    dc->SelectObject(&lineFont);
    CRect lineRect(textLeft, top + 17, rect.right - kRightMargin, top + 186);
    dc->DrawText(m_strSecondLine, &lineRect, DT_SINGLELINE | DT_END_ELLIPSIS);
    // The earlier font is selected back before the two fonts are deleted, so neither is still
    // selected when it goes.
    dc->SelectObject(previous);
    titleFont.DeleteObject();
    lineFont.DeleteObject();
    return 0;
}
