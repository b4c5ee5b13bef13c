/*
 * CEdit makes a QLineEdit, or a template's line edit or combo box, act as an edit window. Attach
 * records which it holds and wires Qt's signals and an event filter to Notify. Notify offers each
 * notification to OnChildNotify and then sends it to the parent as WM_COMMAND. The public helpers
 * such as SetSel, GetSel and GetModify go through SendMessage into DefWindowProc. There EM_
 * messages become calls on the line edit and CB_ messages go to ComboBoxMessage. Either pointer,
 * m_pLineEdit or m_pComboBox, may be null, and every handler checks before use.
 */
#include "Edit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

const QString kEditClass = QStringLiteral("Edit");
const QString kComboBoxClass = QStringLiteral("ComboBox");

// lParam carries a QString pointer. A null pointer reads as the static empty string, whose
// reference stays valid after the call.
const QString& StringArgument(LPARAM lParam)
{
    static const QString empty;
    const auto* text = reinterpret_cast<const QString*>(lParam);
    return text != nullptr ? *text : empty;
}

// The first item after `start` (-1: from the first) whose text begins with `text`, ignoring case; the search goes
// round to the items before `start`. -1 when none does.
int FindPrefix(const QComboBox* comboBox, int start, const QString& text)
{
    // Worked example with 4 items and start 2: the search checks items 3, 0, 1, then 2, so start
    // itself comes last. A start of -1 or out of range checks 0 to 3.
    const int count = comboBox->count();
    if (count == 0)
        return -1;
    const int from = start < 0 || start >= count ? -1 : start;
    for (int step = 1; step <= count; ++step) {
        const int index = (from + step) % count;
        if (comboBox->itemText(index).startsWith(text, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

} // namespace

CEdit::CEdit() = default;

CEdit::~CEdit() = default;

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // FALSE when the window exists or a control is already attached.
    if (m_hWnd != nullptr || GetControl() != nullptr)
        return FALSE;
    auto* lineEdit = new QLineEdit;
    // WS_BORDER gives the box its frame; without it the box is flat.
    lineEdit->setFrame((style & WS_BORDER) != 0);
    Attach(lineEdit);
    return CWnd::Create(QString(), QString(), style, rect, parent, id);
}

BOOL CEdit::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (m_hWnd != nullptr || GetControl() != nullptr || parent == nullptr)
        return FALSE;
    QWidget* control = parent->GetDlgItem(id);
    // A control that already belongs to a CWnd is refused, as is any widget that is no line edit
    // or combo box.
    if (control == nullptr || FromHandle(control) != nullptr ||
        (qobject_cast<QLineEdit*>(control) == nullptr && qobject_cast<QComboBox*>(control) == nullptr))
        return FALSE;
    // Place and visibility are read before Attach takes the control over. isVisibleTo asks about
    // the parent only, so a hidden dialog still gives a visible child.
    const QRect place = control->geometry();
    const bool visible = control->isVisibleTo(parent);
    // The id moves to this window, so that the parent finds the window where it found the control.
    CWnd::SetDlgCtrlID(control, 0);
    Attach(control);
    return CWnd::Create(QString(), QString(), WS_CHILD | (visible ? WS_VISIBLE : 0), CRect::FromQRect(place), parent,
                        id);
}

void CEdit::Attach(QWidget* control)
{
    // For a combo box the line edit is its edit part, which is null when the combo box is not
    // editable.
    m_pComboBox = qobject_cast<QComboBox*>(control);
    m_pLineEdit = m_pComboBox != nullptr ? m_pComboBox->lineEdit() : qobject_cast<QLineEdit*>(control);
    SetControl(control);
    if (m_pComboBox == nullptr) {
        // textChanged also fires on setText, so EN_CHANGE reports changes made by code too.
        QObject::connect(m_pLineEdit, &QLineEdit::textChanged, this, [this] { Notify(EN_CHANGE); });
        return;
    }
    // textEdited fires for typing only; a non-editable combo box has no edit and so sends no
    // edit-change notifications.
    if (m_pLineEdit != nullptr)
        QObject::connect(m_pLineEdit, &QLineEdit::textEdited, this, [this] { Notify(CBN_EDITCHANGE); });
    // The combo box's list lives in a popup of its own, whose showing is the drop-down.
    m_pComboBox->view()->window()->installEventFilter(this);
}

QString CEdit::GetClassName() const
{
    return m_pComboBox != nullptr ? kComboBoxClass : kEditClass;
}

QString CEdit::GetWindowText() const
{
    // An editable combo box answers with its edit's text; one without an edit uses the current
    // item's text.
    if (m_pLineEdit != nullptr)
        return m_pLineEdit->text();
    return m_pComboBox != nullptr ? m_pComboBox->currentText() : CWnd::GetWindowText();
}

void CEdit::SetWindowText(const QString& text)
{
    // For a non-editable combo box, setCurrentText selects only an item whose text matches.
    if (m_pLineEdit != nullptr)
        m_pLineEdit->setText(text);
    else if (m_pComboBox != nullptr)
        m_pComboBox->setCurrentText(text);
    else
        CWnd::SetWindowText(text);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const
{
    // The low word is the start and the high word the end, each cut to 16 bits; start 3 and end 7
    // arrive as 0x00070003. const_cast is needed because SendMessage is not const.
    const auto selection = static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL));
    start = LOWORD(selection);
    end = HIWORD(selection);
}

BOOL CEdit::GetModify() const
{
    return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY));
}

