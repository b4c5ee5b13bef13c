/*
 * A row of several links separated by commas. AddItem appends links; OnDraw lays them out left to
 * right and keeps each link's drawn extent as its hit rectangle. MouseItemIn marks the link under
 * the point as hovered, and a button release posts each hit link's command with a heap copy of its
 * argument to the pane's parent. The disabled state is kept once for the row in linkFlags, not per
 * link.
 */
#include "DirectUIItems.h"

#include "DirectUIGroup.h"
#include "TaskPaneDrawing.h"

#include "System.h"
#include "Wnd.h"

#include <QPointer>

#include <memory>

namespace {

// Links start this far from the pane's left edge, whatever the row's rectangle.
constexpr int kFirstLinkX = 20;
const QString kSeparator = QStringLiteral(", ");

// Posts the command to `receiver` with a copy of the argument that the receiver owns. A copy whose message is
// dropped because the receiver went first is freed with the message.
void PostCommandWithArgument(CWnd* receiver, UINT commandId, const QString& argument)
{
    // QPointer becomes null if the receiver is destroyed before the queued call runs.
    QPointer<CWnd> target(receiver);
    // The shared copy owns the string until release hands it to the message; if the call is
    // dropped or skipped, the unique_ptr frees it.
    auto copy = std::make_shared<std::unique_ptr<QString>>(std::make_unique<QString>(argument));
    QMetaObject::invokeMethod(
        receiver,
        [target, commandId, copy] {
            // Sent synchronously inside the queued call, so the string is released only when a
            // live window gets it.
            if (target != nullptr && target->GetSafeHwnd() != nullptr)
                target->SendMessage(WM_COMMAND, commandId, reinterpret_cast<LPARAM>(copy->release()));
        },
        Qt::QueuedConnection);
}

// Draws text into `area` from its left edge and answers its measured extent.
CRect DrawPiece(CDC* dc, const QString& text, const CRect& area, COLORREF color)
{
    dc->SetTextColor(color);
    CRect drawn(area);
    dc->DrawText(text, &drawn, kLinkFormat);
    CRect extent(area);
    // DT_CALCRECT keeps the left edge and sets right and bottom to the text's extent.
    dc->DrawText(text, &extent, kLinkFormat | DT_CALCRECT);
    return extent;
}

} // namespace

HCURSOR CDirectUIItems::m_hCursorHand = nullptr;

CDirectUIItems::CDirectUIItems()
{
    if (m_hCursorHand == nullptr)
        m_hCursorHand = LoadCursor(nullptr, IDC_HAND);
}

CDirectUIItems::~CDirectUIItems() = default;

int CDirectUIItems::AddItem(const QString& linkText, UINT linkCommandId, const QString& argument, int value)
{
    // The rectangle is empty until the first paint, so a new link takes no hits before then.
    links.push_back(DirectUILink{linkText, argument, linkCommandId, value, 0, CRect()});
    return static_cast<int>(links.size()) - 1;
}

HCURSOR CDirectUIItems::GetCursor()
{
    return m_hCursorHand;
}

int CDirectUIItems::MouseItemLUp(CPoint point, int offsetX, int offsetY, CWnd* pane)
{
    // Press and release come in client coordinates: client y 40 at scroll 120 is content y 160.
    const CPoint content(point.x + offsetX, point.y + offsetY);
    CWnd* receiver = pane != nullptr ? pane->GetParent() : nullptr;
    if (receiver == nullptr)
        return 0;
    // Every link whose rectangle holds the point is posted.
    for (const DirectUILink& link : links)
        if (link.rect.PtInRect(content))
            PostCommandWithArgument(receiver, link.commandId, link.argument);
    // Answers 0: a click causes no repaint.
    return 0;
}

int CDirectUIItems::MouseItemLDown(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItems::MouseItemOut(CPoint, int, int, CWnd*)
{
    for (DirectUILink& link : links)
        link.flags &= ~kHover;
    // Answers 1 so the cleared underlines are repainted.
    return 1;
}

// Moves arrive in content coordinates already, so no offset is added.
int CDirectUIItems::MouseItemIn(CPoint point, int, int, CWnd*)
{
    for (DirectUILink& link : links) {
        if (link.rect.PtInRect(point))
            link.flags |= kHover;
        else
            link.flags &= ~kHover;
    }
    return 1;
}

int CDirectUIItems::EnableItem(int enable)
{
    // The row's disabled bit lives in linkFlags, which OnDraw reads.
    return EnableFlags(linkFlags, enable);
}

BOOL CDirectUIItems::HitTest(CPoint point)
{
    // True only over link text, not the separators or gaps.
    for (const DirectUILink& link : links)
        if (link.rect.PtInRect(point))
            return TRUE;
    return FALSE;
}

void CDirectUIItems::OnDraw(CDC* dc, CRect itemRect, CImageList*, int, int, int, CWnd*)
{
    itemRect.left += kItemInset;
    itemRect.right -= kItemInset;
    rect = itemRect;
    CFont* oldFont = dc->SelectObject(&TaskPaneFont());
    dc->SetBkMode(TRANSPARENT);
    const bool disabled = (linkFlags & kDisabled) != 0;
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF linkColor =
        disabled ? GetSysColor(COLOR_GRAYTEXT) : CDirectUIGroup::MakeXPColor(highlight, kLinkLightening);
    int x = kFirstLinkX;
    for (size_t i = 0; i < links.size(); ++i) {
        DirectUILink& link = links[i];
        CRect area(itemRect);
        // A separator goes before every link but the first: a link ending at 48 puts ", " from 48
        // to 56 and the next link at 56.
        if (i > 0) {
            area.left = x;
            x = DrawPiece(dc, kSeparator, area, linkColor).right;
        }
        const bool hover = (link.flags & kHover) != 0;
        // Full highlight only when hovered and enabled; a hovered link is underlined in either
        // case.
        const COLORREF color = hover && !disabled ? highlight : linkColor;
        area.left = x;
        link.rect = DrawPiece(dc, link.text, area, color);
        x = link.rect.right;
        if (hover) {
            CPen underline(PS_SOLID, 1, color);
            CPen* oldPen = dc->SelectObject(&underline);
            dc->MoveTo(link.rect.left, link.rect.bottom);
            dc->LineTo(link.rect.right, link.rect.bottom);
            dc->SelectObject(oldPen);
        }
    }
    dc->SelectObject(oldFont);
}
