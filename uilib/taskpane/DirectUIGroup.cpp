/*
 * Lays out, draws and hit-tests one task pane group: a caption bar with a chevron button, and
 * below it the group's items stacked top to bottom while the group is open. Adding or removing
 * items, collapsing and CalcHeight only set heightDirty; InternalCalcHeight sums the caption and
 * item heights on its next run, which OnDraw starts with. OnDraw also stores buttonRect, which
 * HitTestButton reads, so the button answers hits only after a paint. The style value is read
 * through pStyle on every measure and draw, so a change made by its owner shows on the next paint.
 */
#include "DirectUIGroup.h"

#include "TaskPaneDrawing.h"
#include "WndDirectUI.h"

#include "Color.h"
#include "ImageList.h"
#include "System.h"

namespace {

constexpr COLORREF kCaptionTop = 0xE0E0E0;
constexpr COLORREF kCaptionBottom = 0xF0F0F0;
constexpr int kCaptionTextInset = 5;
constexpr int kButtonTop = 2;
constexpr int kButtonRightInset = 5;
constexpr int kButtonCorner = 4;
constexpr int kChevronHalfWidth = 4;
constexpr int kChevronGap = 3;
// Caption text on one line, centred vertically, cut with an ellipsis when wider than the bar.
constexpr UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// Two lines from the apex (x, y) to (x - 4, y + d) and (x + 4, y + d).
void Chevron(CDC* dc, int x, int y, int d)
{
    Line(dc, x, y, x - kChevronHalfWidth, y + d);
    Line(dc, x, y, x + kChevronHalfWidth, y + d);
}

} // namespace

CDirectUIGroup::CDirectUIGroup(QString caption, CImageList* paneImageList, int* paneStyle)
    : imageList(paneImageList), name(std::move(caption)), pStyle(paneStyle)
{
}

CDirectUIGroup::~CDirectUIGroup()
{
    // Goes through RemoveAllItems so the pane hears of the items before the vector deletes them.
    RemoveAllItems();
}

int CDirectUIGroup::AddItem(CDirectUIItem* item)
{
    items.emplace_back(item);
    heightDirty = 1;
    // The index is the item's position at this moment; the unique_ptr now owns the item.
    return static_cast<int>(items.size()) - 1;
}

void CDirectUIGroup::RemoveAllItems()
{
    if (m_pPane != nullptr)
        m_pPane->ForgetHoverItemOf(*this);
    items.clear();
    heightDirty = 1;
}

void CDirectUIGroup::CalcHeight()
{
    // Only marks the height stale; it is measured with a device context on the next
    // InternalCalcHeight.
    heightDirty = 1;
}

void CDirectUIGroup::InternalCalcHeight(CDC* dc, int)
{
    if (!heightDirty)
        return;
    // Example: a caption of 23 and three items of 21 give 86 when open, 23 when collapsed.
    height = GetSystemMetrics(SM_CYCAPTION);
    if (!collapsed)
        for (const auto& item : items)
            height += item->GetItemHeight(dc, *pStyle, 0);
    heightDirty = 0;
}

CDirectUIItem* CDirectUIGroup::HitTest(CPoint point)
{
    // Items keep their rectangles from the last paint when the group closes, so they are ignored
    // here instead.
    if (collapsed)
        return nullptr;
    for (const auto& item : items)
        if (item->HitTest(point))
            return item.get();
    return nullptr;
}

BOOL CDirectUIGroup::HitTestButton(CPoint point)
{
    // buttonRect comes from the last OnDraw.
    return buttonRect.PtInRect(point);
}

void CDirectUIGroup::ToggleExpand()
{
    collapsed = !collapsed;
    heightDirty = 1;
}

int CDirectUIGroup::Expand(int expand)
{
    // Returns 0 when already in the asked state: expand 1 with collapsed 0 gives 1 != 0, so
    // nothing changes.
    if ((expand != 0) != (collapsed != 0))
        return 0;
    collapsed = !expand;
    heightDirty = 1;
    return 1;
}

int CDirectUIGroup::EnableItem(UINT itemCommandId, int enable)
{
    int changed = 0;
    for (const auto& item : items)
        if (static_cast<UINT>(item->commandId) == itemCommandId)
            changed |= item->EnableItem(enable);
    // The items' states change even when collapsed; only the answer is 0, as collapsed items are
    // not drawn.
    return collapsed ? 0 : changed;
}

