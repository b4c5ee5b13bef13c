/*
 * Paints a static control as an etched line, vertical through its middle when taller than wide,
 * else horizontal with the caption drawn over it.
 */
#include "UISeparator.h"

#include "PaintDC.h"
#include "System.h"

namespace {

constexpr int kLineWidth = 2;
const QString kBlanks = QStringLiteral("  ");

} // namespace

CUISeparator::CUISeparator() = default;

CUISeparator::~CUISeparator() = default;

void CUISeparator::OnPaint()
{
    CPaintDC dc(this);
    CRect window;
    GetWindowRect(&window);
    const int width = window.Width();
    const int height = window.Height();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (height > width) {
        // Vertical separators draw no caption.
        dc.Draw3dRect(width / 2, 0, kLineWidth, height, shadow, highlight);
        return;
    }
    dc.Draw3dRect(0, height / 2, width, kLineWidth, shadow, highlight);

    const DWORD style = GetStyle();
    QString caption = GetWindowText();
    UINT format = DT_TOP;
    if (style & SS_CENTER) {
        // The blanks pad the side or sides facing the line, so the opaque text background leaves a
        // gap between caption and line.
        caption = kBlanks + caption + kBlanks;
        format |= DT_CENTER;
    } else if (style & SS_RIGHT) {
        caption = kBlanks + caption;
        format |= DT_RIGHT;
    } else {
        caption += kBlanks;
        format |= DT_LEFT;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;

    CFont font;
    CFont* previous = nullptr;
    // The control's own font is copied with the default character set and selected only for this
    // paint; without a font the device context's current one is used.
    if (auto* own = reinterpret_cast<CFont*>(SendMessage(WM_GETFONT))) {
        LOGFONT logFont;
        own->GetLogFont(&logFont);
        logFont.lfCharSet = DEFAULT_CHARSET;
        font.CreateFontIndirect(&logFont);
        previous = dc.SelectObject(&font);
    }
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    CRect client;
    GetClientRect(&client);
    dc.DrawText(caption, &client, format);
    if (previous != nullptr)
        dc.SelectObject(previous);
    font.DeleteObject();
}
