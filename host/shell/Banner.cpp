/*
 * Paints the banner strip through a memory DC made over the paint DC. It draws a vertical
 * grey-to-white fade, the optional image centred vertically at the left, three single-line texts
 * each with a grey shadow one pixel down and right, and a line along the bottom. SetTexts replaces
 * the texts and invalidates, and the destructor frees m_hImage as the type m_bBitmap names.
 */
#include "Banner.h"

#include "Color.h"
#include "MemDC.h"
#include "PaintDC.h"

#include <QIcon>
#include <QPainter>

namespace {

constexpr int kImageSize = 48;
constexpr int kImageLeft = 24;
constexpr int kTextLeft = 84;
constexpr COLORREF kGradientTop = RGB(0xEE, 0xEE, 0xEE);
constexpr COLORREF kGradientBottom = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kTextShadow = RGB(0xCE, 0xCE, 0xCE);
constexpr COLORREF kTransparentKey = RGB(0xFF, 0x00, 0xFF);
constexpr int kFontPointTenths = 90;

// The text bands, relative to the image's top.
constexpr int kBandTop[3] = {-3, 17, 37};
// Each band is 20 pixels high; with the image's top at 6 (a 60-pixel client) they span 3–22, 23–42
// and 43–62.
constexpr int kBandBottom[3] = {16, 36, 56};

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    // TRIVERTEX takes 16-bit channels, so each 8-bit value moves into the high byte: 0xEE becomes
    // 0xEE00.
    return TRIVERTEX{x,
                     y,
                     static_cast<uint16_t>(GetRValue(colour) << 8),
                     static_cast<uint16_t>(GetGValue(colour) << 8),
                     static_cast<uint16_t>(GetBValue(colour) << 8),
                     0};
}

} // namespace

CBanner::CBanner()
{
    m_strTexts[0] = QStringLiteral("k.zaq");
    m_strTexts[1] = QStringLiteral("Zespół zaq");
    m_strTexts[2] = QStringLiteral("#");
}

CBanner::~CBanner()
{
    // m_bBitmap must match what m_hImage holds, since it picks the type that is deleted.
    if (m_bBitmap)
        delete static_cast<CBitmap*>(m_hImage);
    else
        delete static_cast<QIcon*>(m_hImage);
}

BOOL CBanner::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(QString(), QString(), style | WS_CHILD, rect, parent, id);
}

BOOL CBanner::SetTexts(const QString& first, const QString& second, const QString& third)
{
    m_strTexts[0] = first;
    m_strTexts[1] = second;
    m_strTexts[2] = third;
    Invalidate();
    return TRUE;
}

QString CBanner::GetText(int line) const
{
    // Lines outside 0–2 give an empty string.
    return line >= 0 && line < 3 ? m_strTexts[line] : QString();
}

BOOL CBanner::OnEraseBkgnd(CDC*)
{
    // Erasing is skipped because OnPaint covers the whole client area itself.
    return TRUE;
}

void CBanner::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(&paint, &client);

    TRIVERTEX vertices[2] = {Vertex(client.left, client.bottom, kGradientBottom),
                             Vertex(client.right, client.top, kGradientTop)};
    GRADIENT_RECT gradient{0, 1};
    dc.GradientFill(vertices, 2, &gradient, 1, GRADIENT_FILL_RECT_V);

    const int top = (client.Height() - kImageSize) / 2;
    DrawImage(dc, top);

    CFont font;
    font.CreatePointFont(kFontPointTenths, QStringLiteral("Verdana"), &dc);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    for (int line = 0; line < 3; ++line) {
        CRect band(kTextLeft, top + kBandTop[line], client.right, top + kBandBottom[line]);
        CRect shadow = band;
        // The shadow is drawn first so that the black text lands on top of it.
        shadow.OffsetRect(1, 1);
        dc.SetTextColor(kTextShadow);
        dc.DrawText(m_strTexts[line], &shadow, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.DrawText(m_strTexts[line], &band, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(oldFont);

    dc.MoveTo(client.left, client.bottom - 1);
    dc.LineTo(client.right, client.bottom - 1);
}

void CBanner::DrawImage(CDC& dc, int top)
{
    if (m_hImage == nullptr)
        return;
    if (!m_bBitmap) {
        // An icon is drawn only when the DC offers a QPainter; otherwise nothing appears.
        if (QPainter* painter = dc.Painter())
            static_cast<QIcon*>(m_hImage)->paint(painter, QRect(kImageLeft, top, kImageSize, kImageSize));
        return;
    }
    auto* bitmap = static_cast<CBitmap*>(m_hImage);
    CDC source;
    source.CreateCompatibleDC(&dc);
    CBitmap* oldBitmap = source.SelectObject(bitmap);
    // The whole bitmap is stretched into 48×48, and every magenta pixel is left out.
    dc.TransparentBlt(kImageLeft, top, kImageSize, kImageSize, &source, 0, 0, bitmap->Width(), bitmap->Height(),
                      kTransparentKey);
    // Putting the old bitmap back releases the banner's bitmap from the temporary DC before that
    // DC goes.
    source.SelectObject(oldBitmap);
}