void CDirectUIGroup::ParseToolbar(CToolBar* toolBar)
{
    for (const auto& item : items)
        item->ParseToolbar(toolBar);
}

void CDirectUIGroup::OnDraw(CDC* dc, CRect groupRect, int, int offsetY, CWnd* pane)
{
    // Heights first, so height matches what is drawn below.
    InternalCalcHeight(dc, 0);
    const int captionHeight = GetSystemMetrics(SM_CYCAPTION);
    CPen facePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    CPen textPen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    CBrush faceBrush(GetSysColor(COLOR_BTNFACE));
    CBrush windowBrush(GetSysColor(COLOR_WINDOW));
    LOGFONTW logFont;
    TaskPaneFont().GetLogFont(&logFont);
    logFont.lfWeight = FW_BOLD;
    CFont boldFont;
    boldFont.CreateFontIndirect(&logFont);
    // The originals are put back at the end, so none of the local pens, brushes or the bold font
    // stays selected after they are destroyed.
    CPen* oldPen = dc->GetCurrentPen();
    CBrush* oldBrush = dc->GetCurrentBrush();
    CFont* oldFont = dc->GetCurrentFont();

    const CRect bar(groupRect.left, groupRect.top, groupRect.right, groupRect.top + captionHeight);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
    dc->FillRect(&bar, &faceBrush);
    CRect shaded(bar);
    // The gradient leaves a one-pixel face-coloured border inside the bar.
    shaded.DeflateRect(1, 1);
    DrawVerticalGradient(dc, shaded, kCaptionBottom, kCaptionTop);
    CRect caption(bar);
    caption.DeflateRect(kCaptionTextInset, 0);
    dc->SelectObject(&boldFont);
    dc->DrawText(name, &caption, kCaptionFormat);

    // Example: a caption 23 high and a right edge of 200 give left 176, right 195, top +2, bottom
    // +21: a box at the caption's right end.
    buttonRect.SetRect(groupRect.right - captionHeight - 1, groupRect.top + kButtonTop,
                       groupRect.right - kButtonRightInset, groupRect.top + captionHeight - kButtonTop);
    // Bit 0 set means the mouse is over the button: a rounded outline, with a null brush so its
    // inside is not filled.
    if (state & 1) {
        CPen highlightPen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->SelectObject(&highlightPen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->RoundRect(&buttonRect, CPoint(kButtonCorner, kButtonCorner));
        dc->SelectObject(&facePen);
    }
    dc->SelectObject(&textPen);
    const CPoint centre = buttonRect.CenterPoint();
    // Collapsed, d is -4 and the arms rise from the apex, so both chevrons point down; open, they
    // point up. t puts the second chevron 3 pixels off the first.
    const int d = collapsed ? -kChevronHalfWidth : kChevronHalfWidth;
    const int t = collapsed ? kChevronGap : -kChevronGap;
    Chevron(dc, centre.x, centre.y, d);
    Chevron(dc, centre.x, centre.y + t, d);

    dc->SelectObject(&facePen);
    dc->SelectObject(&windowBrush);
    // The body starts one row above the caption's bottom; the face pen draws its one-pixel frame,
    // and items are drawn 1 pixel in from each side to keep it.
    dc->Rectangle(groupRect.left, bar.bottom - 1, groupRect.right, groupRect.bottom);

    if (!collapsed) {
        if (imageList != nullptr && imageList->GetSafeHandle() != nullptr)
            imageList->SetBkColor(GetSysColor(COLOR_WINDOW));
        // Items are stacked from the caption's bottom, each at its own GetItemHeight.
        int top = bar.bottom;
        for (const auto& item : items) {
            const int itemHeight = item->GetItemHeight(dc, *pStyle, 0);
            item->OnDraw(dc, CRect(groupRect.left + 1, top, groupRect.right - 1, top + itemHeight), imageList, *pStyle,
                         0, offsetY, pane);
            top += itemHeight;
        }
    }

    dc->SelectObject(oldFont);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

COLORREF CDirectUIGroup::MakeXPColor(COLORREF color, double fraction)
{
    // Example: channel 100 with fraction 0.5 gives 100 + 155 * 0.5 = 177.5, cut to 177.
    if (fraction <= 0 || fraction > 1)
        return color;
    const auto lighten = [fraction](BYTE channel) { return static_cast<BYTE>(channel + (255 - channel) * fraction); };
    return RGB(lighten(GetRValue(color)), lighten(GetGValue(color)), lighten(GetBValue(color)));
}
