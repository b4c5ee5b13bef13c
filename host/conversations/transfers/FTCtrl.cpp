/*
 * Holds the transfer list as a tree of CFTNode rows. m_rows owns them, and firstChild, next and
 * parent link them under a sentinel root. Painting walks the tree top to bottom into a memory DC
 * and records each row's rectangle and icon areas as it goes. Hit testing and every mouse handler
 * read those recorded rectangles, so clicks are matched against the last paint. Row reads and
 * changes take the recursive m_lock, so locked handlers can call the locking lookups. The click
 * callback runs only after the lock is released. Each paint re-sorts the rows and refits the
 * scroll bar when the drawn height changes.
 */
#include "FTCtrl.h"

#include "GraphEntry.h"
#include "ListScrolling.h"
#include "MemDC.h"

#include "PaintDC.h"
#include "Pen.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr COLORREF kTransferText = 0xAAAAAA;
constexpr COLORREF kTransferFill = 0x444444;
constexpr COLORREF kSelectedTransferText = 0xFFFFFF;
constexpr COLORREF kSelectedTransferFill = 0x000000;
constexpr COLORREF kFileText = 0x000000;
constexpr COLORREF kSelectedFileFill = 0xE1E1E1;
constexpr int kIconSize = 16;
constexpr int kIconStep = 18;
constexpr int kRowGap = 4;
constexpr int kFileStatusLeft = 250;
constexpr int kFileStatusRight = 325;
constexpr int kSizeLeft = 430;
constexpr int kSizeRight = 490;
constexpr int kSpeedOffset = 300;
constexpr int kPercentOffset = 400;
constexpr int kPercentWidth = 60;
constexpr int kEmptyTextGap = 10;
constexpr int kEmptyTextHeight = 100;
// Wheel delta per scrolled line: a delta of 120 scrolls 6 lines, and anything under 20 scrolls
// none.
constexpr int kWheelUnitsPerLine = 20;
// One vertically centred line, with & shown literally and over-long text cut with an ellipsis.
constexpr UINT kLineFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
// Clicking the icon set with this name toggles a row's expansion. It must match the name
// CFTNode::ToggleExpanded updates.
const QString kGroupSet = QStringLiteral("IC/Group");

struct RowColours
{
    // The defaults give file text with no fill. They apply to unselected files and to any kind
    // other than transfer or file.
    COLORREF text = kFileText;
    bool filled = false;
    COLORREF fill = 0;
};

// Transfer rows are always filled, and selection swaps them to the selected pair. File rows get a
// fill only while selected.
RowColours ColoursOf(const CFTNode& row)
{
    if (row.kind == CFTNode::kTransfer)
        return row.selected != 0 ? RowColours{kSelectedTransferText, true, kSelectedTransferFill}
                                 : RowColours{kTransferText, true, kTransferFill};
    if (row.kind == CFTNode::kFile && row.selected != 0)
        return {kFileText, true, kSelectedFileFill};
    return {};
}

// A lower state sorts first, then caption ignoring case. It is a strict weak ordering, as
// std::stable_sort requires.
bool SortsBefore(const CFTNode* a, const CFTNode* b)
{
    if (a->state != b->state)
        return a->state < b->state;
    return a->caption.compare(b->caption, Qt::CaseInsensitive) < 0;
}

// Collects the sibling chain, sorts it, then rewrites firstChild and each next pointer, recursing
// into every child's own list. parent pointers and m_rows are untouched, so handles stay valid
// after sorting.
void SortChildren(CFTNode& row)
{
    std::vector<CFTNode*> children;
    for (CFTNode* child = row.firstChild; child != nullptr; child = child->next)
        children.push_back(child);
    std::stable_sort(children.begin(), children.end(), SortsBefore);
    row.firstChild = children.empty() ? nullptr : children.front();
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->next = i + 1 < children.size() ? children[i + 1] : nullptr;
        SortChildren(*children[i]);
    }
}

