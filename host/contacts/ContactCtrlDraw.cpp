// The contact list's layout and painting.
#include "ContactCtrl.h"
#include "ContactListDrawing.h"
#include "GraphEntry.h"

#include "Color.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "System.h"

#include <QPainter>
#include <QScrollBar>

namespace {

// Pixel measures shared by layout and drawing. A one-line item is kRowHeight high and the next
// item starts kItemGap below it, so each plain item moves the layout down by 24.
constexpr int kItemMargin = 4;
constexpr int kRowHeight = 20;
constexpr int kIconStep = 18;
constexpr int kIconSize = 16;
// An avatar first spans rows kAvatarTop to kAvatarBottom - 1 of its item, 32 pixels, and stretches
// the item to at least kAvatarMinItemHeight.
constexpr int kAvatarTop = 4;
constexpr int kAvatarBottom = 36;
constexpr int kAvatarHeight = 32;
constexpr int kAvatarMinItemHeight = 40;
constexpr int kDescriptionShift = 20;
constexpr int kItemGap = 4;
constexpr int kLayoutLeft = 8;
constexpr int kGroupNameNarrowing = 32;
constexpr int kCounterOverhang = 16;
constexpr int kAfterNameGap = 5;
// Added to the content height before it is compared with the client height, and taken off the
// client height in ShowScrollBarForLongList, so the bar appears a few pixels before the rows
// exactly fill the list.
constexpr int kScrollExtra = 8;
constexpr COLORREF kGreyShift = 0x7F7F7F;
constexpr COLORREF kSearchMissColor = 0x2A3BB7;
constexpr COLORREF kSearchFrameColor = 0x666666;
constexpr UINT kNameFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr UINT kWrapFormat = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;
const QString kEmptyNotice = QStringLiteral("Lista kontaktów jest pusta");

// Keeps the low 24 bits and puts `alpha` in the top byte: WithAlpha(0x123456, 0x22) gives
// 0x22123456.
uint32_t WithAlpha(uint32_t color, uint32_t alpha)
{
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

// Any kind other than group or meta-contact, unknown kinds included, takes the contact colours.
CContactListTheme::Kind ThemeKind(int kind)
{
    switch (kind) {
    case IContactListItem::kGroup:
        return CContactListTheme::Group;
    case IContactListItem::kMetaContact:
        return CContactListTheme::Meta;
    default:
        return CContactListTheme::Contact;
    }
}

// QRect::right() is inclusive and CRect's right is exclusive, so both conversions go through the
// width: a QRect at x 0, 10 wide, becomes a CRect from 0 to 10.
CRect ToCRect(const QRect& rect)
{
    return CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

QRect ToQRect(const CRect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Sides as DrawIcons uses them: 1 before the name, 2 at the right edge, 3 after the name.
int CountIcons(const CTreeNode* item, int side)
{
    int count = 0;
    for (const CIconSet& slot : item->icons)
        if (slot.placement == side)
            ++count;
    return count;
}

// The area is stored in the slot even when the slot has no current image; an overlay is drawn over
// the image in the same 16-pixel square.
void DrawIconImage(QPainter& painter, CIconSet& slot, const QRect& area)
{
    slot.area = area;
    if (const CGraphEntry* image = CTreeNode::CurrentImage(slot))
        image->image.Draw(&painter, area.left(), area.top(), kIconSize, kIconSize, true);
    if (const CGraphEntry* overlay = CTreeNode::CurrentOverlay(slot))
        overlay->image.Draw(&painter, area.left(), area.top(), kIconSize, kIconSize, true);
}

} // namespace

// Layout uses the full width unless the bar exists and is shown.
int CContactCtrl::ScrollBarWidth() const
{
    return m_pScrollBar != nullptr && m_pScrollBar->isVisible() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
}

// With kAvatarsOnlyAvailable, bit 0x1 of listState alone decides, even when kShowAvatars is clear.
// Otherwise kShowAvatars is needed, and with kAvatarsOnlySelected the item must also be selected.
bool CContactCtrl::AvatarShown(const CTreeNode* item) const
{
    if ((m_nFlags & kAvatarsOnlyAvailable) != 0)
        return (item->listState & 0x1) != 0;
    return (m_nFlags & kShowAvatars) != 0 && ((m_nFlags & kAvatarsOnlySelected) == 0 || item->selected);
}

// Only direct children are counted, a nested group as one child. A meta-contact counts by the
// sub-contact PickMetaSubcontact chooses, or by its own state when that returns null.
int CContactCtrl::CountAvailable(CTreeNode* group)
{
    int available = 0;
    for (CTreeNode* child = group->firstChild; child != nullptr; child = child->next) {
        const CTreeNode* counted = child;
        if (child->kind == IContactListItem::kMetaContact)
            if (const CTreeNode* chosen = PickMetaSubcontact(child->firstChild))
                counted = chosen;
        if ((counted->listState & 0x1) != 0)
            ++available;
    }
    return available;
}

// Empty groups and items the filter leaves out get no row; LayoutItems and RowsFill both skip
// them.
bool CContactCtrl::LaidOut(const CTreeNode* item) const
{
    return !(item->kind == IContactListItem::kGroup && item->firstChild == nullptr) && !LeftOutByFilter(item);
}

// Lays the siblings out from the top down, recursing into expanded children indented by m_nIndent.
// `y` advances in place through the recursion, so children follow their parent. Returns the height
// of all rows plus gaps: two plain items give 2 * (20 + 4) = 48.
int CContactCtrl::LayoutItems(CDC& dc, CTreeNode* first, int x, int& y, const QRect& client)
{
    int total = 0;
    for (CTreeNode* item = first; item != nullptr; item = item->next) {
        // Cleared on every pass, so a slot that is not drawn this time keeps no area from an
        // earlier paint.
        for (CIconSet& slot : item->icons)
            slot.area = QRect();
        // A null rectangle is what DrawItems tests to skip the item and its children.
        if (!LaidOut(item)) {
            item->itemRect = QRect();
            item->visible = false;
            continue;
        }
        // A meta-contact takes its left icons from the chosen sub-contact, and that sub-contact's
        // avatar when it has no valid avatar of its own.
        CTreeNode* source = item;
        CxImage* avatar = item->avatar.IsValid() ? &item->avatar : nullptr;
        if (item->kind == IContactListItem::kMetaContact) {
            CxImage* subAvatar = nullptr;
            if (CTreeNode* chosen = PickMetaSubcontact(item->firstChild, &subAvatar))
                source = chosen;
            if (avatar == nullptr)
                avatar = subAvatar;
        }
        const int leftIcons = CountIcons(source, 1);
        // Two left icons give 2 * 18 + 2 = 38 pixels before the name; none gives 0.
        item->leftIconWidth = leftIcons * kIconStep + (leftIcons > 0 ? 2 : 0);
        QRect rect(QPoint(x, y), QPoint(client.right() - kItemMargin, y + kRowHeight - 1));
        item->rightSpace = 0;
        item->avatarRect = QRect();
        const bool avatarShown = avatar != nullptr && AvatarShown(item);
        if (avatarShown) {
            // The avatar reserves its width plus 4 at the right edge, and the item grows to at
            // least 40 pixels.
            const int width = AvatarWidth(avatar->GetWidth(), avatar->GetHeight());
            item->rightSpace = width + 4;
            item->avatarRect = QRect(QPoint(rect.right() + 1 - width - 4, rect.top() + kAvatarTop),
                                     QPoint(rect.right() - 4, rect.top() + kAvatarBottom - 1));
            rect.setBottom(std::max(rect.bottom(), rect.top() + kAvatarMinItemHeight - 1));
        }
        item->descriptionRect = QRect();
        // The description is measured in the small font below the name row. It starts 20 pixels
        // further right with kShiftDescriptions and ends before the avatar space.
        if (!item->description.isEmpty() && (m_nFlags & kShowDescriptions) != 0) {
            item->trimmedDescription = (m_nFlags & kLimitDescriptionLines) != 0
                                           ? TrimToLines(item->description, m_nLineLimit)
                                           : item->description;
            const int left = rect.left() + ((m_nFlags & kShiftDescriptions) != 0 ? kDescriptionShift : 0);
            CRect measured(left, rect.top() + kRowHeight, rect.right() + 1 - item->rightSpace, rect.top() + kRowHeight);
            CFont* previous = dc.SelectObject(&m_smallFont);
            dc.DrawText(item->trimmedDescription, &measured, DT_CALCRECT | kWrapFormat);
            dc.SelectObject(previous);
            // DT_CALCRECT can narrow `measured`. The right edge is set back so the drawn text
            // keeps the full width; the item's bottom then leaves 2 pixels below the text.
            measured.right = rect.right() + 1 - item->rightSpace;
            item->descriptionRect = ToQRect(measured);
            rect.setBottom(std::max(rect.bottom(), measured.bottom + 2 - 1));
        }
        // Unless kAvatarAtTop is set, the avatar is centred: an item 60 high puts it (60 - 32) / 2
        // = 14 pixels down. From 74 pixels of height the avatar lies wholly below the name row, so
        // the name gets the full width back.
        if (avatarShown && (m_nFlags & kAvatarAtTop) == 0) {
            const int top = rect.top() + (rect.height() - kAvatarHeight) / 2;
            item->avatarRect.moveTop(top);
            item->avatarRect.setHeight(kAvatarHeight);
            if (top - rect.top() > kRowHeight)
                item->rightSpace = 0;
        }
        // Each right-edge icon reserves 18 more pixels, after any avatar space.
        item->rightSpace += CountIcons(item, 2) * kIconStep;
        item->nameRect = QRect(QPoint(rect.left() + item->leftIconWidth, rect.top()),
                               QPoint(rect.right() - item->rightSpace, rect.top() + kRowHeight - 1));
        item->itemRect = rect;
        total += rect.height() + kItemGap;
        y += rect.height() + kItemGap;
        // Visible while the item's bottom, gap included, is no more than 10 pixels above the top
        // and its top is not below the client.
        item->visible = y >= -10 && rect.top() <= client.bottom();
        // Only a drawn name needs its measured end, where the icons after it begin.
        if (item->visible) {
            CRect name = ToCRect(item->nameRect);
            CFont* previous = dc.SelectObject(&m_normalFont);
            // The name is measured in the normal font. nameRight is clamped to the name rectangle
            // and marks where the after-name icons begin.
            dc.DrawText(item->displayName, &name, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
            dc.SelectObject(previous);
            item->nameRight = std::min(name.right, item->nameRect.right() + 1);
        }
        if (item->expanded && item->firstChild != nullptr) {
            // Lazy sorting: an expanded item on screen that still waits has its children sorted
            // before they are laid out. remove() is true only the first time, so each item is
            // sorted once.
            if (item->itemRect.top() <= client.bottom() && m_waitingForSort.remove(item))
                SortSiblings(item);
            total += LayoutItems(dc, item->firstChild, x + m_nIndent, y, client);
        }
    }
    return total;
}

// Left icons come from `source`, the chosen sub-contact of a meta-contact. Right and after-name
// icons come from the item itself. Slots are walked in reverse order.
void CContactCtrl::DrawIcons(CDC& dc, CTreeNode* item, CTreeNode* source, int side)
{
    // A fresh painter state: text drawn before leaves its clip behind.
    QPainter& painter = *dc.Painter();
    const QRect& rect = item->itemRect;
    // The last left slot is drawn leftmost, and each next one 18 pixels further right.
    if (side == 1) {
        int n = 0;
        for (auto slot = source->icons.rbegin(); slot != source->icons.rend(); ++slot)
            if (slot->placement == 1)
                DrawIconImage(painter, *slot,
                              QRect(rect.left() + kIconStep * n++, rect.top() + 2, kIconSize, kIconSize));
        return;
    }
    const bool afterNameRight = (m_nFlags & kAfterNameIconsRight) != 0;
    if (side == 2) {
        // Right-edge icons run leftwards from 2 pixels left of the avatar space. With rect.right()
        // 199 and an avatar 32 wide, the start is 200 - 36 - 2 = 162, so the first icon covers 146
        // to 161. kAfterNameIconsRight also puts side-3 slots here.
        int right = rect.right() + 1 - (item->avatarRect.isValid() ? item->avatarRect.width() + 4 : 0) - 2;
        for (auto slot = item->icons.rbegin(); slot != item->icons.rend(); ++slot) {
            if (slot->placement != 2 && !(afterNameRight && slot->placement == 3))
                continue;
            DrawIconImage(painter, *slot, QRect(right - kIconSize, rect.top() + 2, kIconSize, kIconSize));
            right -= kIconStep;
        }
        return;
    }
    // With that flag, the side-3 icons were already drawn with side 2.
    if (afterNameRight)
        return;
    // After-name icons start 5 pixels after the measured name and stop at the first one that would
    // cross into the right-side space; the rest keep the area the layout cleared.
    int left = item->nameRight + kAfterNameGap;
    const int limit = rect.right() + 1 - item->rightSpace;
    for (auto slot = item->icons.rbegin(); slot != item->icons.rend(); ++slot) {
        if (slot->placement != 3)
            continue;
        if (left + kIconSize > limit)
            break;
        DrawIconImage(painter, *slot, QRect(left, rect.top() + 2, kIconSize, kIconSize));
        left += kIconStep;
    }
}

// Draws one laid-out item in painting order: background, left icons, name, right icons, group
// counter, description, after-name icons, then the avatar on top.
void CContactCtrl::DrawItem(CDC& dc, CTreeNode* item)
{
    const ContactColorSet& colors = m_theme.Set(ThemeKind(item->kind), item->selected);
    CTreeNode* source = item;
    if (item->kind == IContactListItem::kMetaContact)
        if (CTreeNode* chosen = PickMetaSubcontact(item->firstChild))
            source = chosen;
    const QRect& rect = item->itemRect;
    if (colors.HasBackground())
        FillRoundRectGradient(*dc.Painter(), kItemMargin, rect.top(), rect.right() + 1, rect.bottom() + 1,
                              colors.rounding, colors.start, colors.end, colors.border, colors.pen,
                              colors.vertical != 0);
    DrawIcons(dc, item, source, 1);

    CFont* font = &m_normalFont;
    COLORREF textColor = colors.text;
    // Bit 0x8 of listState picks italics and bit 0x20 picks strike-through; 0x8 wins when both are
    // set. Either way the text colour gets kGreyShift added.
    if ((item->listState & 0x8) != 0) {
        font = &m_italicFont;
        textColor += kGreyShift;
    } else if ((item->listState & 0x20) != 0) {
        font = &m_strikeFont;
        textColor += kGreyShift;
    }
    CFont* previous = dc.SelectObject(font);
    dc.SetTextColor(textColor);
    CRect name = ToCRect(item->nameRect);
    // Group names stop 32 pixels short, leaving room for the counter.
    if (item->kind == IContactListItem::kGroup)
        name.right -= kGroupNameNarrowing;
    dc.DrawText(item->displayName, &name, kNameFormat);
    dc.SelectObject(&m_normalFont);
    DrawIcons(dc, item, source, 2);

    // The counter shows available of all direct children, e.g. "(3/7)". Its rectangle reaches 16
    // pixels past the name rectangle, less 18 for each right-edge icon.
    if (item->kind == IContactListItem::kGroup) {
        int all = 0;
        for (CTreeNode* child = item->firstChild; child != nullptr; child = child->next)
            ++all;
        // Right-aligned on the name line, ending where the icons at the right edge begin.
        CRect counter = ToCRect(item->nameRect);
        counter.right += kCounterOverhang - CountIcons(item, 2) * kIconStep;
        dc.SetTextColor(colors.text);
        dc.DrawText(QString::asprintf("(%d/%d)", CountAvailable(item), all), &counter, kNameFormat | DT_RIGHT);
    }
    // Drawn only where the layout gave the description a rectangle.
    if ((m_nFlags & kShowDescriptions) != 0 && item->descriptionRect.isValid()) {
        dc.SelectObject(&m_smallFont);
        dc.SetTextColor(colors.descriptionText);
        CRect description = ToCRect(item->descriptionRect);
        dc.DrawText(item->trimmedDescription, &description, kWrapFormat);
    }
    // The font is restored before the after-name icons; their start was measured in the normal
    // font.
    dc.SelectObject(previous);
    DrawIcons(dc, item, source, 3);

    // The same avatar choice as the layout. It is drawn only where the layout placed a rectangle.
    CxImage* avatar = item->avatar.IsValid() ? &item->avatar : nullptr;
    if (avatar == nullptr && item->kind == IContactListItem::kMetaContact)
        PickMetaSubcontact(item->firstChild, &avatar);
    if (avatar != nullptr && item->avatarRect.isValid() && AvatarShown(item)) {
        const QRect& area = item->avatarRect;
        QPainter& painter = *dc.Painter();
        avatar->Draw(&painter, area.left(), area.top(), area.width(), area.height(), true);
        // A grey frame half a pixel outside the avatar, with 3-pixel corners.
        if ((m_nFlags & kAvatarFrame) != 0) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(area).adjusted(-0.5, -0.5, 0.5, 0.5), 3, 3);
            painter.restore();
        }
    }
}

// The layout placed the items this walk meets from the top down, so the walk ends at the first one below the list.
bool CContactCtrl::DrawItems(CDC& dc, CTreeNode* first, int bottom)
{
    for (CTreeNode* item = first; item != nullptr; item = item->next) {
        // A skipped item's children were not laid out either, so they are skipped with it.
        if (item->itemRect.isNull())
            continue;
        if (item->itemRect.top() > bottom)
            return false;
        // An invisible item above the top is not drawn, but its expanded children are still
        // walked.
        if (item->visible)
            DrawItem(dc, item);
        // A false result from the children stops every ancestor's walk too.
        if (item->expanded && item->firstChild != nullptr && !DrawItems(dc, item->firstChild, bottom))
            return false;
    }
    return true;
}

void CContactCtrl::DrawEmptyNotice(CDC& dc, const QRect& client)
{
    // With a logo, the logo is centred and the notice sits 10 pixels below it; without one, the
    // notice row starts at the vertical centre.
    int top = client.center().y();
    if (m_logo.IsValid()) {
        const int left = client.center().x() - static_cast<int>(m_logo.GetWidth()) / 2;
        top = client.center().y() - static_cast<int>(m_logo.GetHeight()) / 2;
        m_logo.Draw(dc.Painter(), left, top);
        top += static_cast<int>(m_logo.GetHeight()) + 10;
    }
    dc.SetTextColor(m_theme.Set(CContactListTheme::Contact, false).descriptionText);
    CRect line(client.left(), top, client.right() + 1, top + kRowHeight);
    dc.DrawText(kEmptyNotice, &line, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CContactCtrl::DrawFilterPanel(CDC& dc, const QRect& client)
{
    // A panel 128 pixels high, centred vertically and inset 22 pixels on each side, in the group
    // colours at alpha 0x22.
    const ContactColorSet& colors = m_theme.Set(CContactListTheme::Group, false);
    const int middle = client.top() + client.height() / 2;
    FillRoundRectGradient(*dc.Painter(), client.left() + 22, middle - 64, client.right() + 1 - 22, middle + 64, 5,
                          WithAlpha(colors.start, 0x22), WithAlpha(colors.end, 0x22), WithAlpha(colors.border, 0x22), 2,
                          true);
}

void CContactCtrl::DrawSearchBox(CDC& dc, const QRect& client)
{
    // Measured in the font selected at this point, the normal font Paint selects. The box ends 20
    // pixels from the right and 10 from the top, padded by 5.
    const CSize extent = dc.GetTextExtent(m_strSearch);
    const int right = client.right() + 1 - 20;
    QRect box(QPoint(right - extent.cx, 10), QSize(extent.cx, extent.cy));
    box.adjust(-5, -5, 5, 5);
    QPainter& painter = *dc.Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // When the search finds a match the box is white with black text; otherwise it takes the miss
    // colour with white text.
    const QColor fill = m_bFound ? QColor(Qt::white) : QColorFromColorRef(kSearchMissColor);
    painter.fillRect(box, fill);
    painter.setPen(QPen(QColorFromColorRef(kSearchFrameColor), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(box).adjusted(-1, -1, 1, 1), 2, 2);
    painter.restore();
    dc.SetTextColor(m_bFound ? RGB(0, 0, 0) : RGB(255, 255, 255));
    CRect text = ToCRect(box.adjusted(3, 3, -3, -3));
    dc.DrawText(m_strSearch, &text, DT_CENTER | kNameFormat);
}

// Fills the background and draws the background image at the bottom-right. While the filter bar is
// shown, only its panel is drawn. Otherwise the layout runs before drawing, because drawing reads
// the rectangles this same pass computes.
void CContactCtrl::Paint(CDC& dc, const QRect& client)
{
    const CRect area = ToCRect(client);
    dc.FillSolidRect(&area, m_theme.background);
    if (m_background.IsValid())
        m_background.Draw(dc.Painter(), client.right() + 1 - m_background.GetWidth(),
                          client.bottom() + 1 - m_background.GetHeight());
    if (m_bFilterShown) {
        DrawFilterPanel(dc, client);
        return;
    }
    dc.SetBkMode(TRANSPARENT);
    CFont* previous = dc.SelectObject(&m_normalFont);
    int total = 0;
    if (m_pRoot->firstChild != nullptr) {
        RefreshMetaContacts();
        if (m_bDirty)
            SortItems();
        // The scroll position shifts the start: a position of 100 with the top offset of 4 puts
        // the first row at -96.
        int y = m_nTopOffset - m_nScrollPos;
        total = LayoutItems(dc, m_pRoot->firstChild, client.left() + kLayoutLeft, y, client);
        DrawItems(dc, m_pRoot->firstChild, client.bottom());
    }
    // A zero total also comes from a tree of only empty groups, or of items the filter leaves out.
    if (total == 0)
        DrawEmptyNotice(dc, client);
    if (!m_strSearch.isEmpty())
        DrawSearchBox(dc, client);
    dc.SelectObject(previous);
    // OnPaint compares this height with m_nTotalHeight.
    m_nLastLayoutHeight = total;
}

// Also replaces every item's rectangles and m_nLastLayoutHeight, as a window paint does.
void CContactCtrl::PaintInto(QImage& image)
{
    CDC dc;
    dc.CreateImageDC(&image);
    Paint(dc, QRect(0, 0, image.width(), image.height()));
    dc.DeleteDC();
}

bool CContactCtrl::RowsFill(const CTreeNode* first, int& height) const
{
    // Takes 24 off `height` for each row and recurses into expanded children with the same
    // counter, stopping once it reaches 0. True when the rows fill the height.
    for (const CTreeNode* item = first; item != nullptr && height > 0; item = item->next) {
        if (!LaidOut(item))
            continue;
        height -= kRowHeight + kItemGap;
        if (item->expanded && item->firstChild != nullptr)
            RowsFill(item->firstChild, height);
    }
    return height <= 0;
}

// Rows are counted at their least height, and only until they fill the list, so a long list is known to need the
// scroll bar before it is laid out: its first paint then lays the items out beside the bar instead of painting twice.
void CContactCtrl::ShowScrollBarForLongList()
{
    if (m_pScrollBar == nullptr || m_pScrollBar->isVisible() || m_bFilterShown)
        return;
    CRect client;
    GetClientRect(&client);
    // A client 400 high leaves 392; 16 rows take 384, and the 17th brings the height below 0.
    int height = client.Height() - kScrollExtra;
    if (!RowsFill(m_pRoot->firstChild, height))
        return;
    // Claiming the client height as the content height makes UpdateScrollBar's range, height plus
    // 8, exceed the client and show the bar. After the paint the real height replaces it, since
    // the two heights then differ.
    m_nTotalHeight = client.Height();
    UpdateScrollBar();
}

void CContactCtrl::OnPaint()
{
    CPaintDC dc(this);
    // Nothing is painted while the parent is hidden, and m_bPaintedOnScreen stays false.
    if (GetParent() != nullptr && !GetParent()->isVisible())
        return;
    // The first paint on the screen sorts only the groups it shows; the others follow on the next turn of the event
    // loop, with a paint that lays them out in order.
    if (!m_bPaintedOnScreen && m_bDirty)
        SortFirstLevel();
    m_bPaintedOnScreen = true;
    ShowScrollBarForLongList();
    CRect client;
    GetClientRect(&client);
    // The items are laid out beside the bar, not under it.
    client.right -= ScrollBarWidth();
    {
        // The block limits the memory DC's life to the paint, ending it before the scroll bar is
        // updated.
        CMemDC memory(&dc, &client);
        Paint(memory, ToQRect(client));
    }
    // A change of layout height updates the bar. A bar that appears or disappears changes the
    // width, so one more paint lays the items out again.
    if (m_nLastLayoutHeight != m_nTotalHeight) {
        m_nTotalHeight = m_nLastLayoutHeight;
        const int barWidth = ScrollBarWidth();
        UpdateScrollBar();
        // The items were laid out for the width the list had; only a bar that came or went changes it.
        if (ScrollBarWidth() != barWidth)
            Invalidate();
    }
    // Several paints can queue this call, and the lazy sort in the layout can empty the set first,
    // so the queued call checks the set again.
    if (!m_waitingForSort.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_waitingForSort.isEmpty())
                    return;
                SortWaitingItems();
                Invalidate();
            },
            Qt::QueuedConnection);
}

// The range is the content height plus 8. Content 300 in a client 400 high gives 308, so the bar
// hides and the position resets to 0. Content 500 gives a maximum of 108 with a page of 400.
void CContactCtrl::UpdateScrollBar()
{
    if (m_pScrollBar == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int range = std::max(m_nTotalHeight, 0) + kScrollExtra;
    if (range < client.Height()) {
        m_pScrollBar->hide();
        m_pScrollBar->setRange(0, 0);
        m_nScrollPos = 0;
        return;
    }
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    m_pScrollBar->setGeometry(client.right - width, 0, width, client.Height());
    m_pScrollBar->setPageStep(client.Height());
    m_pScrollBar->setSingleStep(m_nLineHeight);
    m_pScrollBar->setRange(0, std::max(range - client.Height(), 0));
    m_pScrollBar->show();
}
