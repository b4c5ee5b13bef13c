#include "ListCtrl.h"

#include "Wnd.h"

#include <QHeaderView>
#include <QMouseEvent>

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    header()->setStretchLastSection(false);
    QObject::connect(this, &QTreeWidget::itemSelectionChanged, this,
                     [this] { Notify(LVN_ITEMCHANGED, GetNextItem(-1, LVNI_SELECTED)); });
}

CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setSelectionMode((style & LVS_SINGLESEL) != 0 ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    CWnd::SetDlgCtrlID(this, id);
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

int CListCtrl::InsertColumn(int column, const QString& heading, int, int width)
{
    const int columns = columnCount();
    const int at = column < 0 || column > columns ? columns : column;
    QStringList labels;
    for (int index = 0; index < columns; ++index)
        labels << headerItem()->text(index);
    labels.insert(at, heading);
    setColumnCount(columns + 1);
    setHeaderLabels(labels);
    if (width >= 0)
        setColumnWidth(at, width);
    return at;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return columnWidth(column);
}

int CListCtrl::InsertItem(int item, const QString& text)
{
    if (item < 0)
        return -1;
    const int at = std::min(item, topLevelItemCount());
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(0));
    insertTopLevelItem(at, row);
    return at;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const QString& text)
{
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr || subItem < 0 || subItem >= std::max(columnCount(), 1))
        return FALSE;
    row->setText(subItem, text);
    return TRUE;
}

QString CListCtrl::GetItemText(int item, int subItem) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    return row != nullptr ? row->text(subItem) : QString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr)
        return FALSE;
    row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    const QTreeWidgetItem* row = topLevelItem(item);
    return row != nullptr ? static_cast<DWORD_PTR>(row->data(0, Qt::UserRole).toULongLong()) : 0;
}

BOOL CListCtrl::DeleteItem(int item)
{
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr)
        return FALSE;
    delete row;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return topLevelItemCount();
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    for (int item = std::max(start + 1, 0); item < topLevelItemCount(); ++item)
        if ((flags & LVNI_SELECTED) == 0 || topLevelItem(item)->isSelected())
            return item;
    return -1;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr)
        return FALSE;
    if ((mask & LVIS_FOCUSED) != 0 && (state & LVIS_FOCUSED) != 0)
        setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    if ((mask & LVIS_SELECTED) != 0)
        row->setSelected((state & LVIS_SELECTED) != 0);
    return TRUE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr)
        return FALSE;
    scrollToItem(row);
    return TRUE;
}

LRESULT CListCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto item = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case LVM_GETITEMCOUNT:
        return GetItemCount();
    case LVM_DELETEITEM:
        return DeleteItem(item);
    case LVM_DELETEALLITEMS:
        return DeleteAllItems();
    case LVM_GETNEXTITEM:
        return GetNextItem(item, static_cast<UINT>(lParam));
    default:
        return 0;
    }
}

void CListCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        Notify(NM_RCLICK, indexOfTopLevelItem(itemAt(event->position().toPoint())));
}

void CListCtrl::Notify(UINT code, int item)
{
    CWnd* parent = CWnd::FromHandle(parentWidget());
    if (parent == nullptr)
        return;
    NMLISTVIEW notice;
    notice.hdr.hwndFrom = this;
    notice.hdr.idFrom = CWnd::GetDlgCtrlID(this);
    notice.hdr.code = code;
    notice.iItem = item;
    parent->SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}