// Depth-first: a row, its children, then its following siblings.
template <typename Visit> CFTNode* FindDepthFirst(CFTNode* row, const Visit& visit, bool expandedOnly)
{
    // With expandedOnly set, a collapsed row is still visited but its children are skipped. Those
    // children may keep rectangles from an earlier paint, and skipping them stops hit testing from
    // matching them.
    for (; row != nullptr; row = row->next) {
        if (visit(*row))
            return row;
        if (expandedOnly && row->expanded == 0)
            continue;
        if (CFTNode* found = FindDepthFirst(row->firstChild, visit, expandedOnly))
            return found;
    }
    return nullptr;
}

// Pre-order over every row, expanded or not.
template <typename Visit> void ForEachRow(CFTNode* row, const Visit& visit)
{
    for (; row != nullptr; row = row->next) {
        visit(*row);
        ForEachRow(row->firstChild, visit);
    }
}

} // namespace

// The root is never put in m_rows, so it has no handle and is never drawn. Its firstChild heads
// the top level.
CFTCtrl::CFTCtrl() : m_pRoot(std::make_unique<CFTNode>()) {}

CFTCtrl::~CFTCtrl() = default;

CFTNode* CFTCtrl::AddRow(const QString& key, const QString& parentKey, const QString& caption, int32_t kind)
{
    // The lock is recursive, so FindRow and AddChildRow can take it again. Holding it across both
    // makes the lookup and the append one step for other threads.
    std::lock_guard guard(m_lock);
    return AddChildRow(FindRow(parentKey), key, caption, kind);
}

CFTNode* CFTCtrl::AddChildRow(CFTNode* parent, const QString& key, const QString& caption, int32_t kind)
{
    // The lock is scoped so that RequestRepaint runs after it is released.
    CFTNode* added = nullptr;
    {
        std::lock_guard guard(m_lock);
        if (parent == nullptr)
            parent = m_pRoot.get();
        auto row = std::make_unique<CFTNode>();
        row->caption = caption;
        row->kind = kind;
        row->key = key;
        row->parent = parent;
        // Walking a pointer-to-pointer handles an empty child list and a non-empty one the same
        // way, appending at the end.
        CFTNode** slot = &parent->firstChild;
        while (*slot != nullptr)
            slot = &(*slot)->next;
        *slot = row.get();
        added = row.get();
        // m_rows owns the row from here on, and its index plus one is its handle. Duplicate keys
        // are accepted.
        m_rows.push_back(std::move(row));
    }
    RequestRepaint();
    return added;
}

CFTNode* CFTCtrl::FindRow(const QString& key) const
{
    std::lock_guard guard(m_lock);
    // Searches collapsed rows too. With duplicate keys, the first row depth-first wins.
    return FindDepthFirst(
        m_pRoot.get(), [&key](const CFTNode& row) { return row.key == key; }, false);
}

// A linear scan. For example, the third row made gets handle 3. The root, null and rows not owned
// here give 0.
uint32_t CFTCtrl::HandleOf(const CFTNode* row) const
{
    std::lock_guard guard(m_lock);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return static_cast<uint32_t>(i + 1);
    return 0;
}

CFTNode* CFTCtrl::RowOf(uint32_t handle) const
{
    std::lock_guard guard(m_lock);
    // Handle 0 and handles past the end give null rather than indexing out of range.
    if (handle == 0 || handle > m_rows.size())
        return nullptr;
    return m_rows[handle - 1].get();
}

void CFTCtrl::SampleSpeeds()
{
    std::lock_guard guard(m_lock);
    // Visits every row, and SampleSpeed itself ignores rows not in state 1.
    ForEachRow(m_pRoot->firstChild, [](CFTNode& row) { row.SampleSpeed(); });
}

void CFTCtrl::SortRows()
{
    std::lock_guard guard(m_lock);
    SortChildren(*m_pRoot);
}

