/*
 * Builds the options page from a dialog template held in code and fills it from IgnoreSettings and
 * the plug-in's blocked list. It writes the settings back when the host saves the page.
 * OptionsPageProc answers the host's page events through AnswerOptionsPageEvent: MakePage creates
 * the window and the save step calls OptionsSave. The remove button changes the list and its file
 * straight away, whether or not the page is saved.
 */
#include "WndOptionsS.h"

#include "IgnoreFilter.h"
#include "IgnoreSettings.h"
#include "MutelistPlugin.h"
#include "OptionsPage.h"

#include "Button.h"
#include "ListBox.h"
#include "Resources.h"

#include <QPlainTextEdit>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Ignorowanie użytkowników");
const QString kDescription = QStringLiteral("Lista zablokowanych, opcje bota antyspamowego, etc...");

// The controls keep clear of the page's right edge, where its vertical scroll bar stands once it has been needed.
DialogTemplate Template()
{
    using enum ControlClass;
    // Each text box scrolls vertically, so a long question or answer can still be read in full.
    constexpr DWORD kMultiLine = WS_TABSTOP | WS_VSCROLL;
    return {.size = QSize(440, 384),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, GroupBox, QStringLiteral("Opcje bota antyspamowego"), QRect(8, 4, 412, 224)},
                {CWndOptionsS::IDC_ENABLED, Button, QStringLiteral("Włączony"), QRect(20, 24, 388, 20),
                 WS_TABSTOP | BS_AUTOCHECKBOX},
                {0, Label, QStringLiteral("Pytanie:"), QRect(20, 48, 388, 16)},
                {CWndOptionsS::IDC_QUESTION, TextEdit, {}, QRect(20, 66, 388, 44), kMultiLine},
                {0, Label, QStringLiteral("Odpowiedź:"), QRect(20, 114, 388, 16)},
                {CWndOptionsS::IDC_ANSWER, TextEdit, {}, QRect(20, 132, 388, 28), kMultiLine},
                {0, Label, QStringLiteral("Komunikat przy odblokowaniu:"), QRect(20, 164, 388, 16)},
                {CWndOptionsS::IDC_UNLOCK, TextEdit, {}, QRect(20, 182, 388, 38), kMultiLine},
                {0, GroupBox, QStringLiteral("Lista zablokowanych identyfikatorów"), QRect(8, 234, 412, 146)},
                {CWndOptionsS::IDC_KEYS,
                 ListBox,
                 {},
                 QRect(20, 254, 288, 116),
                 WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS},
                {CWndOptionsS::IDC_REMOVE, PushButton, QStringLiteral("Usuń"), QRect(318, 254, 90, 26), WS_TABSTOP}}};
}

// Returns null when the plug-in is not running or the window can't be created; a window that
// failed to create is deleted here.
CWndOptionsS* MakePage(const zaqOptionsPageEvent& event)
{
    CMutelistPlugin* plugin = CMutelistPlugin::Instance();
    if (plugin == nullptr)
        return nullptr;
    auto* page = new CWndOptionsS(static_cast<CWnd*>(event.wndOptions), plugin->Filter());
    if (!page->Create(CWndOptionsS::IDD, static_cast<CWnd*>(event.wndOptions))) {
        delete page;
        return nullptr;
    }
    // OptionsLoad has to wait for Create, because the controls that GetDlgItem looks up exist only
    // after it.
    page->OptionsLoad();
    return page;
}

} // namespace

CWndOptionsS::CWndOptionsS(CWnd* parent, CIgnoreFilter& filter) : COptionsDialog(IDD, parent), m_filter(filter)
{
    // The template is registered once per module, so a page made again reuses it.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    m_strTitle = kTitle;
    m_strDescription = kDescription;
}

CListBox* CWndOptionsS::Keys() const
{
    // Null when the control is missing or is not a list box; each caller checks for that.
    return dynamic_cast<CListBox*>(GetDlgItem(IDC_KEYS));
}

QString CWndOptionsS::EditText(UINT id) const
{
    const auto* edit = qobject_cast<const QPlainTextEdit*>(GetDlgItem(id));
    // A missing edit control gives empty text, and OptionsSave would then store that.
    return edit != nullptr ? edit->toPlainText() : QString();
}

void CWndOptionsS::SetEditText(UINT id, const QString& text)
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(id)))
        edit->setPlainText(text);
}

void CWndOptionsS::OptionsLoad()
{
    SetEditText(IDC_QUESTION, IgnoreSettings::Question());
    SetEditText(IDC_ANSWER, IgnoreSettings::Answer());
    SetEditText(IDC_UNLOCK, IgnoreSettings::UnlockMessage());
    // Any non-zero stored value shows as ticked.
    if (auto* enabled = dynamic_cast<CButton*>(GetDlgItem(IDC_ENABLED)))
        enabled->SetCheck(IgnoreSettings::QuestionEnabled() != 0 ? BST_CHECKED : BST_UNCHECKED);
    FillKeys();
}

void CWndOptionsS::OptionsSave()
{
    IgnoreSettings::SetAnswer(EditText(IDC_ANSWER));
    IgnoreSettings::SetQuestion(EditText(IDC_QUESTION));
    IgnoreSettings::SetUnlockMessage(EditText(IDC_UNLOCK));
    // Stored as 1 or 0, whatever non-zero value was read before.
    IgnoreSettings::SetQuestionEnabled(IsDlgButtonChecked(*this, IDC_ENABLED) == BST_CHECKED ? 1 : 0);
}

// The list box keeps its entries sorted, as the list itself keeps the order they were blocked in.
void CWndOptionsS::FillKeys()
{
    CListBox* keys = Keys();
    if (keys == nullptr)
        return;
    QStringList sorted = m_filter.List().Keys();
    // The case-insensitive order is for display only: "b/NET" and "B/NET" are separate keys, both
    // are listed, and the stable sort keeps them in the order they were blocked.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& left, const QString& right) {
        return left.compare(right, Qt::CaseInsensitive) < 0;
    });
    // Cleared first, so a refill after a removal doesn't add the entries twice.
    keys->ResetContent();
    for (const QString& key : sorted)
        keys->AddString(key);
}

void CWndOptionsS::OnRemove()
{
    CListBox* keys = Keys();
    // Without a list box or a selection, nothing is removed.
    const int selected = keys != nullptr ? keys->GetCurSel() : LB_ERR;
    if (selected == LB_ERR)
        return;
    QString key;
    // The shown text is the key itself, so RemoveIgnored finds the same item; the refill then
    // clears the selection.
    keys->GetText(selected, key);
    m_filter.RemoveIgnored(key);
    FillKeys();
}

BOOL CWndOptionsS::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the remove button is handled here; every other command goes to COptionsDialog.
    if (LOWORD(wParam) == IDC_REMOVE) {
        OnRemove();
        return TRUE;
    }
    return COptionsDialog::OnCommand(wParam, lParam);
}

int32_t OptionsPageProc(zaqOptionsPageEvent* event, intptr_t)
{
    // Built on the first call and shared by every later page event.
    static const OptionsPageSteps<CWndOptionsS> steps{
        kTitle,
        kDescription,
        MakePage,
        [](CWndOptionsS& page) { page.OptionsSave(); },
        [](zaqOptionsPageEvent& shown) { shown.iconId = u"mutelist/Icon32"; },
        {}};
    return AnswerOptionsPageEvent(event, steps);
}
