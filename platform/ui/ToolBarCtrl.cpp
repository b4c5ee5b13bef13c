/*
 * Implements a toolbar control on a QToolBar. Each public member function sends a TB_ message to
 * the window, and DefWindowProc answers it from m_buttons. m_buttons pairs every TBBUTTON record
 * with the QAction shown for it and keeps the same order as the bar's actions. The strings, the
 * borrowed image list and the button size are shared by all buttons, so each change to them runs
 * ShowButton over every button again. A click on an action comes back through Clicked, which finds
 * its record and sends WM_COMMAND with BN_CLICKED to the parent.
 */
#include "ToolBarCtrl.h"

#include "System.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace {

bool IsSeparator(const TBBUTTON& button)
{
    return (button.fsStyle & BTNS_SEP) != 0;
}

// Keeps Qt's own tips (a tool button's text) off the buttons; what the toolbar's window shows decides.
class NoTips : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }
};

} // namespace

const QString CToolBarCtrl::windowClass = QStringLiteral("ToolbarWindow32");

// The window class is registered only by the first toolbar made. Icons are 16 by 16 until a
// non-empty image list sets its own size. The tip filter is a child of the bar, so it is deleted
// with the bar.
CToolBarCtrl::CToolBarCtrl()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
    auto* bar = new QToolBar;
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    m_pTipBlocker = new NoTips(bar);
    SetControl(bar);
}

CToolBarCtrl::~CToolBarCtrl() = default;

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, QString(), style, rect, parent, id);
}

// Const getters still have to send their message, and SendMessage is not const, hence the cast;
// DefWindowProc answers as for any other message.
LRESULT CToolBarCtrl::Ask(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return const_cast<CToolBarCtrl*>(this)->SendMessage(message, wParam, lParam);
}

CImageList* CToolBarCtrl::SetImageList(CImageList* images)
{
    return reinterpret_cast<CImageList*>(SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)));
}

CImageList* CToolBarCtrl::GetImageList() const
{
    return reinterpret_cast<CImageList*>(Ask(TB_GETIMAGELIST));
}

int CToolBarCtrl::AddStrings(const QStringList& texts)
{
    return static_cast<int>(SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&texts)));
}

BOOL CToolBarCtrl::AddButtons(int count, const TBBUTTON* buttons)
{
    return static_cast<BOOL>(SendMessage(TB_ADDBUTTONS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons)));
}

BOOL CToolBarCtrl::InsertButton(int index, const TBBUTTON* button)
{
    return static_cast<BOOL>(
        SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)));
}

BOOL CToolBarCtrl::DeleteButton(int index)
{
    return static_cast<BOOL>(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index)));
}

int CToolBarCtrl::GetButtonCount() const
{
    return static_cast<int>(Ask(TB_BUTTONCOUNT));
}

BOOL CToolBarCtrl::GetButton(int index, TBBUTTON* button) const
{
    return static_cast<BOOL>(Ask(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)));
}

int CToolBarCtrl::CommandToIndex(int command) const
{
    return static_cast<int>(Ask(TB_COMMANDTOINDEX, static_cast<WPARAM>(command)));
}

BOOL CToolBarCtrl::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<BOOL>(Ask(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CToolBarCtrl::HitTest(POINT point) const
{
    return static_cast<int>(Ask(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
}

// Width and height are each cut to 16 bits for the packing, and GetButtonSize unpacks them the
// same way, so sizes above 65535 do not survive the round trip.
BOOL CToolBarCtrl::SetButtonSize(CSize size)
{
    return static_cast<BOOL>(
        SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy))));
}

CSize CToolBarCtrl::GetButtonSize() const
{
    const auto size = static_cast<DWORD>(Ask(TB_GETBUTTONSIZE));
    return CSize(LOWORD(size), HIWORD(size));
}

void CToolBarCtrl::AutoSize()
{
    SendMessage(TB_AUTOSIZE);
}

// The flag travels in the low word of lParam, which is all the handler reads.
BOOL CToolBarCtrl::EnableButton(int command, BOOL enable)
{
    return static_cast<BOOL>(SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELONG(enable, 0)));
}

