/*
 * Implements one popup window. It registers its dialog template, builds its fonts, and sets window
 * flags so it stays on top without taking focus. On the first paint it measures its texts, moves
 * to the right edge of the screen, and draws a gradient, a frame, an optional image, an optional
 * avatar and one or two text lines. The close timer, a left click and a right click all go through
 * Close, which releases the slot in CTraySupport and destroys the window. OnDestroy tells the
 * procedure that the popup closed and reports the destruction back to CTraySupport.
 */
#include "TrayTemplate.h"

#include "TraySupport.h"
#include "UiSettings.h"

#include "Color.h"
#include "PaintDC.h"
#include "Resources.h"

#include "sys/Module.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// Point fonts take tenths of a point, so 80 is 8 points and 70 is 7 points.
constexpr int kTitlePointTenths = 80;
constexpr int kTextPointTenths = 70;
constexpr COLORREF kGradientTop = RGB(0xFE, 0xFE, 0xFE);
constexpr COLORREF kGradientBottom = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kFrameColour = RGB(0x99, 0x99, 0x99);
constexpr COLORREF kAvatarFrameColour = RGB(0x66, 0x66, 0x66);
constexpr COLORREF kTextColour = RGB(0x77, 0x77, 0x77);
constexpr int kMargin = 5;
constexpr int kImageSize = 16;
constexpr int kImageShift = 22;
constexpr int kAvatarShift = 34;
constexpr int kAvatarSize = 32;
constexpr int kAvatarMinWidth = 10;
constexpr int kAvatarInset = 2;
constexpr int kAvatarGap = 4;
constexpr int kAvatarCornerRadius = 3;
constexpr int kLineHeight = 24;
constexpr int kSecondLineOffset = 20;
constexpr int kScreenEdgeGap = 10;
constexpr int kWidthPadding = 10;

// Measured as the single line is drawn.
int TextWidth(CDC& dc, const QString& text)
{
    // DT_CALCRECT only measures; nothing is drawn.
    CRect bounds(0, 0, 0, 0);
    dc.DrawText(text, &bounds, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    return bounds.Width();
}

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    // TRIVERTEX channels are 16-bit, so each 8-bit channel is shifted up by 8; for example, 0xF0
    // becomes 0xF000.
    return TRIVERTEX{x,
                     y,
                     static_cast<uint16_t>(GetRValue(colour) << 8),
                     static_cast<uint16_t>(GetGValue(colour) << 8),
                     static_cast<uint16_t>(GetBValue(colour) << 8),
                     0};
}

int ScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 0;
}

} // namespace

void CTrayTemplate::RegisterTemplate()
{
    // The 100 x 24 size matches the popup width and one-line height used by CTraySupport.
    RegisterDialogTemplateOnce(ThisModule(), IDD, [] {
        return DialogTemplate{
            .size = QSize(100, 24), .style = WS_POPUP, .fontFace = QStringLiteral("Verdana"), .fontPoints = 8};
    });
}

CTrayTemplate::CTrayTemplate(CTraySupport* support, Content content, int32_t key)
    : CDialog(IDD, nullptr), m_pSupport(support), m_content(std::move(content)), m_nKey(key),
      m_background(RGB(0xFF, 0xFF, 0xFF)), m_frame(PS_SOLID, 1, kFrameColour)
{
    m_titleFont.CreatePointFont(kTitlePointTenths, g_UiSettings.font);
    m_textFont.CreatePointFont(kTextPointTenths, g_UiSettings.font);
}

CTrayTemplate::~CTrayTemplate() = default;

BOOL CTrayTemplate::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Line breaks become spaces because the text is drawn on a single line.
    m_content.text.replace(u'\r', u' ').replace(u'\n', u' ');
    // Kept in its place above other windows: the window manager neither moves nor focuses it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    return TRUE;
}

void CTrayTemplate::ForgetModuleProc(HMODULE module)
{
    if (m_content.onClick != nullptr && ModuleFromAddress(reinterpret_cast<const void*>(m_content.onClick)) == module)
        m_content.onClick = nullptr;
}

// Answers TRUE without erasing, since Paint fills the whole client area with the gradient.
BOOL CTrayTemplate::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CTrayTemplate::OnPaint()
{
    CPaintDC dc(this);
    // Sizing waits for the first paint because measuring needs a device context with the fonts
    // selected.
    if (!m_bSized) {
        m_bSized = true;
        SizeToContent(dc);
    }
    Paint(dc);
}

// The width is the wider of title and text, each measured in its own font, plus 22 for an image
// and 34 for an avatar. For example, a title of 120 and a text of 150 with both pictures gives
// 206. The text counts whenever it is non-empty, even if showText hides it.
int CTrayTemplate::ContentWidth(CDC& dc)
{
    CFont* old = dc.SelectObject(&m_titleFont);
    int width = TextWidth(dc, m_content.title);
    if (!m_content.text.isEmpty()) {
        dc.SelectObject(&m_textFont);
        width = std::max(width, TextWidth(dc, m_content.text));
    }
    dc.SelectObject(old);
    if (!m_content.image.isNull())
        width += kImageShift;
    if (m_content.showAvatar)
        width += kAvatarShift;
    return width;
}

