/*
 * CDialog builds its window and controls from a template and runs the modal loop. Create and
 * DoModal both go through CreateFromTemplate, which sends WM_INITDIALOG; OnWndMsg answers it with
 * OnInitDialog, and that loads the controls through UpdateData and DoDataExchange. DoModal spins a
 * local QEventLoop that EndDialog quits, and the two share the result in m_nModalResult and the
 * running loop in m_pModalLoop. Enter and Escape become IDOK and IDCANCEL in PreTranslateMessage.
 * They reach OnOK and OnCancel through OnCommand, and WM_CLOSE takes the same IDCANCEL path.
 */
#include "Dialog.h"

#include "Button.h"
#include "Color.h"
#include "ProgramExit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// What the focused control tells a dialog it handles itself (WM_GETDLGCODE); 0 for no control of the dialog's.
UINT WantedKeys(const CWnd* dialog, QWidget* focus)
{
    // When the focused widget is no CWnd of its own, the window that ControlOwner gives for it
    // answers instead.
    CWnd* control = CWnd::FromHandle(focus);
    if (control == nullptr)
        control = CWnd::ControlOwner(focus);
    // The dialog itself never counts, so with the dialog focused the keys get the dialog's default
    // handling.
    return control != nullptr && control != dialog ? static_cast<UINT>(control->SendMessage(WM_GETDLGCODE)) : 0;
}

// Only Qt's two multi-line text classes count; a read-only one lets Escape reach the dialog.
bool IsEditableMultiLine(const QWidget* focus)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus))
        return !rich->isReadOnly();
    return false;
}

} // namespace

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(const QString& templateName, CWnd* parent) : m_strTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    return CreateFromTemplate(FindDialogTemplate(m_hTemplateModule, templateId), parent);
}