BOOL CToolBarCtrl::CheckButton(int command, BOOL check)
{
    return static_cast<BOOL>(SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(command), MAKELONG(check, 0)));
}

BOOL CToolBarCtrl::IsButtonEnabled(int command) const
{
    return Ask(TB_ISBUTTONENABLED, static_cast<WPARAM>(command)) != 0;
}

BOOL CToolBarCtrl::IsButtonChecked(int command) const
{
    return Ask(TB_ISBUTTONCHECKED, static_cast<WPARAM>(command)) != 0;
}

int CToolBarCtrl::GetHotItem() const
{
    return static_cast<int>(Ask(TB_GETHOTITEM));
}

QToolBar* CToolBarCtrl::Bar() const
{
    return static_cast<QToolBar*>(GetControl());
}

// Separators are skipped, so their idCommand never matches; when command ids repeat, the first
// button wins.
int CToolBarCtrl::IndexOfCommand(int command) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (!IsSeparator(m_buttons[i].record) && m_buttons[i].record.idCommand == command)
            return static_cast<int>(i);
    return -1;
}

BOOL CToolBarCtrl::Insert(int index, const TBBUTTON& record)
{
    if (index < 0 || index > static_cast<int>(m_buttons.size()))
        return FALSE;
    auto* action = new QAction(Bar());
    action->setSeparator(IsSeparator(record));
    // A button is checkable if it has BTNS_CHECK or starts out checked, so a checked plain button
    // can show its state.
    action->setCheckable((record.fsStyle & BTNS_CHECK) || (record.fsState & TBSTATE_CHECKED));
    action->setChecked((record.fsState & TBSTATE_CHECKED) != 0);
    action->setEnabled((record.fsState & TBSTATE_ENABLED) != 0);
    action->setVisible(!(record.fsState & TBSTATE_HIDDEN));
    QObject::connect(action, &QAction::triggered, this, [this, action] { Clicked(action); });
    // The new action goes before the action now at index, or at the end (null) when appending.
    // This step must read m_buttons before the insert below shifts it.
    Bar()->insertAction(Valid(index) ? m_buttons[static_cast<size_t>(index)].action : nullptr, action);
    const Button& button = *m_buttons.insert(m_buttons.begin() + index, Button{record, action});
    // The bar makes a widget for the action only once the action is inserted, so the tip filter
    // and the pressed state cannot be set any earlier.
    if (QWidget* widget = Bar()->widgetForAction(action)) {
        widget->installEventFilter(m_pTipBlocker);
        if (auto* tool = qobject_cast<QToolButton*>(widget))
            tool->setDown((record.fsState & TBSTATE_PRESSED) != 0);
    }
    ShowButton(button);
    return TRUE;
}

BOOL CToolBarCtrl::Delete(int index)
{
    if (!Valid(index))
        return FALSE;
    QAction* action = m_buttons[static_cast<size_t>(index)].action;
    // The record leaves the list and the action leaves the bar before the action is freed, so the
    // bar no longer refers to it.
    m_buttons.erase(m_buttons.begin() + index);
    Bar()->removeAction(action);
    delete action;
    return TRUE;
}

void CToolBarCtrl::ShowButton(const Button& button)
{
    if (IsSeparator(button.record))
        return;
    // Out-of-range indexes, such as iString -1 or iBitmap I_IMAGENONE (-2), give no text or no
    // icon rather than failing.
    const INT_PTR string = button.record.iString;
    const QString text = string >= 0 && string < m_strings.size() ? m_strings.at(static_cast<int>(string)) : QString();
    const int image = button.record.iBitmap;
    const bool hasImage = m_pImages != nullptr && image >= 0 && image < m_pImages->GetImageCount();
    button.action->setText(text);
    button.action->setIcon(hasImage ? QIcon(QPixmap::fromImage(m_pImages->GetImage(image))) : QIcon());
    auto* tool = qobject_cast<QToolButton*>(Bar()->widgetForAction(button.action));
    if (tool == nullptr)
        return;
    // The style follows what the button has. Without text it shows the icon only, and without an
    // image it shows the text only. With both, TBSTYLE_LIST puts the text beside the icon;
    // otherwise the text goes under it.
    if (text.isEmpty())
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    else if (!hasImage)
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else
        tool->setToolButtonStyle((GetStyle() & TBSTYLE_LIST) ? Qt::ToolButtonTextBesideIcon
                                                             : Qt::ToolButtonTextUnderIcon);
    // m_buttonSize (24 by 22 until TB_SETBUTTONSIZE) is only a minimum, so a button may grow past
    // it.
    tool->setMinimumSize(m_buttonSize.cx, m_buttonSize.cy);
}

