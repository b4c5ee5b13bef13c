#include "Banner.h"

#include "Color.h"
#include "Icon.h"
#include "PaintDC.h"

namespace {

constexpr int kImageSize = 48;
constexpr int kImageLeft = 24;
constexpr int kTextLeft = 84;
constexpr int kFontPoints = 9;
constexpr COLORREF kShadowColor = 0xCECECE;
constexpr COLORREF kTransparentColor = 0xFF00FF;
constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// The bands of the three lines, from the image's top.
constexpr int kBands[3][2] = {{-3, 16}, {17, 36}, {37, 56}};

} // namespace

CBanner::CBanner()
    : m_strFirst(QStringLiteral("k.zaq")), m_strSecond(QStringLiteral("Komunikator internetowy zespołu zaq")),
      m_strThird(QStringLiteral("#"))
{
}

CBanner::~CBanner()
{
    if (m_hImage == nullptr)
        return;
    if (m_bBitmap == 0)
        DestroyIcon(static_cast<HICON>(m_hImage));
    else
        delete static_cast<HBITMAP>(m_hImage);
}

BOOL CBanner::SetTexts(const QString& first, const QString& second, const QString& third)
{
    m_strFirst = first;
    m_strSecond = second;
    m_strThird = third;
    Invalidate();
    return TRUE;
}

void CBanner::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    TRIVERTEX vertices[2] = {{client.left, client.bottom, 0xFF00, 0xFF00, 0xFF00, 0},
                             {client.right, client.top, 0xEE00, 0xEE00, 0xEE00, 0}};
    GRADIENT_RECT mesh{0, 1};
    dc.GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);

    const int top = (client.Height() - kImageSize) / 2;
    if (m_hImage != nullptr && m_bBitmap == 0) {
        DrawIconEx(&dc, kImageLeft, top, static_cast<HICON>(m_hImage), kImageSize, kImageSize);
    } else if (m_hImage != nullptr) {
        auto* bitmap = static_cast<HBITMAP>(m_hImage);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* previous = memory.SelectObject(bitmap);
        dc.TransparentBlt(kImageLeft, top, kImageSize, kImageSize, &memory, 0, 0, bitmap->Width(), bitmap->Height(),
                          kTransparentColor);
        memory.SelectObject(previous);
    }

    CFont font;
    font.CreateFont(-MulDiv(kFontPoints, dc.GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                    DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, QStringLiteral("Verdana"));
    CFont* previousFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const QString* texts[3] = {&m_strFirst, &m_strSecond, &m_strThird};
    for (int line = 0; line < 3; ++line) {
        CRect band(kTextLeft, top + kBands[line][0], client.right, top + kBands[line][1]);
        band.OffsetRect(1, 1);
        dc.SetTextColor(kShadowColor);
        dc.DrawText(*texts[line], &band, kTextFormat);
        band.OffsetRect(-1, -1);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.DrawText(*texts[line], &band, kTextFormat);
    }
    dc.SelectObject(previousFont);
    dc.MoveTo(client.left, client.bottom - 1);
    dc.LineTo(client.right, client.bottom - 1);
}
