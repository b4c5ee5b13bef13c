/*
 * Builds a window's child controls from a list of template lines and lets bare Qt widgets act like
 * the window layer's controls. Each line becomes either a bare Qt widget (label, group box,
 * button, edit, progress bar) or, for the other kinds, a CWnd control created with the line's
 * style. Ids of bare widgets live in a dynamic property, so GetDlgCtrlID finds them the same way
 * as window controls. ConnectButtons makes bare buttons send WM_COMMAND with BN_CLICKED to the
 * window. UpdateCtlColors asks the window the WM_CTLCOLOR* question for each bare child and writes
 * the answer into that child's palette.
 */
#include "TemplateControls.h"

#include "Button.h"
#include "Color.h"
#include "ComboBox.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "ProgressCtrl.h"
#include "Static.h"
#include "WndScrolling.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Property holding a bare widget's control id.
const char* const kControlIdProperty = "zaqControlId";
// Marks a button already connected, so ConnectButton connects each button once.
const char* const kCommandProperty = "zaqSendsCommand";

RECT ToRect(const QRect& rect)
{
    // QRect's right and bottom are inclusive and RECT's are exclusive: QRect(10, 20, 100, 30) has
    // right() 109, giving RECT right 110.
    return RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
}

QWidget* CreateQtControl(QWidget& parent, const TemplateControl& line)
{
    switch (line.kind) {
    case ControlClass::Label: {
        auto* label = new QLabel(line.text, &parent);
        // SS_RIGHT is tested first, so a style with both bits aligns right; a plain style keeps
        // QLabel's default alignment.
        if (line.style & SS_RIGHT)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (line.style & SS_CENTER)
            label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        return label;
    }
    case ControlClass::Paragraph: {
        auto* paragraph = new QLabel(line.text, &parent);
        paragraph->setWordWrap(true);
        return paragraph;
    }
    case ControlClass::GroupBox: {
        auto* frame = new QGroupBox(line.text, &parent);
        // Lowered beneath its existing siblings, so controls listed before it that lie inside its
        // frame stay visible.
        frame->lower();
        return frame;
    }
    case ControlClass::PushButton: {
        auto* button = new QPushButton(line.text, &parent);
        // The style's button type must equal BS_DEFPUSHBUTTON exactly; other bits do not count.
        button->setDefault((line.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return button;
    }
    case ControlClass::CheckBox:
        return new QCheckBox(line.text, &parent);
    case ControlClass::RadioButton:
        return new QRadioButton(line.text, &parent);
    case ControlClass::LineEdit: {
        auto* edit = new QLineEdit(line.text, &parent);
        if (line.style & ES_PASSWORD)
            edit->setEchoMode(QLineEdit::Password);
        // Any nonzero ES_READONLY bit makes the edit read-only.
        edit->setReadOnly(line.style & ES_READONLY);
        return edit;
    }
    case ControlClass::TextEdit: {
        auto* edit = new QPlainTextEdit(line.text, &parent);
        edit->setReadOnly(line.style & ES_READONLY);
        return edit;
    }
    case ControlClass::ProgressBar:
        return new QProgressBar(&parent);
    default:
        // Any other kind gives null, which sends the line to CreateLayerControl.
        return nullptr;
    }
}

void CreateLayerControl(CWnd& parent, const TemplateControl& line)
{
    // Every layer control is made a visible child, whatever the line's style says. Kinds not
    // listed below create nothing.
    const DWORD style = WS_CHILD | WS_VISIBLE | line.style;
    const RECT rect = ToRect(line.rect);
    switch (line.kind) {
    case ControlClass::Button:
        (new CButton)->Create(line.text, style, rect, &parent, line.id);
        break;
    case ControlClass::ComboBox:
        (new CComboBox)->Create(style, rect, &parent, line.id);
        break;
    case ControlClass::ListCtrl:
        (new CListCtrl)->Create(style, rect, &parent, line.id);
        break;
    case ControlClass::ListBox:
        (new CListBox)->Create(style, rect, &parent, line.id);
        break;
    case ControlClass::Progress:
        (new CProgressCtrl)->Create(style, rect, &parent, line.id);
        break;
    default:
        break;
    }
}

} // namespace

void CreateTemplateControls(CWnd& parent, std::span<const TemplateControl> controls)
{
    for (const TemplateControl& line : controls) {
        QWidget* control = CreateQtControl(parent, line);
        if (control == nullptr) {
            CreateLayerControl(parent, line);
            continue;
        }
        // A null rectangle leaves Qt's default geometry; an id of 0 sets no property, and
        // GetDlgCtrlID then answers 0 anyway.
        if (!line.rect.isNull())
            control->setGeometry(line.rect);
        if (line.style & WS_DISABLED)
            control->setEnabled(false);
        if (line.id != 0)
            CWnd::SetDlgCtrlID(control, line.id);
    }
}

DWORD ControlStyle(const QWidget* control)
{
    // Rebuilds a style from a bare widget: always WS_CHILD, WS_TABSTOP when tab focus is accepted,
    // and a button type for check, radio and push buttons. WS_VISIBLE is never set.
    DWORD style = WS_CHILD;
    if (control->focusPolicy() & Qt::TabFocus)
        style |= WS_TABSTOP;
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        style |= check->isTristate() ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    else if (qobject_cast<const QRadioButton*>(control) != nullptr)
        style |= BS_AUTORADIOBUTTON;
    else if (const auto* push = qobject_cast<const QPushButton*>(control))
        style |= push->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    return style;
}

QString ControlText(const QWidget* control)
{
    // Buttons and labels answer their own text; any other widget answers its window title.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return control->windowTitle();
}

bool AsksForColors(const QWidget* control)
{
    // Toolbars never ask. Other non-buttons always ask, and among buttons only push, check, radio
    // and tool buttons do.
    if (qobject_cast<const QToolBar*>(control) != nullptr)
        return false;
    if (qobject_cast<const QAbstractButton*>(control) == nullptr)
        return true;
    return qobject_cast<const QPushButton*>(control) != nullptr || qobject_cast<const QCheckBox*>(control) != nullptr ||
           qobject_cast<const QRadioButton*>(control) != nullptr ||
           qobject_cast<const QToolButton*>(control) != nullptr;
}

UINT CtlColorKind(const QWidget* control)
{
    // Edits and spin boxes ask as edits, item views and combo boxes as list boxes, push buttons as
    // buttons, and everything else as a static control.
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
        qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control))
        return CTLCOLOR_EDIT;
    if (qobject_cast<const QAbstractItemView*>(control) || qobject_cast<const QComboBox*>(control))
        return CTLCOLOR_LISTBOX;
    if (qobject_cast<const QPushButton*>(control))
        return CTLCOLOR_BTN;
    return CTLCOLOR_STATIC;
}