CFTNode* CFTCtrl::HitTest(QPoint point, CIconSet** iconSet) const
{
    std::lock_guard guard(m_lock);
    // The test area starts at kRowGap rather than the row's indent, so a click on the left part of
    // the filled box still hits nested rows. Rows never painted have a null rectangle and never
    // match.
    CFTNode* row = FindDepthFirst(
        m_pRoot->firstChild,
        [point](const CFTNode& candidate) {
            QRect area = candidate.rowRect;
            area.setLeft(kRowGap);
            return !candidate.rowRect.isNull() && area.contains(point);
        },
        true);
    // When an icon set is asked for, the first one whose recorded area holds the point is
    // returned.
    if (iconSet != nullptr) {
        *iconSet = nullptr;
        if (row != nullptr)
            for (CIconSet& set : row->iconSets)
                if (set.area.contains(point)) {
                    *iconSet = &set;
                    break;
                }
    }
    return row;
}

CFTNode* CFTCtrl::SelectedRow() const
{
    std::lock_guard guard(m_lock);
    return FindDepthFirst(
        m_pRoot->firstChild, [](const CFTNode& row) { return row.selected != 0; }, false);
}

void CFTCtrl::SetTextFont(int points, bool bold, bool italic, const QString& face, int quality)
{
    static constexpr BYTE kQualities[] = {DEFAULT_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY};
    // Qualities outside 0..2 fall back to the default.
    const BYTE fontQuality = quality >= 0 && quality <= 2 ? kQualities[quality] : DEFAULT_QUALITY;
    CClientDC measure(this);
    // A negative height asks for character height in pixels. For example, 9 points at 96 dpi gives
    // -MulDiv(9, 96, 72) = -12.
    const int height = -MulDiv(points, measure.GetDeviceCaps(LOGPIXELSY), 72);
    // The old fonts are deleted before recreating, because CreateFont on a font object that still
    // holds one would not replace it.
    m_mainFont.DeleteObject();
    m_boldFont.DeleteObject();
    m_italicFont.DeleteObject();
    m_mainFont.CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                          fontQuality, 0, face);
    m_boldFont.CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, fontQuality, 0, face);
    m_italicFont.CreateFont(height, 0, 0, 0, FW_NORMAL, 1, 0, 0, DEFAULT_CHARSET, 0, 0, fontQuality, 0, face);
    CFont* old = measure.SelectObject(&m_mainFont);
    // "Xjq" spans capital, ascender and descender height. The extra 4 pixels set the scroll line
    // step.
    m_nLineHeight = measure.GetTextExtent(QStringLiteral("Xjq")).cy + 4;
    measure.SelectObject(old);
}

void CFTCtrl::RequestRepaint()
{
    // The lambda is queued to the control's thread, so any thread may call this. The QPointer
    // skips the call if the control was destroyed first, and the handle check skips it before the
    // window exists.
    QPointer<CFTCtrl> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self != nullptr && self->GetSafeHwnd() != nullptr)
                self->Invalidate(FALSE);
        },
        Qt::QueuedConnection);
}

void CFTCtrl::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // Mouse tracking delivers moves without a button held. Strong focus lets arrow keys reach
    // OnKeyDown.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

BOOL CFTCtrl::OnEraseBkgnd(CDC*)
{
    // Erasing is skipped because OnPaint fills the whole client area itself.
    return TRUE;
}

void CFTCtrl::OnPaint()
{
    // The lock is held through painting because drawing writes each row's rowRect and icon areas.
    std::lock_guard guard(m_lock);
    SortChildren(*m_pRoot);
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    int total = 0;
    {
        // The inner scope ends the memory DC before the scroll bar is touched.
        CMemDC dc(&paint, &client);
        dc.FillSolidRect(&client, m_background);
        dc.SetBkMode(TRANSPARENT);
        CFont* old = dc.SelectObject(&m_mainFont);
        if (m_pRoot->firstChild != nullptr)
            total = DrawRows(dc, m_pRoot->firstChild, client.left + m_nIndent, m_nMargin - GetScrollPos(SB_VERT),
                             client.right - m_nMargin);
        // Every drawn row adds at least its height plus gap, so total is 0 only when there are no
        // top-level rows.
        if (total == 0)
            DrawEmptyList(dc, client);
        dc.SelectObject(old);
    }
    if (total != m_nTotalHeight) {
        // This records whether the old height needed a scroll bar. If the new height flips that,
        // the bar appears or disappears and the client width changes, so another paint is queued.
        const bool neededBar = m_nTotalHeight + kListScrollExtra > client.Height();
        m_nTotalHeight = total;
        ResetScrollBar();
        if (neededBar != (total + kListScrollExtra > client.Height()))
            Invalidate(FALSE);
    }
}

