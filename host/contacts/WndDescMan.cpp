/*
 * Builds and runs the description editor. A template registered once per module creates an
 * owner-drawn list, an editor window and five buttons. OnInitDialog wraps the editor as a
 * CUILexEdit, fills the list from the description manager and lays everything out through OnSize.
 * Adding, changing and removing touch only the list. The manager gets the list back only in OnOK,
 * through TakeDescList. OnCommand sends button presses and list selection changes to the private
 * handlers.
 */
#include "WndDescMan.h"

#include "DescriptionManager.h"

#include "UILexEdit.h"
#include "UIListBoxEx.h"

#include "Button.h"
#include "InkwellControl.h"
#include "Resources.h"

#include <memory>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 400;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 60;
constexpr int kBottomStrip = 50;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kEditorHeight = 70;

// Placed by the window as it is sized.
const TemplateControl kButtons[] = {
    {CWndDescMan::IDC_ADD, ControlClass::PushButton, QStringLiteral("&Dodaj"),
     QRect(0, 0, kButtonWidth, kButtonHeight)},
    {CWndDescMan::IDC_REPLACE, ControlClass::PushButton, QStringLiteral("Zmień"),
     QRect(0, 0, kButtonWidth, kButtonHeight)},
    {CWndDescMan::IDC_REMOVE, ControlClass::PushButton, QStringLiteral("&Usuń"),
     QRect(0, 0, kButtonWidth, kButtonHeight)},
    {IDOK, ControlClass::PushButton, QStringLiteral("&Zapisz"), QRect(0, 0, kButtonWidth, kButtonHeight),
     BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlClass::PushButton, QStringLiteral("Z&amknij"), QRect(0, 0, kButtonWidth, kButtonHeight)},
};

// The list and the editor come first in the tab order, then the buttons.
void CreateControls(CWnd& window)
{
    // The 10×10 rectangle is only a placeholder; OnSize gives the list its real place.
    // LBS_HASSTRINGS makes the owner-drawn list keep its strings, so AddString, ReplaceString and
    // GetText work on it.
    auto* list = new CUIListBoxEx;
    list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                     LBS_NOINTEGRALHEIGHT,
                 RECT{0, 0, 10, 10}, &window, CWndDescMan::IDC_LIST);
    // The editor is created by class name and then given IDC_EDITOR, so that SubclassDlgItem in
    // OnInitDialog can find it under that id.
    auto* editor = CInkwellControl::CreateForClass(QString::fromUtf16(CInkwellControl::kClassName), &window);
    CWnd::SetDlgCtrlID(editor, CWndDescMan::IDC_EDITOR);
    CreateTemplateControls(window, kButtons);
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Zarządzanie opisami"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

} // namespace

CWndDescMan::CWndDescMan(CDescriptionManager* descriptions, CWnd* parent)
    : CUIWin7Window(IDD, parent), m_pDescriptions(descriptions)
{
    // The template is built on the first construction in the module; later dialogs reuse it.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_bNoNavigation = TRUE;
    m_strTitle = QStringLiteral("Zarządzanie opisami");
}

CWndDescMan::~CWndDescMan() = default;

CUIListBoxEx* CWndDescMan::List() const
{
    return dynamic_cast<CUIListBoxEx*>(GetDlgItem(IDC_LIST));
}

CUILexEdit* CWndDescMan::Editor() const
{
    return m_pEditor;
}

BOOL CWndDescMan::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    // If subclassing fails, the unique_ptr frees the wrapper and m_pEditor stays null. OnSize then
    // returns before placing anything.
    auto editor = std::make_unique<CUILexEdit>();
    if (editor->SubclassDlgItem(IDC_EDITOR, this)) {
        m_pEditor = editor.release();
        m_pEditor->InitEditor();
    }
    // Without a manager the list starts empty.
    if (m_pDescriptions != nullptr)
        m_pDescriptions->FillDescList(List());
    CRect client;
    GetClientRect(&client);
    // Lays out the controls once for the initial client size, since no resize has arrived yet.
    OnSize(0, client.Width(), client.Height());
    return TRUE;
}

void CWndDescMan::OnSize(UINT type, int cx, int cy)
{
    CUIWin7Window::OnSize(type, cx, cy);
    CUIListBoxEx* list = List();
    CUILexEdit* editor = Editor();
    // Sizing can arrive before OnInitDialog has wrapped the editor; nothing is moved until both
    // controls exist.
    if (list == nullptr || editor == nullptr)
        return;
    // Example for a 520×400 client: pageBottom is 340, editorTop 270 and buttonsLeft 430. The list
    // spans (10,60) at 410×200 and the editor (10,270) at 410×70. The side buttons sit at tops 60,
    // 89 and 118, OK at (340,363) and Cancel at (430,363).
    const int pageBottom = cy - kBottomStrip - kMargin;
    const int editorTop = pageBottom - kEditorHeight;
    const int buttonsLeft = cx - kMargin - kButtonWidth;
    list->MoveWindow(kMargin, kHeaderHeight, buttonsLeft - 2 * kMargin, editorTop - kMargin - kHeaderHeight);
    editor->MoveWindow(kMargin, editorTop, buttonsLeft - 2 * kMargin, kEditorHeight);
    int top = kHeaderHeight;
    for (const UINT id : {IDC_ADD, IDC_REPLACE, IDC_REMOVE}) {
        GetDlgItem(id)->move(buttonsLeft, top);
        top += kButtonHeight + kMargin / 2;
    }
    const int stripTop = cy - kBottomStrip + (kBottomStrip - kButtonHeight) / 2;
    GetDlgItem(IDCANCEL)->move(cx - kMargin - kButtonWidth, stripTop);
    GetDlgItem(IDOK)->move(cx - 2 * (kMargin + kButtonWidth), stripTop);
}

void CWndDescMan::OnAdd()
{
    // Each press appends the editor's text as a new item, whatever that text is.
    List()->AddString(Editor()->GetText());
}

void CWndDescMan::OnReplace()
{
    CUIListBoxEx* list = List();
    // With no selection (-1) nothing changes. Otherwise the item is rewritten and the same index
    // is selected again, so the selection stays on the changed item.
    const int selected = list->GetCurSel();
    if (selected < 0)
        return;
    list->ReplaceString(selected, Editor()->GetText());
    list->SetCurSel(selected);
}

void CWndDescMan::OnRemove()
{
    CUIListBoxEx* list = List();
    const int selected = list->GetCurSel();
    // A press with no selection does nothing.
    if (selected >= 0)
        list->DeleteString(selected);
}

void CWndDescMan::OnSelect()
{
    CUIListBoxEx* list = List();
    QString text;
    // GetCurSel gives -1 when nothing is selected. The editor is updated only when GetText reports
    // success.
    if (list->GetText(list->GetCurSel(), text) >= 0)
        Editor()->SetText(text);
}

void CWndDescMan::OnOK()
{
    // The list goes to the manager before the base class closes the dialog.
    if (m_pDescriptions != nullptr)
        m_pDescriptions->TakeDescList(List());
    CUIWin7Window::OnOK();
}

BOOL CWndDescMan::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_ADD:
        OnAdd();
        return TRUE;
    case IDC_REPLACE:
        OnReplace();
        return TRUE;
    case IDC_REMOVE:
        OnRemove();
        return TRUE;
    case IDC_LIST:
        // Other list notifications are handled here as well and do not reach the base class.
        if (HIWORD(wParam) == LBN_SELCHANGE)
            OnSelect();
        return TRUE;
    default:
        // Everything else, IDOK and IDCANCEL included, goes to the base class.
        return CUIWin7Window::OnCommand(wParam, lParam);
    }
}