void CWnd::SetDlgCtrlID(QWidget* control, UINT id)
{
    // A widget backed by a window keeps the id in that window; a bare one keeps it in the
    // property; null is ignored.
    if (CWnd* window = FromHandle(control))
        window->SetDlgCtrlID(id);
    else if (control != nullptr)
        control->setProperty(kControlIdProperty, id);
}

UINT CWnd::GetDlgCtrlID(const QWidget* control)
{
    if (const auto* window = dynamic_cast<const CWnd*>(control))
        return window->GetDlgCtrlID();
    // A bare widget without the property answers 0.
    return control != nullptr ? control->property(kControlIdProperty).toUInt() : 0;
}

void CWnd::ConnectButtons()
{
    // Only direct children are connected; buttons nested inside another child widget are not.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ConnectButton(child);
}

void CWnd::UpdateCtlColors()
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Skips the scroll bar held in m_pScroll, widgets backed by a window, top-level windows
        // and widgets AsksForColors turns down.
        if (child == m_pScroll->bar || FromHandle(child) != nullptr || child->isWindow() || !AsksForColors(child))
            continue;
        const UINT kind = CtlColorKind(child);
        // Edit and list kinds colour Base and Text; every other kind colours Window and
        // WindowText.
        const bool edit = kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX;
        const QPalette::ColorRole textRole = edit ? QPalette::Text : QPalette::WindowText;
        CDC dc;
        dc.CreateInfoDC(child);
        const COLORREF textBefore = ColorRefFromQColor(child->palette().color(textRole));
        // The DC starts with the child's current text colour, so a handler that leaves it alone
        // changes nothing.
        dc.SetTextColor(textBefore);
        const auto brush = reinterpret_cast<HBRUSH>(SendMessage(
            WM_CTLCOLOREDIT + kind - CTLCOLOR_EDIT, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(child)));
        QPalette palette = child->palette();
        // A null, handle-less or hollow brush counts as no fill.
        const bool filled = brush != nullptr && brush->GetSafeHandle() != nullptr && !brush->IsHollow();
        // The window's own control takes the text colour, and a box its base colour: the window paints what lies
        // beneath any other.
        const bool own = child == GetControl();
        if (filled && (edit || !own)) {
            palette.setColor(edit ? QPalette::Base : QPalette::Window, QColorFromColorRef(brush->Color()));
            // Button takes the brush colour as well, so button-like parts match the fill.
            palette.setColor(QPalette::Button, QColorFromColorRef(brush->Color()));
        }
        if (!own)
            child->setAutoFillBackground(filled && !edit);
        // Text colour changes only when the handler changed the DC's colour.
        if (dc.GetTextColor() != textBefore)
            palette.setColor(textRole, QColorFromColorRef(dc.GetTextColor()));
        child->setPalette(palette);
    }
}

void CWnd::ConnectButton(QObject* child)
{
    auto* button = qobject_cast<QAbstractButton*>(child);
    if (button == nullptr || button == GetControl() || FromHandle(button) != nullptr ||
        button->property(kCommandProperty).toBool())
        return;
    // Marked before connecting, so calling ConnectButtons again adds no second connection.
    button->setProperty(kCommandProperty, true);
    // A click reaches the parent as WM_COMMAND with the button's control id, as a dialog's buttons report it.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, button] {
        // The control id is cut to its low 16 bits for the low word, and lParam carries the button
        // widget itself.
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), static_cast<WORD>(BN_CLICKED)),
                    reinterpret_cast<LPARAM>(button));
    });
}

void EnableDlgItem(const CWnd& dialog, UINT id, bool enable)
{
    // An id with no control does nothing.
    if (QWidget* control = dialog.GetDlgItem(id))
        control->setEnabled(enable);
}

UINT IsDlgButtonChecked(const CWnd& dialog, UINT id)
{
    CWnd* button = CWnd::FromHandle(dialog.GetDlgItem(id));
    // When FromHandle finds no window for the widget, as for a bare template check box, the answer
    // is 0, not the box's state.
    return button != nullptr ? static_cast<UINT>(button->SendMessage(BM_GETCHECK)) : 0;
}