BOOL CDialog::Create(const QString& templateName, CWnd* parent)
{
    m_strTemplateName = templateName;
    return CreateFromTemplate(FindDialogTemplate(templateName), parent);
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate* dialogTemplate, CWnd* parent)
{
    // A missing template or an existing window answers FALSE before anything is changed.
    if (dialogTemplate == nullptr || m_hWnd != nullptr)
        return FALSE;
    m_pParentWnd = parent;
    const DWORD style = dialogTemplate->style;
    // A child template is embedded in the parent; otherwise Qt::Dialog makes a window of its own
    // owned by the parent.
    if (style & WS_CHILD)
        setParent(parent);
    else
        setParent(parent, Qt::Dialog);
    setWindowTitle(dialogTemplate->caption);
    // WS_VISIBLE is held back so the window appears only after its controls, size and
    // WM_INITDIALOG; it is applied at the end.
    ModifyStyle(WS_VISIBLE, style & ~WS_VISIBLE);
    m_hWnd = this;
    // The template gives whole points and CreatePointFont takes tenths, so 9 pt becomes 90; a
    // missing face or failed font keeps the default font.
    if (!dialogTemplate->fontFace.isEmpty() &&
        m_templateFont.CreatePointFont(dialogTemplate->fontPoints * 10, dialogTemplate->fontFace))
        SetFont(&m_templateFont, FALSE);
    // Template controls come first, then the template's own creation code, so ConnectButtons sees
    // the buttons of both.
    CreateTemplateControls(*this, dialogTemplate->controls);
    if (dialogTemplate->createControls)
        dialogTemplate->createControls(*this);
    ConnectButtons();
    // A child is placed at the parent's origin without a repaint; a window of its own is only
    // resized and keeps the position Qt gives it.
    if (style & WS_CHILD)
        MoveWindow(0, 0, dialogTemplate->size.width(), dialogTemplate->size.height(), FALSE);
    else
        resize(dialogTemplate->size);
    // The size goes out before WM_INITDIALOG, so OnInitDialog already runs at the template's size.
    SendSizeMessage();
    // TRUE from OnInitDialog moves focus along the tab chain; FALSE keeps whatever focus it set
    // itself.
    const BOOL focusDefault = static_cast<BOOL>(SendMessage(WM_INITDIALOG));
    if (focusDefault)
        focusNextChild();
    // Colours and size limits are read after OnInitDialog, so changes made there are taken up.
    UpdateCtlColors();
    UpdateMinMaxInfo();
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    // A template name, when set, wins over the id.
    const DialogTemplate* dialogTemplate = m_strTemplateName.isEmpty()
                                               ? FindDialogTemplate(m_hTemplateModule, m_nIDTemplate)
                                               : FindDialogTemplate(m_strTemplateName);
    // Reset, so that a result left from an earlier run is not mistaken for an ending during
    // OnInitDialog.
    m_nModalResult = -1;
    if (CProgramExit::Begun() || !CreateFromTemplate(dialogTemplate, m_pParentWnd))
        return -1;
    // A dialog whose OnInitDialog already ended it is never shown.
    if (m_nModalResult == -1) {
        QEventLoop loop;
        m_pModalLoop = &loop;
        setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        loop.exec();
        // Cleared after the loop, so a later EndDialog hides the window instead of quitting a loop
        // that has gone.
        m_pModalLoop = nullptr;
    }
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int result)
{
    // Inside DoModal this quits the nested loop, and DoModal returns the result. For a dialog made
    // with Create it only hides the window, which stays alive.
    m_nModalResult = result;
    if (m_pModalLoop != nullptr)
        m_pModalLoop->quit();
    else
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    // FALSE loads the controls from the data before the dialog is shown.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // UpdateData as shown always answers TRUE, so OK ends the dialog after the exchange has run.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // DoDataExchange is where a derived dialog moves its data; the base one does nothing.
    CDataExchange dataExchange{saveAndValidate, this};
    DoDataExchange(&dataExchange);
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Only key-downs of Enter and Escape are handled here; every other message takes CWnd's path.
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_RETURN && msg->wParam != VK_ESCAPE))
        return CWnd::PreTranslateMessage(msg);
    QWidget* focus = QApplication::focusWidget();
    // With focus in another window the keys are left to that window. Null focus still counts as
    // inside, so the keys end the dialog.
    if (focus != nullptr && !isAncestorOf(focus) && focus != this)
        return FALSE;
    // A control that asks for every key gets Enter and Escape itself; a multi-line edit gets Enter, and Escape while
    // it can be edited.
    if (focus != nullptr && (WantedKeys(this, focus) & DLGC_WANTALLKEYS) != 0)
        return FALSE;
    if (msg->wParam == VK_ESCAPE && IsEditableMultiLine(focus))
        return FALSE;
    if (msg->wParam == VK_RETURN) {
        // Even a read-only multi-line box keeps Enter.
        if (qobject_cast<QPlainTextEdit*>(focus) != nullptr || qobject_cast<QTextEdit*>(focus) != nullptr)
            return FALSE;
        // A focused Qt button is clicked instead of sending IDOK.
        if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
            button->click();
            return TRUE;
        }
        // A CWnd that reports itself a push button through WM_GETDLGCODE gets BM_CLICK.
        CWnd* control = FromHandle(focus);
        if (control != nullptr && control != this &&
            (control->SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            control->SendMessage(BM_CLICK);
            return TRUE;
        }
    }
    // Enter means IDOK and Escape IDCANCEL. Both go through WM_COMMAND so OnCommand and its
    // overrides see them, and TRUE keeps the key from the focused control.
    SendMessage(WM_COMMAND, msg->wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
    return TRUE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The BOOL of OnInitDialog becomes the message's result, which CreateFromTemplate reads as
    // "focus the first control".
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing becomes IDCANCEL so that OnCancel decides; answering 0 skips the default close.
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
    // A nonzero wParam steps back through the tab order and zero steps forward; an lParam other
    // than 0 is left to CWnd.
    if (message == WM_NEXTDLGCTL && lParam == 0) {
        if (QWidget* next = GetNextDlgTabItem(QApplication::focusWidget(), wParam != 0 ? TRUE : FALSE))
            next->setFocus(wParam != 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return 0;
    }
    // wParam carries the CDC. The brush comes from WM_CTLCOLORDLG, and a null or hollow brush
    // leaves the background unpainted; 1 reports it erased either way.
    if (message == WM_ERASEBKGND && wParam != 0) {
        auto* dc = reinterpret_cast<CDC*>(wParam);
        const auto brush =
            reinterpret_cast<HBRUSH>(SendMessage(WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(this)));
        CRect client;
        GetClientRect(&client);
        if (brush != nullptr && brush->GetSafeHandle() != nullptr && !brush->IsHollow())
            dc->FillRect(&client, brush);
        return 1;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // Only the low word, the command id, is looked at; any other id answers FALSE.
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}
