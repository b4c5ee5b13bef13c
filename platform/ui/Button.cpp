/*
 * Maps each button type to a Qt button (push, check box, radio, or an owner-drawn one painted by
 * DrawItem) and keeps it in step with the window's style. UpdateButtonKind builds the Qt button
 * when the window is subclassed, and again when BM_SETSTYLE changes the type, carrying the check
 * state and focus over; a property on the Qt button records the type it was made for. The Qt
 * button's clicked signal becomes BN_CLICKED in a WM_COMMAND to the parent. DefWindowProc answers
 * the BM_ messages by reading or setting the Qt button, which alone holds the check state.
 */
#include "Button.h"

#include <QCheckBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// Holds the type the Qt button was made for; UpdateButtonKind compares it with Type() to skip
// needless rebuilds.
const char* const kTypeProperty = "zaqButtonType";

bool IsCheckBox(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsRadioButton(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsThreeState(UINT type)
{
    return type == BS_3STATE || type == BS_AUTO3STATE;
}

// Automatic types change their own state on a click; for the others only the program sets it.
bool IsAutomatic(UINT type)
{
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// A check box whose click moves it from unchecked to checked to indeterminate (3-state types) and back to unchecked,
// or, for a manual type, leaves its state to the program.
class CheckBox : public QCheckBox
{
public:
    // The 3-state types become tri-state boxes; the others have two states.
    explicit CheckBox(UINT type) : m_bAutomatic(IsAutomatic(type)) { setTristate(IsThreeState(type)); }

protected:
    void nextCheckState() override
    {
        // A manual box keeps its state, yet Qt still emits clicked afterwards, so BN_CLICKED still
        // goes out.
        if (!m_bAutomatic)
            return;
        switch (checkState()) {
        case Qt::Unchecked:
            setCheckState(Qt::Checked);
            break;
        case Qt::Checked:
            // A 3-state box goes Unchecked, Checked, PartiallyChecked, then Unchecked again; a
            // 2-state box just toggles.
            setCheckState(isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
            break;
        case Qt::PartiallyChecked:
            setCheckState(Qt::Unchecked);
            break;
        }
    }

private:
    bool m_bAutomatic;
};

// A radio button that a click checks, or, for a manual type, leaves to the program. Being the one radio button of its
// window, it unchecks no other; Qt's exclusiveness only tells assistive tools that it is a radio button.
class RadioButton : public QRadioButton
{
public:
    explicit RadioButton(UINT type) : m_bAutomatic(IsAutomatic(type)) {}

    // SetCheckState uses this so the program can set either state.
    void SetChecked(bool checked)
    {
        // An exclusive button that is checked cannot be unchecked but by the program.
        setAutoExclusive(false);
        setChecked(checked);
        setAutoExclusive(true);
    }

protected:
    void nextCheckState() override
    {
        // A click only ever checks; a checked radio button stays checked until the program changes
        // it.
        if (m_bAutomatic)
            setChecked(true);
    }

private:
    bool m_bAutomatic;
};

// An owner-drawn button: Qt keeps its pressed and focused states, its owner paints it (DrawItem).
class OwnerDrawnButton : public QAbstractButton
{
public:
    explicit OwnerDrawnButton(CButton& owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Each paint wraps Qt's painter in a fresh CDC clipped to the event's rectangle, so
        // DrawItem draws with CDC calls.
        QPainter painter(this);
        CDC dc;
        dc.AttachWindowPaint(this, &painter, event->rect());
        DRAWITEMSTRUCT drawItem;
        drawItem.CtlType = ODT_BUTTON;
        drawItem.CtlID = m_owner.GetDlgCtrlID();
        drawItem.itemAction = ODA_DRAWENTIRE;
        // Held down shows as ODS_SELECTED; focus and disabled map to their own bits.
        drawItem.itemState =
            (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
        drawItem.hwndItem = &m_owner;
        drawItem.hDC = dc.m_hDC;
        drawItem.rcItem = CRect::FromQRect(rect());
        // The owner draws the whole face; nothing else is painted.
        m_owner.DrawItem(&drawItem);
    }

private:
    CButton& m_owner;
};

QAbstractButton* MakeButton(UINT type, CButton& owner)
{
    // Group boxes, user buttons, push boxes and any other type fall through to a plain push
    // button.
    if (type == BS_OWNERDRAW)
        return new OwnerDrawnButton(owner);
    if (IsCheckBox(type))
        return new CheckBox(type);
    if (IsRadioButton(type))
        return new RadioButton(type);
    auto* push = new QPushButton;
    // Only BS_DEFPUSHBUTTON is marked default.
    push->setDefault(type == BS_DEFPUSHBUTTON);
    return push;
}

} // namespace

const QString CButton::windowClass = QStringLiteral("Button");

CButton::CButton()
{
    // The first CButton registers the window class; later ones find it registered.
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    // Keeps the Qt caption in step with SetWindowText; before a Qt button exists nothing changes,
    // and UpdateButtonKind copies the text over.
    QObject::connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        if (QAbstractButton* button = Button())
            button->setText(title);
    });
}

CButton::~CButton() = default;

BOOL CButton::Create(const QString& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, caption, style, rect, parent, id);
}

void CButton::PreSubclassWindow()
{
    // Builds the Qt button first, then lets the base class finish.
    UpdateButtonKind();
    CWnd::PreSubclassWindow();
}

QAbstractButton* CButton::Button() const
{
    return qobject_cast<QAbstractButton*>(GetControl());
}

void CButton::UpdateButtonKind()
{
    QAbstractButton* previous = Button();
    // Same type means the same kind of button: nothing to rebuild.
    if (previous != nullptr && previous->property(kTypeProperty).toUInt() == Type())
        return;
    // Read from the old Qt button before SetControl replaces it, so check state and focus survive
    // a type change.
    const UINT check = CheckState();
    const bool focused = previous != nullptr && previous->hasFocus();
    QAbstractButton* button = MakeButton(Type(), *this);
    button->setProperty(kTypeProperty, Type());
    button->setText(GetWindowText());
    // Every clicked signal, whether from the mouse, Space or BM_CLICK, becomes BN_CLICKED.
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { Notify(BN_CLICKED); });
    // A button takes the focus when clicked, and from Tab only as a tab stop.
    button->setFocusPolicy((GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    SetControl(button);
    // Clamped to what the new kind holds; a push button keeps none.
    SetCheckState(check);
    if (focused)
        button->setFocus(Qt::OtherFocusReason);
}

UINT CButton::GetState() const
{
    const QAbstractButton* button = Button();
    // Example: a checked box that has the focus answers BST_CHECKED | BST_FOCUS = 0x9.
    return CheckState() | (button != nullptr && button->isDown() ? BST_PUSHED : 0) | (hasFocus() ? BST_FOCUS : 0);
}

void CButton::SetState(BOOL highlight)
{
    SendMessage(BM_SETSTATE, highlight, 0);
}

int CButton::GetCheck() const
{
    // Asks through BM_GETCHECK; the const_cast is there because SendMessage is not const.
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT CButton::GetButtonStyle() const
{
    // Button styles take the low 16 bits of the window style.
    return GetStyle() & 0xFFFF;
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    SendMessage(BM_SETSTYLE, style, redraw);
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

UINT CButton::CheckState() const
{
    if (const auto* check = qobject_cast<const QCheckBox*>(GetControl())) {
        switch (check->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        case Qt::Unchecked:
            return BST_UNCHECKED;
        }
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(GetControl()))
        return radio->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    // Push, owner-drawn and group buttons have no check state.
    return BST_UNCHECKED;
}

void CButton::SetCheckState(UINT check)
{
    if (auto* box = qobject_cast<QCheckBox*>(GetControl())) {
        // Clamped to the box's states. Example: BST_INDETERMINATE (2) on a 2-state box gives
        // min(2, 1) = BST_CHECKED; any value above 2 on a 3-state box gives indeterminate.
        const UINT state = std::min<UINT>(check, box->isTristate() ? BST_INDETERMINATE : BST_CHECKED);
        box->setCheckState(state == BST_CHECKED         ? Qt::Checked
                           : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    } else if (auto* radio = dynamic_cast<RadioButton*>(GetControl())) {
        // Any state but BST_UNCHECKED checks it.
        radio->SetChecked(check != BST_UNCHECKED);
    }
}

bool CButton::DoubleClickNotifies() const
{
    // Decides whether WM_LBUTTONDBLCLK becomes BN_DOUBLECLICKED or goes on to CWnd's default
    // handling.
    return (GetStyle() & BS_NOTIFY) || Type() == BS_OWNERDRAW || IsRadioButton(Type()) || Type() == BS_USERBUTTON;
}

void CButton::Notify(UINT code)
{
    // Without a parent the notice is dropped. wParam packs the control id (low word) and the code
    // (high word); lParam is this window.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    QAbstractButton* button = Button();
    switch (message) {
    case WM_LBUTTONDBLCLK:
        if (!DoubleClickNotifies())
            break;
        Notify(BN_DOUBLECLICKED);
        return 0;
    case WM_ERASEBKGND:
        // The Qt button paints its own face; what lies around it is the parent's.
        return 1;
    case WM_CANCELMODE:
        // Cancel mode lifts a held press without making a click.
        if (button != nullptr)
            button->setDown(false);
        return 0;
    case WM_GETDLGCODE:
        // Tells the dialog code which kind of button this is, so default push buttons, ordinary
        // push buttons and radio buttons can be told apart; a group box counts as static.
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
        return CheckState();
    case BM_SETCHECK:
        SetCheckState(static_cast<UINT>(wParam));
        return 0;
    case BM_GETSTATE:
        return GetState();
    case BM_SETSTATE:
        // Changes only the pressed look; no click and no notice follow.
        if (button != nullptr)
            button->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the type bits of wParam replace the style's type, so BS_NOTIFY and the other bits
        // stay. Before the window exists, PreSubclassWindow builds the Qt button instead.
        ModifyStyle(BS_TYPEMASK, static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (m_hWnd != nullptr)
            UpdateButtonKind();
        // A non-zero lParam asks for a repaint.
        if (lParam)
            update();
        return 0;
    case BM_CLICK:
        // click() takes Qt's own path, so it changes an automatic button's state and emits
        // clicked, which becomes BN_CLICKED.
        if (button != nullptr)
            button->click();
        return 0;
    default:
        break;
    }
    // Everything not handled here goes to CWnd, including double clicks that notify nothing.
    return CWnd::DefWindowProc(message, wParam, lParam);
}