void CToolBarCtrl::Clicked(const QAction* action)
{
    // The action is matched by pointer. lParam carries the toolbar itself as the control window,
    // and nothing is sent when there is no parent.
    for (const Button& button : m_buttons) {
        if (button.action != action)
            continue;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND,
                                MAKEWPARAM(static_cast<WORD>(button.record.idCommand), static_cast<WORD>(BN_CLICKED)),
                                reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
        return;
    }
}

BOOL CToolBarCtrl::SetStateBit(int command, BYTE bit, BOOL set)
{
    const int index = IndexOfCommand(command);
    if (index < 0)
        return FALSE;
    QAction* action = m_buttons[static_cast<size_t>(index)].action;
    // Any bit other than TBSTATE_ENABLED is treated as the checked state.
    if (bit == TBSTATE_ENABLED) {
        action->setEnabled(set != FALSE);
    } else {
        // A plain button shows a checked state as well; it is checkable from then on.
        if (set)
            action->setCheckable(true);
        action->setChecked(set != FALSE);
    }
    return TRUE;
}

BYTE CToolBarCtrl::State(const Button& button) const
{
    // The state is read back from the action and its tool button, not from the stored fsState, so
    // it reflects clicks and later enable or check calls.
    BYTE state = 0;
    if (button.action->isEnabled())
        state |= TBSTATE_ENABLED;
    if (button.action->isChecked())
        state |= TBSTATE_CHECKED;
    if (!button.action->isVisible())
        state |= TBSTATE_HIDDEN;
    if (const auto* tool = qobject_cast<const QToolButton*>(Bar()->widgetForAction(button.action));
        tool != nullptr && tool->isDown())
        state |= TBSTATE_PRESSED;
    return state;
}

CRect CToolBarCtrl::ItemRect(int index) const
{
    // Activating the layout first makes the geometry current even if the bar has not been laid out
    // yet. The bar's offset then turns bar coordinates into the toolbar window's. Callers must
    // pass a valid index.
    Bar()->layout()->activate();
    const QRect item = Bar()->actionGeometry(m_buttons[static_cast<size_t>(index)].action);
    return CRect::FromQRect(item.translated(Bar()->pos()));
}

int CToolBarCtrl::ButtonAt(const QPoint& point) const
{
    Bar()->layout()->activate();
    // The point is in the toolbar window's coordinates and is mapped into the bar's before the
    // lookup; a point over a separator or over no action gives -1.
    const QAction* action = Bar()->actionAt(Bar()->mapFrom(this, point));
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].action == action && !IsSeparator(m_buttons[i].record))
            return static_cast<int>(i);
    return -1;
}

int CToolBarCtrl::HotItem() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const QWidget* widget = Bar()->widgetForAction(m_buttons[i].action);
        // Only an enabled, non-separator button under the pointer counts, and the first such
        // button in order is the answer.
        if (!IsSeparator(m_buttons[i].record) && widget != nullptr && widget->underMouse() && widget->isEnabled())
            return static_cast<int>(i);
    }
    return -1;
}

