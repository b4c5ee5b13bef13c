/*
 * A combo box on QComboBox that speaks the CB_ messages: SendMessage reads wParam as an index and
 * lParam as a QString pointer or a data value, then calls the matching method. Each item carries a
 * qulonglong in Qt's item data as its data slot. AddString keeps a sorted list in order by
 * inserting at a binary-searched place. User picks reach the parent as WM_COMMAND through
 * NotifyParent, while SetCurSel and InsertString run with signals blocked.
 */
#include "ComboBox.h"

#include "Wnd.h"

#include <QWheelEvent>

namespace {

bool IsIndex(const QComboBox& combo, int index)
{
    return index >= 0 && index < combo.count();
}

} // namespace

CComboBox::CComboBox(QWidget* parent) : QComboBox(parent)
{
    // Takes the focus from Tab and from clicks; the rule in wheelEvent depends on it.
    setFocusPolicy(Qt::StrongFocus);
    // activated fires only when the user picks, never for setCurrentIndex, so SetCurSel tells the
    // parent nothing.
    QObject::connect(this, &QComboBox::activated, this, [this] { NotifyParent(CBN_SELCHANGE); });
}

CComboBox::~CComboBox() = default;

BOOL CComboBox::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    // CBS_DROPDOWNLIST (3) contains the CBS_DROPDOWN bit (2), so both low bits are tested: 2 gives
    // an editable box, 3 a plain list.
    setEditable((style & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
    m_bSort = (style & CBS_SORT) != 0;
    // RECT's right and bottom edges are exclusive: (10,10,110,30) gives a 100 by 20 box.
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    CWnd::SetDlgCtrlID(this, id);
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

int CComboBox::AddString(const QString& text)
{
    // -1 appends, both when the list is unsorted and when the text sorts after every item.
    return InsertString(m_bSort ? SortedPlace(text) : -1, text);
}

// The items that AddString placed are in order, so a binary search finds the first one after the text.
int CComboBox::SortedPlace(const QString& text) const
{
    // Example: items "a" and "c" with text "B": middle 1 ("c" after "B") sets high to 1, then
    // middle 0 ("a" not after it) sets low to 1, so "B" goes in at 1. Equal texts go after those
    // already there.
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (itemText(middle).compare(text, Qt::CaseInsensitive) > 0)
            high = middle;
        else
            low = middle + 1;
    }
    // A place past the end comes back as -1, which InsertString takes as append.
    return low < count() ? low : -1;
}

int CComboBox::InsertString(int index, const QString& text)
{
    // An index past the end is an error; any negative index appends.
    if (index > count())
        return static_cast<int>(CB_ERR);
    const int at = index < 0 ? count() : index;
    // Qt selects the first item added to an empty list; a drop-down list keeps having no selection.
    const QSignalBlocker quiet(this);
    const int selected = currentIndex();
    // Every item starts with data 0.
    insertItem(at, text, QVariant::fromValue<qulonglong>(0));
    if (selected < 0)
        setCurrentIndex(-1);
    return at;
}

int CComboBox::DeleteString(UINT index)
{
    if (!IsIndex(*this, static_cast<int>(index)))
        return static_cast<int>(CB_ERR);
    removeItem(static_cast<int>(index));
    // Answers the number of items left.
    return count();
}

void CComboBox::ResetContent()
{
    clear();
}

int CComboBox::GetCount() const
{
    return count();
}

int CComboBox::GetCurSel() const
{
    // No selection answers CB_ERR.
    return currentIndex() >= 0 ? currentIndex() : static_cast<int>(CB_ERR);
}

int CComboBox::SetCurSel(int select)
{
    const QSignalBlocker quiet(this);
    // An index out of range, -1 included, clears the selection and still answers CB_ERR.
    if (!IsIndex(*this, select)) {
        setCurrentIndex(-1);
        return static_cast<int>(CB_ERR);
    }
    setCurrentIndex(select);
    return select;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    if (!IsIndex(*this, index))
        return static_cast<DWORD_PTR>(CB_ERR);
    // Stored as a qulonglong, so the whole pointer-sized value comes back.
    return static_cast<DWORD_PTR>(itemData(index).toULongLong());
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    if (!IsIndex(*this, index))
        return static_cast<int>(CB_ERR);
    setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

int CComboBox::GetLBText(int index, QString& text) const
{
    if (!IsIndex(*this, index))
        return static_cast<int>(CB_ERR);
    text = itemText(index);
    // Answers the text's length in UTF-16 units.
    return static_cast<int>(text.size());
}

int CComboBox::FindStringExact(int start, const QString& text) const
{
    const int items = count();
    for (int step = 1; step <= items; ++step) {
        // The search starts after `start` and wraps. With 3 items, start 1 tries 2, 0, 1; a
        // negative start tries 0, 1, 2. An empty list skips the loop, so the % never divides by 0.
        const int index = ((start < 0 ? -1 : start) + step) % items;
        if (itemText(index).compare(text, Qt::CaseInsensitive) == 0)
            return index;
    }
    return static_cast<int>(CB_ERR);
}

LRESULT CComboBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is read as a signed index, so a -1 stays -1.
    const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    // Meaningful only for the messages that carry text; the others use lParam in their own way.
    const auto* text = reinterpret_cast<const QString*>(lParam);
    switch (message) {
    case CB_ADDSTRING:
        return text != nullptr ? AddString(*text) : CB_ERR;
    case CB_INSERTSTRING:
        return text != nullptr ? InsertString(index, *text) : CB_ERR;
    case CB_DELETESTRING:
        return DeleteString(static_cast<UINT>(wParam));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(index);
    case CB_GETITEMDATA:
        return static_cast<LRESULT>(GetItemData(index));
    case CB_SETITEMDATA:
        return SetItemData(index, static_cast<DWORD_PTR>(lParam));
    case CB_GETLBTEXT: {
        QString found;
        const int length = GetLBText(index, found);
        // For CB_GETLBTEXT, lParam must point to a QString; a null lParam gets only the length.
        if (length >= 0 && lParam != 0)
            *reinterpret_cast<QString*>(lParam) = found;
        return length;
    }
    case CB_GETLBTEXTLEN:
        return IsIndex(*this, index) ? itemText(index).size() : CB_ERR;
    case CB_FINDSTRINGEXACT:
        return text != nullptr ? FindStringExact(index, *text) : CB_ERR;
    default:
        // Unknown messages answer 0.
        return 0;
    }
}

void CComboBox::wheelEvent(QWheelEvent* event)
{
    // Ignored events go on to the parent widget, which scrolls instead.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void CComboBox::NotifyParent(UINT code)
{
    // A parent widget with no CWnd behind it leaves nobody to tell.
    CWnd* parent = CWnd::FromHandle(parentWidget());
    if (parent == nullptr)
        return;
    // wParam packs the control id (low word) and the code (high word); lParam is this list.
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(CWnd::GetDlgCtrlID(this)), static_cast<WORD>(code)),
                        reinterpret_cast<LPARAM>(this));
}
