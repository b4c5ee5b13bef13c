/*
 * Implements a list box window on a QListWidget child, the View. The public methods send LB_
 * messages to the window, and DefWindowProc passes them to ListMessage while m_nProgramChanges is
 * raised, so the selection hook sends LBN_SELCHANGE only for the user's changes. Each item keeps
 * its text, the caller's data under kDataRole and, in LBS_OWNERDRAWVARIABLE lists, its measured
 * height under kHeightRole. The Delegate takes row heights from Height and, for owner-drawn lists,
 * lets PaintItem call DrawItem. PreSubclassWindow makes the view, which every list message then
 * uses.
 */
#include "ListBox.h"

#include "Color.h"
#include "System.h"

#include <QFrame>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Largest height LB_SETITEMHEIGHT accepts.
constexpr UINT kMaxItemHeight = 255;
// Item role for the caller's item data, stored as a quintptr.
constexpr int kDataRole = Qt::UserRole;
// Item role for a variable owner-drawn row's measured height.
constexpr int kHeightRole = Qt::UserRole + 1;

} // namespace

// Qt's list widget, whose viewport is painted on the list box's brush.
class CListBox::View : public QListWidget
{
public:
    explicit View(CListBox& owner) : QListWidget(&owner), m_owner(owner) {}

    // Qt lays the rows out on its next turn; the list box answers for their places at once.
    using QAbstractItemView::executeDelayedItemsLayout;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This scope closes the background painter before QListWidget paints, since a device
            // takes one active painter at a time.
            QPainter painter(viewport());
            m_owner.PaintBackground(painter, event->rect());
        }
        QListWidget::paintEvent(event);
    }

private:
    CListBox& m_owner;
};

// Rows as wide as the view and as high as the list box measured them; owner-drawn rows painted by the owner.
class CListBox::Delegate : public QStyledItemDelegate
{
public:
    Delegate(CListBox& owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_owner.OwnerDrawn())
            m_owner.PaintItem(painter, option, index.row());
        else
            QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only the height counts here: the row's stored height or the list's default.
        return QSize(0, m_owner.Height(index.row()));
    }

private:
    CListBox& m_owner;
};

const QString CListBox::windowClass = QStringLiteral("ListBox");

CListBox::CListBox()
{
    // The class is registered once per process, with CS_DBLCLKS for double clicks and the arrow
    // cursor.
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
}

CListBox::~CListBox()
{
    // The view goes while this window is whole; emptying it is no change of the user's.
    ++m_nProgramChanges;
    delete m_pView;
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, QString(), style, rect, parent, id);
}

QListView* CListBox::GetListView() const
{
    return m_pView;
}

int CListBox::AddString(const QString& text)
{
    // The text goes by address in lParam, and ListMessage reads it back during the send. Answers
    // the new index, LB_ERR or LB_ERRSPACE.
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text)));
}

int CListBox::InsertString(int index, const QString& text)
{
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text)));
}

int CListBox::DeleteString(UINT index)
{
    return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}

int CListBox::GetCount() const
{
    // SendMessage is not const, hence the cast; LB_GETCOUNT changes nothing.
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT));
}

int CListBox::GetText(int index, QString& text) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXT, static_cast<WPARAM>(index),
                                                                     reinterpret_cast<LPARAM>(&text)));
}

int CListBox::GetTextLen(int index) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

void* CListBox::GetItemDataPtr(int index) const
{
    return reinterpret_cast<void*>(GetItemData(index));
}

int CListBox::SetItemDataPtr(int index, void* data)
{
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL));
}

int CListBox::SetCurSel(int select)
{
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(select)));
}

int CListBox::GetTopIndex() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTOPINDEX));
}

int CListBox::SetTopIndex(int index)
{
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)));
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index),
                                                                     reinterpret_cast<LPARAM>(rect)));
}

int CListBox::GetItemHeight(int index) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}