LRESULT CToolBarCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Casting through intptr_t keeps a negative wParam negative, so an index of -1 stays -1. For
    // the enable, check and command messages this value is a command id, not an index.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case WM_ERASEBKGND: {
        // wParam carries the CDC to paint; without one, nothing is erased and the answer is 0.
        auto* dc = reinterpret_cast<CDC*>(wParam);
        if (dc == nullptr)
            return 0;
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        return 1;
    }
    case TB_SETIMAGELIST: {
        CImageList* previous = m_pImages;
        m_pImages = reinterpret_cast<CImageList*>(lParam);
        // An empty or null list leaves the icon size as it was. Every button is then shown again
        // so that the icons follow the new list.
        if (m_pImages != nullptr && m_pImages->GetImageCount() > 0)
            Bar()->setIconSize(QSize(m_pImages->GetImageSize().cx, m_pImages->GetImageSize().cy));
        for (const Button& button : m_buttons)
            ShowButton(button);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(m_pImages);
    case TB_ADDSTRING: {
        const auto* texts = reinterpret_cast<const QStringList*>(lParam);
        if (texts == nullptr)
            return -1;
        // The answer is the index the first new text gets: with 3 texts already stored, adding 2
        // answers 3, and the new texts take indexes 3 and 4.
        const auto first = static_cast<LRESULT>(m_strings.size());
        m_strings << *texts;
        for (const Button& button : m_buttons)
            ShowButton(button);
        return first;
    }
    case TB_ADDBUTTONS: {
        const auto* records = reinterpret_cast<const TBBUTTON*>(lParam);
        // wParam is the count. A count of 0 succeeds even with a null array; otherwise each record
        // is appended in order.
        if (index < 0 || (index > 0 && records == nullptr))
            return FALSE;
        for (int i = 0; i < index; ++i)
            Insert(static_cast<int>(m_buttons.size()), records[i]);
        return TRUE;
    }
    case TB_INSERTBUTTON:
        return lParam != 0 && Insert(index, *reinterpret_cast<const TBBUTTON*>(lParam));
    case TB_DELETEBUTTON:
        return Delete(index);
    case TB_GETBUTTON: {
        auto* record = reinterpret_cast<TBBUTTON*>(lParam);
        if (record == nullptr || !Valid(index))
            return FALSE;
        const Button& button = m_buttons[static_cast<size_t>(index)];
        *record = button.record;
        // The copy carries the stored record except for fsState, which is rebuilt from the live
        // button.
        record->fsState = State(button);
        return TRUE;
    }
    case TB_BUTTONCOUNT:
        return static_cast<LRESULT>(m_buttons.size());
    case TB_COMMANDTOINDEX:
        return IndexOfCommand(index);
    case TB_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr || !Valid(index))
            return FALSE;
        *rect = ItemRect(index);
        return TRUE;
    }
    case TB_HITTEST: {
        const auto* point = reinterpret_cast<const POINT*>(lParam);
        return point != nullptr ? ButtonAt(CPoint(*point).ToQPoint()) : -1;
    }
    case TB_SETBUTTONSIZE:
        // A zero width or height is refused and leaves the size unchanged.
        if (LOWORD(lParam) == 0 || HIWORD(lParam) == 0)
            return FALSE;
        m_buttonSize = CSize(LOWORD(lParam), HIWORD(lParam));
        for (const Button& button : m_buttons)
            ShowButton(button);
        return TRUE;
    case TB_GETBUTTONSIZE:
        return MAKELONG(static_cast<WORD>(m_buttonSize.cx), static_cast<WORD>(m_buttonSize.cy));
    case TB_AUTOSIZE: {
        const QSize size = Bar()->sizeHint();
        // The height always follows the bar's size hint. The width fills the parent unless
        // CCS_NORESIZE is set or there is no parent widget, in which case it is the hint's width.
        // The position is kept.
        const bool fillParent = !(GetStyle() & CCS_NORESIZE) && parentWidget() != nullptr;
        MoveWindow(x(), y(), fillParent ? parentWidget()->width() : size.width(), size.height());
        return 0;
    }
    case TB_ENABLEBUTTON:
        return SetStateBit(index, TBSTATE_ENABLED, LOWORD(lParam));
    case TB_CHECKBUTTON:
        return SetStateBit(index, TBSTATE_CHECKED, LOWORD(lParam));
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED: {
        const int button = IndexOfCommand(index);
        const BYTE bit = message == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : TBSTATE_CHECKED;
        // An unknown command answers 0 to either question.
        return button >= 0 && (State(m_buttons[static_cast<size_t>(button)]) & bit) != 0;
    }
    case TB_GETHOTITEM:
        return HotItem();
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