int CFTCtrl::DrawRows(CDC& dc, CFTNode* row, int x, int y, int right)
{
    int used = 0;
    for (; row != nullptr; row = row->next)
        used += DrawRow(dc, *row, x, y + used, right);
    return used;
}

// Returns the vertical space used: the row's height, the gap, and all visible descendants when the
// row is expanded.
int CFTCtrl::DrawRow(CDC& dc, CFTNode& row, int x, int y, int right)
{
    const int height = row.kind == CFTNode::kTransfer ? kTransferRowHeight : kFileRowHeight;
    row.rowRect = QRect(QPoint(x, y), QPoint(right - 1, y + height - 1));
    const RowColours colours = ColoursOf(row);
    if (colours.filled) {
        CPen pen(PS_SOLID, 1, colours.fill);
        CBrush brush(colours.fill);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        // The fill box starts at kRowGap whatever the indent, so nested rows fill from the same
        // left edge.
        const CRect box(kRowGap, y, right, y + height);
        dc.RoundRect(&box, CPoint(m_nCornerRadius, m_nCornerRadius));
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
    }
    dc.SetTextColor(colours.text);

    int captionLeft = x;
    // Counts the left-side sets to find where the caption starts. For example, at x = 8 two left
    // icons end at 8 + 36 = 44, and the caption starts at 46.
    const int iconsEnd =
        x + kIconStep * static_cast<int>(std::count_if(row.iconSets.begin(), row.iconSets.end(),
                                                       [](const CIconSet& set) { return set.placement == 1; }));
    DrawIconSets(dc, row, 1, x, y);
    if (iconsEnd > x)
        captionLeft = iconsEnd + 2;
    // The caption box ends at kCaptionEnd, or at its own start if icons pushed past that. It uses
    // the file row height, so on transfer rows the caption sits on the first line.
    CRect caption(captionLeft, y, std::max(captionLeft, kCaptionEnd), y + kFileRowHeight);
    dc.DrawText(row.caption, &caption, kLineFormat);

    // File rows put the status in a fixed column on their one line, while transfer rows use their
    // second line.
    const CRect status = row.kind == CFTNode::kFile
                             ? CRect(kFileStatusLeft, y, kFileStatusRight, y + kFileRowHeight)
                             : CRect(captionLeft, y + kFileRowHeight, right, y + kTransferRowHeight);
    PaintStatus(dc, row, status);

    CRect size(kSizeLeft, y, kSizeRight, y + kFileRowHeight);
    dc.DrawText(FormatSize(row.SizeShown()), &size, kLineFormat);
    DrawIconSets(dc, row, 2, right, y);

    // The recorded rectangle grows by the gap, so clicks between rows still hit the row above.
    row.rowRect.setBottom(row.rowRect.bottom() + kRowGap);
    int used = height + kRowGap;
    if (row.expanded != 0 && row.firstChild != nullptr)
        used += DrawRows(dc, row.firstChild, x + m_nIndent, y + used, right);
    return used;
}

