/*
 * Helpers that build a host option page's controls at a given geometry, register the page's dialog
 * template, and act on a control found by its id. Check boxes, buttons, drop-down lists and report
 * lists go through the window wrappers' Create with the page as parent and the id. Edits, labels
 * and frames are Qt widgets constructed with the page as parent.
 */
#include "PageControls.h"

#include "Button.h"
#include "ComboBox.h"
#include "ListCtrl.h"
#include "Resources.h"
#include "Wnd.h"
#include "sys/Module.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace PageControls {

namespace {

// The style every wrapped control gets: a visible tab-stop child.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

RECT ToRect(const QRect& geometry)
{
    // QRect's right() and bottom() are inclusive, RECT's are exclusive: QRect(20, 24, 400, 20)
    // becomes {20, 24, 420, 44}.
    return RECT{geometry.left(), geometry.top(), geometry.right() + 1, geometry.bottom() + 1};
}

} // namespace

CButton* AddCheck(CWnd& page, UINT id, const QString& text, const QRect& geometry)
{
    auto* check = new CButton;
    check->Create(text, kChild | BS_AUTOCHECKBOX, ToRect(geometry), &page, id);
    return check;
}

CButton* AddButton(CWnd& page, UINT id, const QString& text, const QRect& geometry)
{
    auto* button = new CButton;
    button->Create(text, kChild | BS_PUSHBUTTON, ToRect(geometry), &page, id);
    return button;
}

QLineEdit* AddEdit(CWnd& page, UINT id, const QRect& geometry, bool password)
{
    auto* edit = new QLineEdit(&page);
    edit->setGeometry(geometry);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    // The id is what GetDlgItem, EnableControl and the option bindings find the edit by.
    CWnd::SetDlgCtrlID(edit, id);
    return edit;
}

CComboBox* AddDropDownList(CWnd& page, UINT id, const QRect& geometry)
{
    auto* combo = new CComboBox;
    combo->Create(kChild | CBS_DROPDOWNLIST, ToRect(geometry), &page, id);
    return combo;
}

CListCtrl* AddReportList(CWnd& page, UINT id, const QRect& geometry)
{
    auto* list = new CListCtrl;
    list->Create(kChild | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, ToRect(geometry), &page, id);
    return list;
}

void AddLabel(CWnd& page, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, &page);
    label->setGeometry(geometry);
}

void AddFrame(CWnd& page, const QString& text, const QRect& geometry)
{
    auto* frame = new QGroupBox(text, &page);
    frame->setGeometry(geometry);
    // Sent to the bottom of the sibling order, so controls placed inside the frame, including ones
    // made before it, stay above it.
    frame->lower();
}

void RegisterPageTemplate(UINT id, int width, int height, std::function<void(CWnd&)> create)
{
    DialogTemplate page;
    page.size = QSize(width, height);
    page.style = WS_CHILD;
    page.fontFace = QStringLiteral("Verdana");
    page.fontPoints = 8;
    page.createControls = std::move(create);
    // The module is found from this function's own address, so the template is registered under
    // the module holding this code.
    RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterPageTemplate)), id, page);
}

void EnableControl(CWnd& page, UINT id, bool enable)
{
    if (QWidget* control = page.GetDlgItem(id))
        control->setEnabled(enable);
}

int IsChecked(const CWnd& page, UINT id)
{
    CWnd* check = CWnd::FromHandle(page.GetDlgItem(id));
    return check != nullptr ? static_cast<int>(check->SendMessage(BM_GETCHECK)) : 0;
}

} // namespace PageControls