void CEdit::SetModify(BOOL modified)
{
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified));
}

int CEdit::CharFromPos(CPoint point) const
{
    // Coordinates travel as 16-bit words, and DefWindowProc reads them back sign-extended, so x =
    // -2 is sent as 0xFFFE and read as -2 again.
    const LPARAM packed = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    return LOWORD(static_cast<uintptr_t>(const_cast<CEdit*>(this)->SendMessage(EM_CHARFROMPOS, 0, packed)));
}

int CEdit::GetCaretIndex() const
{
    // 0 when there is no line edit.
    return m_pLineEdit != nullptr ? m_pLineEdit->cursorPosition() : 0;
}

BOOL CEdit::OnChildNotify(UINT)
{
    // Keeps nothing, so every notification reaches the parent unless an override answers TRUE.
    return FALSE;
}

void CEdit::Notify(UINT code)
{
    // Nothing is sent while m_hWnd is null.
    if (m_hWnd == nullptr || OnChildNotify(code))
        return;
    // The low word of wParam is the control id and the high word the code; lParam is this window
    // as a QWidget pointer.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(static_cast<QWidget*>(this)));
}

bool CEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Answers false, so the popup still handles its Show event.
    if (m_hWnd != nullptr && m_pComboBox != nullptr && watched == m_pComboBox->view()->window() &&
        event->type() == QEvent::Show)
        Notify(CBN_DROPDOWN);
    return false;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The focus messages become notifications and answer 0 without going on to CWnd.
    case WM_SETFOCUS:
        Notify(m_pComboBox != nullptr ? CBN_SETFOCUS : EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(m_pComboBox != nullptr ? CBN_KILLFOCUS : EN_KILLFOCUS);
        return 0;
    case EM_SETSEL:
        if (m_pLineEdit != nullptr) {
            const int length = static_cast<int>(m_pLineEdit->text().size());
            const int start = static_cast<int>(static_cast<intptr_t>(wParam));
            int end = static_cast<int>(lParam);
            // For text "hello" (length 5): SetSel(2, -1) selects "llo" through setSelection(2, 3).
            // SetSel(7, 9) clamps both ends to 5 and selects nothing.
            if (start < 0) {
                m_pLineEdit->deselect();
            } else {
                end = end < 0 || end > length ? length : end;
                m_pLineEdit->setSelection(std::min(start, length), end - std::min(start, length));
            }
        }
        return 0;
    case EM_GETSEL: {
        // Without a selection both ends are the caret. With one they are its ends, cut to 16 bits
        // like GetSel reads them.
        int start = m_pLineEdit != nullptr ? m_pLineEdit->cursorPosition() : 0;
        int end = start;
        if (m_pLineEdit != nullptr && m_pLineEdit->hasSelectedText()) {
            start = m_pLineEdit->selectionStart();
            end = m_pLineEdit->selectionEnd();
        }
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
    }
    case EM_SCROLLCARET:
        // The box keeps its caret in view by itself.
        return TRUE;
    case EM_GETMODIFY:
        return m_pLineEdit != nullptr && m_pLineEdit->isModified() ? TRUE : FALSE;
    case EM_SETMODIFY:
        if (m_pLineEdit != nullptr)
            m_pLineEdit->setModified(wParam != 0);
        return 0;
    case EM_CHARFROMPOS: {
        if (m_pLineEdit == nullptr)
            return 0;
        // The point is in this window's coordinates and must be mapped into the line edit, which
        // sits inside a combo box. The index that comes back is cut to 16 bits.
        const QPoint point = m_pLineEdit->mapFrom(this, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(m_pLineEdit->cursorPositionAt(point)), 0));
    }
    default:
        // Every CB_ message in this range reaches ComboBoxMessage, which passes the ones it does
        // not handle on to CWnd.
        if (m_pComboBox != nullptr && message >= CB_ADDSTRING && message <= CB_SETDROPPEDWIDTH)
            return ComboBoxMessage(message, wParam, lParam);
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

LRESULT CEdit::ComboBoxMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is read as signed, so an index of -1 stays -1.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        m_pComboBox->addItem(StringArgument(lParam));
        // addItem appends, so the new item's index is the count minus one.
        return m_pComboBox->count() - 1;
    case CB_GETCURSEL:
        return m_pComboBox->currentIndex();
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
        // Both answer the text length in UTF-16 units; CB_GETLBTEXT also copies the text into the
        // QString at lParam when lParam is not 0.
        if (index < 0 || index >= m_pComboBox->count())
            return CB_ERR;
        if (message == CB_GETLBTEXT && lParam != 0)
            *reinterpret_cast<QString*>(lParam) = m_pComboBox->itemText(index);
        return m_pComboBox->itemText(index).size();
    case CB_RESETCONTENT:
        m_pComboBox->clear();
        return 0;
    case CB_FINDSTRING:
    case CB_SELECTSTRING: {
        // wParam is the item after which the search starts, and -1 starts at the first item.
        const int found = FindPrefix(m_pComboBox, index, StringArgument(lParam));
        if (found < 0)
            return CB_ERR;
        if (message == CB_SELECTSTRING)
            m_pComboBox->setCurrentIndex(found);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wParam != 0)
            m_pComboBox->showPopup();
        else
            m_pComboBox->hidePopup();
        return TRUE;
    case CB_SETDROPPEDWIDTH:
        // wParam is the least width of the list in pixels, and it is also the answer.
        m_pComboBox->view()->setMinimumWidth(index);
        return index;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