void CFTCtrl::DrawIconSets(CDC& dc, CFTNode& row, int side, int x, int y)
{
    int place = 0;
    for (CIconSet& set : row.iconSets) {
        if (set.placement != side)
            continue;
        // Side 1 grows rightwards from x, and the other side grows leftwards from it. For example,
        // with right at 500 the first right icon sits at 482 and the second at 464.
        const int left = side == 1 ? x + place * kIconStep : x - kIconStep * (place + 1);
        const int top = side == 1 ? y + 2 : y + 8;
        set.area = QRect(left, top, kIconSize, kIconSize);
        ++place;
        // Indexes outside the image lists draw nothing. The overlay is drawn after the status
        // image, so it lands on top.
        if (set.currentStatus >= 0 && set.currentStatus < static_cast<int32_t>(set.statusImages.size()))
            set.statusImages[set.currentStatus]->image.Draw(&dc, left, top, kIconSize, kIconSize);
        if (set.currentOverlay >= 0 && set.currentOverlay < static_cast<int32_t>(set.overlayImages.size()))
            set.overlayImages[set.currentOverlay]->image.Draw(&dc, left, top, kIconSize, kIconSize);
    }
}

void CFTCtrl::PaintStatus(CDC& dc, const CFTNode& row, const CRect& area)
{
    CRect text = area;
    dc.DrawText(row.StateText(), &text, kLineFormat);
    // Only states 1 and 32 show a speed, and only 32 also shows a percentage.
    if (row.state != 1 && row.state != 32)
        return;
    QString speed = row.speedText;
    // A transferring transfer row shows its first child's speed while that child is transferring,
    // and nothing otherwise.
    if (row.state == 1 && row.kind == CFTNode::kTransfer && row.firstChild != nullptr)
        speed = row.firstChild->state == 1 ? row.firstChild->speedText : QString();
    CRect speedArea(area.left + kSpeedOffset, area.top, area.left + kPercentOffset, area.bottom);
    dc.DrawText(speed, &speedArea, kLineFormat);
    if (row.state != 32)
        return;
    // The percentage text gets a colour set apart for each kind, and the previous colour is
    // restored afterwards.
    const COLORREF old = dc.SetTextColor(row.kind == CFTNode::kFile ? 0x000000 : 0xFFFFFF);
    CRect percent(area.left + kPercentOffset, area.top, area.left + kPercentOffset + kPercentWidth, area.bottom);
    // %.0f rounds, so 99.6 shows as "100%".
    dc.DrawText(QString::asprintf("%.0f%%", row.Percentage()), &percent, kLineFormat | DT_CENTER);
    dc.SetTextColor(old);
}

void CFTCtrl::DrawEmptyList(CDC& dc, const CRect& client)
{
    // Without an image, width and height are 0, so the text starts at mid-height plus the gap.
    const int imageLeft = (client.Width() - m_emptyImage.width()) / 2;
    const int imageTop = (client.Height() - m_emptyImage.height()) / 2;
    if (!m_emptyImage.isNull())
        dc.Painter()->drawImage(imageLeft, imageTop, m_emptyImage);
    dc.SetTextColor(0x000000);
    const int textTop = imageTop + m_emptyImage.height() + kEmptyTextGap;
    CRect text(client.left, textTop, client.right, textTop + kEmptyTextHeight);
    dc.DrawText(QStringLiteral("Brak aktywnych transferów plików."), &text, DT_CENTER | DT_TOP | DT_NOPREFIX);
}

void CFTCtrl::ResetScrollBar()
{
    // The flag keeps OnSize from refitting again when fitting the bar resizes the client area.
    m_bInScrollUpdate = true;
    FitListScrollBar(*this, m_nTotalHeight);
    m_bInScrollUpdate = false;
}

void CFTCtrl::OnSize(UINT type, int cx, int cy)
{
    if (!m_bInScrollUpdate)
        ResetScrollBar();
    CStatic::OnSize(type, cx, cy);
}

void CFTCtrl::OnVScroll(UINT code, UINT position, QWidget*)
{
    // ListScrollTarget works out the new position from the scroll code, using the measured line
    // height as the line step.
    SetScrollPos(SB_VERT, ListScrollTarget(*this, code, position, m_nLineHeight));
    Invalidate(FALSE);
}