int CListBox::SetItemHeight(int index, UINT height)
{
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    const auto answer = static_cast<DWORD>(const_cast<CListBox*>(this)->SendMessage(
        LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
    // The answer's high word is 1 when the point is outside every item; its low word is the item
    // index.
    outside = HIWORD(answer);
    return LOWORD(answer);
}

// Overridden by owner-drawn subclasses; by default an owner-drawn row paints nothing over the
// background.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

// By default the measured height stays the font height it was given.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListBox::PreCreateWindow(CREATESTRUCT& cs)
{
    // The view shows the scroll bar; the window keeps none of its own beside it.
    m_bVerticalBar = (cs.style & WS_VSCROLL) != 0;
    cs.style &= ~WS_VSCROLL;
    return CWnd::PreCreateWindow(cs);
}

void CListBox::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    // The view is made once; a later subclassing only reapplies the style-dependent settings
    // below.
    if (m_pView == nullptr) {
        m_pView = new View(*this);
        m_pView->setItemDelegate(new Delegate(*this, m_pView));
        m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        m_pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pView->viewport()->setAutoFillBackground(false);
        QObject::connect(m_pView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // Changes made inside a list message or on destruction are not reported.
            if (m_nProgramChanges == 0)
                Notify(LBN_SELCHANGE);
        });
    }
    Qt::ScrollBarPolicy bar = Qt::ScrollBarAlwaysOff;
    // Without WS_VSCROLL the bar stays hidden. LBS_DISABLENOSCROLL keeps it always on; otherwise
    // it shows as needed.
    if (m_bVerticalBar)
        bar = (GetStyle() & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    m_pView->setVerticalScrollBarPolicy(bar);
    // WS_BORDER draws a frame round the rows; without it the view fills the window.
    m_pView->setFrameStyle((GetStyle() & WS_BORDER) ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    // A list box takes the focus when clicked, and from the Tab key with WS_TABSTOP.
    m_pView->setFocusPolicy((GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Only now the view becomes the window's focus proxy: a proxy takes the focus policy its window is given.
    setFocusPolicy(Qt::NoFocus);
    // The view becomes the window's control only when none is set yet.
    if (GetControl() == nullptr)
        SetControl(m_pView);
}

bool CListBox::Valid(int index) const
{
    return index >= 0 && index < m_pView->count();
}

int CListBox::DefaultItemHeight() const
{
    // The height is cached; a font change clears it and LB_SETITEMHEIGHT sets it.
    if (m_nItemHeight > 0)
        return m_nItemHeight;
    int height = QFontMetrics(font()).height();
    if (GetStyle() & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = GetDlgCtrlID();
        measure.itemWidth = static_cast<UINT>(MeasureWidth());
        measure.itemHeight = static_cast<UINT>(height);
        // For a fixed owner-drawn list, MeasureItem runs once per cache fill and may change the
        // font height it is given.
        const_cast<CListBox*>(this)->MeasureItem(&measure);
        height = static_cast<int>(measure.itemHeight);
    }
    // Heights below 1 become 1, so a MeasureItem answering 0 stores 1.
    const_cast<CListBox*>(this)->m_nItemHeight = std::max(height, 1);
    return m_nItemHeight;
}

int CListBox::Height(int index) const
{
    // Variable owner-drawn rows use their own height; an invalid index falls back to the default.
    if ((GetStyle() & LBS_OWNERDRAWVARIABLE) && Valid(index))
        return m_pView->item(index)->data(kHeightRole).toInt();
    return DefaultItemHeight();
}

int CListBox::MeasureWidth() const
{
    // The rows are as wide as the window less the view's frame and a scroll bar shown.
    int width = this->width() - 2 * m_pView->frameWidth();
    // With a 200-wide window, a 2-pixel frame and a 16-pixel bar hint, rows measure 200 - 4 - 16 =
    // 180.
    if (ScrollBarShown())
        width -= m_pView->verticalScrollBar()->sizeHint().width();
    return std::max(width, 0);
}

bool CListBox::ScrollBarShown() const
{
    switch (m_pView->verticalScrollBarPolicy()) {
    case Qt::ScrollBarAlwaysOn:
        return true;
    case Qt::ScrollBarAlwaysOff:
        return false;
    default:
        break;
    }
    // Non-variable lists with an as-needed bar are treated as having no bar here.
    if (!(GetStyle() & LBS_OWNERDRAWVARIABLE))
        return false;
    // Qt shows a bar as needed once it lays the rows out; whether the rows so far need it is known now.
    int rows = 0;
    // Sums row heights until they pass the window's height. In a 100-high window with 40-high
    // rows, the loop stops after three rows at 120, so the bar counts as shown.
    for (int i = 0; i < m_pView->count() && rows <= height(); ++i)
        rows += Height(i);
    return rows > height();
}

LRESULT CListBox::Insert(int index, const QString& text)
{
    const int count = m_pView->count();
    // Both -1 and the count append; anything else outside 0 to count is LB_ERR.
    if (index == -1)
        index = count;
    if (index < 0 || index > count)
        return LB_ERR;
    QListWidgetItem* item = nullptr;
    try {
        // The unique_ptr frees the item if it cannot be inserted, and ownership is released once
        // the view holds it. Allocation failure answers LB_ERRSPACE.
        auto made = std::make_unique<QListWidgetItem>(text);
        made->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_pView->insertItem(index, made.get());
        item = made.release();
    } catch (const std::bad_alloc&) {
        return LB_ERRSPACE;
    }
    // Each variable row is measured once, at insertion, with its index and the font height as
    // starting value; heights below 1 become 1.
    if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = GetDlgCtrlID();
        measure.itemID = static_cast<UINT>(index);
        measure.itemWidth = static_cast<UINT>(MeasureWidth());
        measure.itemHeight = static_cast<UINT>(QFontMetrics(font()).height());
        MeasureItem(&measure);
        item->setData(kHeightRole, std::max(static_cast<int>(measure.itemHeight), 1));
    }
    return index;
}

LRESULT CListBox::Delete(int index)
{
    if (!Valid(index))
        return LB_ERR;
    // takeItem only detaches the item, so it is deleted here; the answer is the count left.
    delete m_pView->takeItem(index);
    return m_pView->count();
}

LRESULT CListBox::SetCurrent(int index)
{
    if (index == -1) {
        // -1 clears the selection and still answers LB_ERR.
        m_pView->selectionModel()->clearSelection();
        return LB_ERR;
    }
    if (!Valid(index))
        return LB_ERR;
    m_pView->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

LRESULT CListBox::ItemFromPointMessage(LPARAM lParam) const
{
    const int count = m_pView->count();
    if (count == 0)
        return MAKELONG(0, 1);
    const QWidget* viewport = m_pView->viewport();
    // The point is in list box coordinates; mapping it into the viewport removes the frame offset.
    const QPoint point = viewport->mapFrom(this, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    const QModelIndex hit = m_pView->indexAt(point);
    if (hit.isValid() && viewport->rect().contains(point))
        return MAKELONG(static_cast<WORD>(hit.row()), 0);
    // A point outside the rows is clamped into the viewport, and the row found there is reported
    // as outside. Below the last row none is found, so with 3 rows the answer is row 2 with high
    // word 1.
    const QPoint inside(std::clamp(point.x(), 0, std::max(viewport->width() - 1, 0)),
                        std::clamp(point.y(), 0, std::max(viewport->height() - 1, 0)));
    const QModelIndex nearest = m_pView->indexAt(inside);
    return MAKELONG(static_cast<WORD>(nearest.isValid() ? nearest.row() : count - 1), 1);
}

void CListBox::Scroll(UINT code, int position)
{
    // Lays out pending rows first, so the bar's range and steps match the current items.
    m_pView->executeDelayedItemsLayout();
    QScrollBar* bar = m_pView->verticalScrollBar();
    switch (code) {
    case SB_LINEUP:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case SB_LINEDOWN:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case SB_PAGEUP:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case SB_PAGEDOWN:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case SB_TOP:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case SB_BOTTOM:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The view scrolls by whole items: a position is the index of the top item.
        bar->setValue(position);
        break;
    default:
        break;
    }
}

void CListBox::Notify(UINT code)
{
    // Only with LBS_NOTIFY: WM_COMMAND goes to the parent with the control ID in the low word, the
    // code in the high word and this window as lParam.
    if (!(GetStyle() & LBS_NOTIFY))
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
}

bool CListBox::event(QEvent* event)
{
    // Clears the cached default height, so the next query measures with the new font.
    if (event->type() == QEvent::FontChange)
        m_nItemHeight = 0;
    return CWnd::event(event);
}

void CListBox::PaintBackground(QPainter& painter, const QRect& area)
{
    HBRUSH brush = nullptr;
    if (CWnd* parent = GetParent()) {
        CDC dc;
        dc.CreateInfoDC(this);
        // The parent may answer a brush, given an information DC for this window.
        brush = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(&dc),
                                                             reinterpret_cast<LPARAM>(static_cast<HWND>(this))));
    }
    // No brush, or one without a handle, falls back to the system window colour; a hollow brush
    // leaves the area unpainted.
    if (brush == nullptr || brush->GetSafeHandle() == nullptr)
        brush = GetSysColorBrush(COLOR_WINDOW);
    if (!brush->IsHollow())
        painter.fillRect(area, QColorFromColorRef(brush->Color()));
}

void CListBox::PaintItem(QPainter* painter, const QStyleOptionViewItem& option, int index)
{
    // Save and restore keep DrawItem's changes to the painter from reaching later rows.
    painter->save();
    CDC dc;
    dc.AttachWindowPaint(m_pView->viewport(), painter, option.rect);
    DRAWITEMSTRUCT drawItem;
    drawItem.CtlType = ODT_LISTBOX;
    drawItem.CtlID = GetDlgCtrlID();
    drawItem.itemID = static_cast<UINT>(index);
    drawItem.itemAction = ODA_DRAWENTIRE;
    drawItem.itemState = ((option.state & QStyle::State_Selected) ? ODS_SELECTED : 0) |
                         ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0) |
                         ((option.state & QStyle::State_Enabled) ? 0 : ODS_DISABLED);
    drawItem.hwndItem = this;
    drawItem.hDC = dc.m_hDC;
    drawItem.rcItem = CRect::FromQRect(option.rect);
    // The caller's item data, or 0 when none was set.
    drawItem.itemData = m_pView->item(index)->data(kDataRole).value<quintptr>();
    DrawItem(&drawItem);
    painter->restore();
}

LRESULT CListBox::ListMessage(UINT message, int index, LPARAM lParam)
{
    switch (message) {
    case LB_ADDSTRING:
        return Insert(-1, *reinterpret_cast<const QString*>(lParam));
    case LB_INSERTSTRING:
        return Insert(index, *reinterpret_cast<const QString*>(lParam));
    case LB_DELETESTRING:
        return Delete(index);
    case LB_RESETCONTENT:
        m_pView->clear();
        return 0;
    case LB_GETCOUNT:
        return m_pView->count();
    case LB_GETTEXT:
        if (!Valid(index) || lParam == 0)
            return LB_ERR;
        *reinterpret_cast<QString*>(lParam) = m_pView->item(index)->text();
        // Answers the text's length in QString units, which are UTF-16 code units.
        return m_pView->item(index)->text().size();
    case LB_GETTEXTLEN:
        return Valid(index) ? m_pView->item(index)->text().size() : LB_ERR;
    case LB_GETITEMDATA:
        return Valid(index) ? static_cast<LRESULT>(m_pView->item(index)->data(kDataRole).value<quintptr>()) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(index))
            return LB_ERR;
        m_pView->item(index)->setData(kDataRole, QVariant::fromValue(static_cast<quintptr>(lParam)));
        return LB_OKAY;
    case LB_SETCURSEL:
        return SetCurrent(index);
    case LB_GETCURSEL: {
        const QModelIndexList selected = m_pView->selectionModel()->selectedIndexes();
        // Single selection leaves at most one row selected.
        return selected.isEmpty() ? LB_ERR : selected.first().row();
    }
    case LB_GETTOPINDEX: {
        // The top index is the row at the viewport's top-left corner, or 0 when none is there.
        const QModelIndex top = m_pView->indexAt(QPoint(0, 0));
        return top.isValid() ? top.row() : 0;
    }
    case LB_SETTOPINDEX:
        if (!Valid(index))
            return LB_ERR;
        m_pView->scrollTo(m_pView->model()->index(index, 0), QAbstractItemView::PositionAtTop);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        if (!Valid(index) || lParam == 0)
            return LB_ERR;
        // visualRect is in viewport coordinates; the shift below moves it into the list box's.
        const QRect place = m_pView->visualRect(m_pView->model()->index(index, 0));
        *reinterpret_cast<RECT*>(lParam) =
            CRect::FromQRect(place.translated(m_pView->viewport()->mapTo(this, QPoint(0, 0))));
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        // Fixed lists ignore the index and answer the shared height.
        if ((GetStyle() & LBS_OWNERDRAWVARIABLE) && !Valid(index))
            return LB_ERR;
        return Height(index);
    case LB_SETITEMHEIGHT:
        // Heights must lie from 1 to 255.
        if (static_cast<UINT>(lParam) > kMaxItemHeight || lParam == 0)
            return LB_ERR;
        if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
            if (!Valid(index))
                return LB_ERR;
            m_pView->item(index)->setData(kHeightRole, static_cast<int>(lParam));
        } else {
            m_nItemHeight = static_cast<int>(lParam);
        }
        // Lays the rows out again, so the new height shows at once.
        m_pView->doItemsLayout();
        return LB_OKAY;
    case LB_ITEMFROMPOINT:
        return ItemFromPointMessage(lParam);
    default:
        return CWnd::DefWindowProc(message, static_cast<WPARAM>(index), lParam);
    }
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is read as signed, so -1 passes through as index -1.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    // Relies on the LB_ messages handled lying between LB_ADDSTRING and LB_ITEMFROMPOINT in
    // number.
    if (message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT) {
        // The program's own changes of the list notify nobody.
        ++m_nProgramChanges;
        const LRESULT result = ListMessage(message, index, lParam);
        // Decremented after the call, so nested messages keep the count above 0.
        --m_nProgramChanges;
        return result;
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        // A click gives the list box the focus before the default handling.
        SetFocus();
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        CWnd::DefWindowProc(message, wParam, lParam);
        // LBN_DBLCLK goes out after the default handling of the click.
        Notify(LBN_DBLCLK);
        return 0;
    case WM_VSCROLL:
        // The low word is the scroll code; the high word is the thumb position.
        Scroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DESTROY:
        // Clearing on destruction counts as a program change, so it sends no LBN_SELCHANGE.
        ++m_nProgramChanges;
        m_pView->clear();
        --m_nProgramChanges;
        return 0;
    case WM_GETDLGCODE:
        // Dialogs leave arrow keys and characters to the list box.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        // The view covers the window and paints the background itself.
        return 1;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