// The right edge keeps 10 pixels from the screen's; top and height stay.
void CTrayTemplate::SizeToContent(CDC& dc)
{
    const int width = std::min(ContentWidth(dc) + kWidthPadding, kMaxWidth);
    CRect place;
    GetWindowRect(&place);
    // For example, a content width of 206 gives 216 after padding, capped at 400; on a 1920-pixel
    // screen x is then 1694.
    MoveWindow(ScreenWidth() - kScreenEdgeGap - width, place.top, width, place.Height());
}

// A wide avatar gets the full 32 pixels. Otherwise the avatar is scaled to a height of 32, with a
// minimum width of 10: 48 x 64 gives 24, and 4 x 100 gives 10. The divisor is at least 1, so an
// empty image does not divide by zero.
int CTrayTemplate::AvatarWidth() const
{
    const QImage& avatar = m_content.avatar;
    if (avatar.width() > avatar.height())
        return kAvatarSize;
    return std::max(avatar.width() * kAvatarSize / std::max(avatar.height(), 1), kAvatarMinWidth);
}

void CTrayTemplate::Paint(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    TRIVERTEX vertices[2] = {Vertex(client.left, client.top, kGradientTop),
                             Vertex(client.right, client.bottom, kGradientBottom)};
    GRADIENT_RECT gradient{0, 1};
    dc.GradientFill(vertices, 2, &gradient, 1, GRADIENT_FILL_RECT_V);
    // Restoring the saved state at the end puts back the pen, brush and font selected here.
    const int saved = dc.SaveDC();
    dc.SelectObject(&m_frame);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&client);

    // The first line is the band from 0 to 24.
    CRect line(client.left + kMargin, 0, client.right, kLineHeight);
    if (!m_content.image.isNull()) {
        dc.Painter()->drawImage(QRect(kMargin, kMargin, kImageSize, kImageSize), m_content.image);
        line.left += kImageShift;
    }
    if (m_content.showAvatar) {
        const int width = AvatarWidth();
        // The avatar is centred vertically; a 46-pixel popup puts its top at 7.
        const CRect avatar(client.right - kAvatarInset - width, (client.Height() - kAvatarSize) / 2,
                           client.right - kAvatarInset, (client.Height() - kAvatarSize) / 2 + kAvatarSize);
        dc.Painter()->save();
        dc.Painter()->setRenderHint(QPainter::SmoothPixmapTransform);
        dc.Painter()->drawImage(QRect(avatar.left, avatar.top, avatar.Width(), avatar.Height()), m_content.avatar);
        dc.Painter()->restore();
        CPen avatarPen(PS_SOLID, 1, kAvatarFrameColour);
        dc.SelectObject(&avatarPen);
        // RoundRect takes the corner ellipse's size, which is twice the radius.
        dc.RoundRect(&avatar, CPoint(2 * kAvatarCornerRadius, 2 * kAvatarCornerRadius));
        dc.SelectObject(&m_frame);
        // Text stops 4 pixels short of the avatar.
        line.right -= width + kAvatarGap;
    }

    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&m_titleFont);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(m_content.title, &line, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (m_content.showText && !m_content.text.isEmpty()) {
        // The second line becomes the band from 20 to 44.
        line.OffsetRect(0, kSecondLineOffset);
        dc.SelectObject(&m_textFont);
        dc.SetTextColor(kTextColour);
        dc.DrawText(m_content.text, &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dc.RestoreDC(saved);
}

void CTrayTemplate::OnTimer(UINT_PTR id)
{
    if (id == kCloseTimer)
        Close();
}

void CTrayTemplate::OnLButtonDown(UINT, CPoint)
{
    // The timer is killed first so it cannot close the popup a second time.
    KillTimer(kCloseTimer);
    CallProc(zaqNotifyClicked);
    Close();
}

void CTrayTemplate::OnRButtonUp(UINT, CPoint)
{
    KillTimer(kCloseTimer);
    Close();
}

// The slot is released before the window goes, so a later Take can reuse it.
void CTrayTemplate::Close()
{
    m_pSupport->ReleaseSlot(m_nKey);
    DestroyWindow();
}

void CTrayTemplate::OnDestroy()
{
    // The closed event follows every destruction, including one after a click event.
    CallProc(zaqNotifyClosed);
    m_pSupport->OnPopupDestroyed(this);
    CDialog::OnDestroy();
}

void CTrayTemplate::CallProc(int32_t event)
{
    if (m_content.onClick == nullptr)
        return;
    // The procedure receives the record size, the event and the caller's userData.
    zaqNotifyEvent record{sizeof(zaqNotifyEvent), event, m_content.userData};
    m_content.onClick(&record, 0);
}