BOOL CFTCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // The remainder is dropped. A negative delta scrolls down one line per step.
    const int lines = std::abs(delta) / kWheelUnitsPerLine;
    for (int line = 0; line < lines; ++line)
        OnVScroll(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
    return TRUE;
}

void CFTCtrl::ClearSelection()
{
    // Takes no lock itself, and both callers already hold m_lock.
    ForEachRow(m_pRoot->firstChild, [](CFTNode& row) { row.selected = 0; });
}

void CFTCtrl::Report(CFTNode* row, UINT message, const CIconSet* iconSet)
{
    // Does nothing when no callback is set.
    if (m_clickCallback)
        m_clickCallback(row, GetParent(), message, iconSet);
}

void CFTCtrl::OnLButtonDown(UINT, CPoint point)
{
    CFTNode* row = nullptr;
    CIconSet* iconSet = nullptr;
    {
        std::lock_guard guard(m_lock);
        // A left click clears every selection first, so clicking empty space leaves nothing
        // selected.
        ClearSelection();
        row = HitTest(QPoint(point.x, point.y), &iconSet);
        if (row != nullptr) {
            row->selected = 1;
            if (iconSet != nullptr && iconSet->name == kGroupSet)
                row->ToggleExpanded();
        }
    }
    // Focus, report and repaint happen after the lock is released.
    SetFocus();
    if (row != nullptr)
        Report(row, kLeftDown, iconSet);
    Invalidate(FALSE);
}

void CFTCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    CFTNode* row = nullptr;
    {
        std::lock_guard guard(m_lock);
        row = HitTest(QPoint(point.x, point.y));
        // Only transfer rows expand on double click. File rows are still reported.
        if (row != nullptr && row->kind == CFTNode::kTransfer)
            row->ToggleExpanded();
    }
    if (row == nullptr) {
        CStatic::OnLButtonDblClk(flags, point);
        return;
    }
    Invalidate(FALSE);
    Report(row, kLeftDoubleClick, nullptr);
}

void CFTCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    // Only HitTest's own locking applies here, and misses go to the base class.
    CFTNode* row = HitTest(QPoint(point.x, point.y));
    if (row == nullptr) {
        CStatic::OnLButtonUp(flags, point);
        return;
    }
    Report(row, kLeftUp, nullptr);
}

void CFTCtrl::OnRButtonDown(UINT, CPoint point)
{
    CFTNode* row = nullptr;
    {
        std::lock_guard guard(m_lock);
        row = HitTest(QPoint(point.x, point.y));
        // An already selected row keeps the selection as it is. A miss keeps it as well, unlike a
        // left click.
        if (row != nullptr && row->selected == 0) {
            ClearSelection();
            row->selected = 1;
        }
    }
    if (row != nullptr)
        Report(row, kRightDown, nullptr);
    Invalidate(FALSE);
}

void CFTCtrl::OnRButtonUp(UINT, CPoint point)
{
    if (CFTNode* row = HitTest(QPoint(point.x, point.y)))
        Report(row, kRightUp, nullptr);
    Invalidate(FALSE);
}

void CFTCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_DOWN) {
        std::lock_guard guard(m_lock);
        if (CFTNode* row = SelectedRow()) {
            // Moves into the children of an expanded row, otherwise to the next sibling, otherwise
            // to the parent's next sibling. The climb is one level only, so when the parent is
            // also last nothing moves.
            CFTNode* next = row->expanded != 0 && row->firstChild != nullptr ? row->firstChild : row->next;
            if (next == nullptr && row->parent != nullptr)
                next = row->parent->next;
            if (next != nullptr) {
                row->selected = 0;
                next->selected = 1;
            }
        }
    }
    if (key == VK_DOWN || key == VK_UP)
        Invalidate(FALSE);
    CStatic::OnKeyDown(key, repeat, flags);
}

UINT CFTCtrl::OnGetDlgCode()
{
    // Asks the dialog to pass arrow keys to the control instead of using them for navigation.
    return DLGC_WANTARROWS;
}
