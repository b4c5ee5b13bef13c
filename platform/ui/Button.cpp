#include "Button.h"

#include "PaintDC.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

const QString CButton::windowClass = QStringLiteral("Button");

CButton::CButton()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    QObject::connect(this, &QWidget::windowTitleChanged, this, [this] { update(); });
}

BOOL CButton::Create(const QString& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(windowClass, caption, style, rect, parent, id))
        return FALSE;
    if (focusPolicy() == Qt::NoFocus)
        setFocusPolicy(Qt::ClickFocus);
    return TRUE;
}

UINT CButton::GetState() const
{
    return m_nState | (hasFocus() ? BST_FOCUS : 0);
}

void CButton::SetState(BOOL highlight)
{
    SendMessage(BM_SETSTATE, highlight, 0);
}

int CButton::GetCheck() const
{
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT CButton::GetButtonStyle() const
{
    return GetStyle() & 0xFFFF;
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    SendMessage(BM_SETSTYLE, style, redraw);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

void CButton::Notify(UINT code)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
}

void CButton::Press()
{
    SetCapture();
    SetFocus();
    m_bTracking = true;
    SendMessage(BM_SETSTATE, TRUE, 0);
}

void CButton::Release(bool click)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    const bool pushed = (m_nState & BST_PUSHED) != 0;
    if (pushed)
        SendMessage(BM_SETSTATE, FALSE, 0);
    ReleaseCapture();
    if (!pushed || !click)
        return;
    switch (Type()) {
    case BS_AUTOCHECKBOX:
        SendMessage(BM_SETCHECK, (m_nState & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessage(BM_SETCHECK, BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        SendMessage(BM_SETCHECK, ((m_nState & 0x3) + 1) % 3, 0);
        break;
    default:
        break;
    }
    Notify(BN_CLICKED);
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CRect client;
    GetClientRect(&client);
    switch (message) {
    case WM_LBUTTONDBLCLK:
        if ((GetStyle() & BS_NOTIFY) || Type() == BS_OWNERDRAW || Type() == BS_RADIOBUTTON ||
            Type() == BS_AUTORADIOBUTTON || Type() == BS_USERBUTTON) {
            Notify(BN_DOUBLECLICKED);
            return 0;
        }
        Press();
        return 0;
    case WM_LBUTTONDOWN:
        Press();
        return 0;
    case WM_LBUTTONUP:
        Release(client.PtInRect(CPoint(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        if (m_bTracking && (wParam & MK_LBUTTON))
            SendMessage(BM_SETSTATE, client.PtInRect(CPoint(lParam)), 0);
        return 0;
    case WM_KEYDOWN:
        if (wParam != VK_SPACE)
            break;
        if (!m_bTracking) {
            m_bTracking = true;
            SendMessage(BM_SETSTATE, TRUE, 0);
        }
        return 0;
    case WM_KEYUP:
        if (wParam != VK_SPACE)
            break;
        Release(true);
        return 0;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        Release(false);
        update();
        return 0;
    case WM_SETFOCUS:
    case WM_ENABLE:
        update();
        return 0;
    case WM_GETDLGCODE:
        switch (Type()) {
        case BS_PUSHBUTTON:
        case BS_USERBUTTON:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case BM_GETCHECK:
        return m_nState & (BST_CHECKED | BST_INDETERMINATE);
    case BM_SETCHECK: {
        const UINT type = Type();
        const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                               type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
        if (!checkable)
            return 0;
        const UINT maximum = (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
        m_nState = (m_nState & ~(BST_CHECKED | BST_INDETERMINATE)) | std::min<UINT>(wParam, maximum);
        update();
        return 0;
    }
    case BM_GETSTATE:
        return GetState();
    case BM_SETSTATE:
        if (((m_nState & BST_PUSHED) != 0) != (wParam != 0)) {
            m_nState ^= BST_PUSHED;
            update();
        }
        return 0;
    case BM_SETSTYLE:
        ModifyStyle(BS_TYPEMASK, static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (lParam)
            update();
        return 0;
    case BM_CLICK:
        SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessage(WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CButton::Paint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (Type() == BS_OWNERDRAW) {
        DRAWITEMSTRUCT drawItem;
        drawItem.CtlType = ODT_BUTTON;
        drawItem.CtlID = GetDlgCtrlID();
        drawItem.itemAction = ODA_DRAWENTIRE;
        drawItem.itemState = ((m_nState & BST_PUSHED) ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                             (isEnabled() ? 0 : ODS_DISABLED);
        drawItem.hwndItem = this;
        drawItem.hDC = dc.m_hDC;
        drawItem.rcItem = client;
        DrawItem(&drawItem);
        return;
    }
    QPainter* painter = dc.Painter();
    if (painter == nullptr)
        return;
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = client.ToQRect();
    option.text = GetWindowText();
    option.state |= (m_nState & BST_PUSHED) ? QStyle::State_Sunken : QStyle::State_Raised;
    QStyle::ControlElement element = QStyle::CE_PushButton;
    switch (Type()) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        element = QStyle::CE_CheckBox;
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        element = QStyle::CE_RadioButton;
        break;
    default:
        if (Type() == BS_DEFPUSHBUTTON)
            option.features |= QStyleOptionButton::DefaultButton;
        break;
    }
    if (element != QStyle::CE_PushButton) {
        const UINT check = m_nState & (BST_CHECKED | BST_INDETERMINATE);
        option.state |= check == BST_CHECKED         ? QStyle::State_On
                        : check == BST_INDETERMINATE ? QStyle::State_NoChange
                                                     : QStyle::State_Off;
    }
    style()->drawControl(element, &option, painter, this);
}
