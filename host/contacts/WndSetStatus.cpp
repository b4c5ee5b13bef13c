/*
 * Builds the modeless set-status dialog and hands the user's choice to a callback. The owner sets
 * m_statuses, m_nDescriptionLimit and m_strCaption and calls FillStatusList, then calls SetState
 * to load a status and description. Every change to the description box runs KeepWithinLimit and
 * then UpdateCounter, whether the change comes from typing, pasting or setPlainText. OK and Cancel
 * both go through Answer, which hides the window and calls m_pCallback with a zaqStatusChoice.
 * m_bAnswering is set for the duration of that call.
 */
#include "WndSetStatus.h"

#include "DescriptionManager.h"
#include "StatesMapper.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"
#include "Static.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cstring>

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 350;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 56;
constexpr int kBottomStrip = 50;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kEditHeight = 90;

// Tab moves on from the description instead of typing a tab into it.
void LetTabLeaveTheDescription(CWnd& window)
{
    // The cast relies on the template making IDC_DESCRIPTION a TextEdit; the result is used
    // unchecked.
    qobject_cast<QPlainTextEdit*>(window.GetDlgItem(CWndSetStatus::IDC_DESCRIPTION))->setTabChangesFocus(true);
}

DialogTemplate Template()
{
    using enum ControlClass;
    // With these constants: inner is 360, groupTop 88, groupHeight 164, descriptionsTop 106,
    // editTop 133, counterTop 228 and buttonTop 313. The protect box sits at 257, just below the
    // group, which ends at 252.
    const int inner = kWidth - 2 * kMargin;
    const int groupTop = kHeaderHeight + kRowHeight + kMargin;
    const int groupHeight = kRowHeight * 2 + kEditHeight + 3 * kMargin;
    const int descriptionsTop = groupTop + kRowHeight - 4;
    const int editTop = descriptionsTop + kRowHeight + kMargin / 2;
    const int counterTop = editTop + kEditHeight + kMargin / 2;
    const int buttonTop = kHeight - kBottomStrip + (kBottomStrip - kButtonHeight) / 2;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Ustaw status"),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .createControls = LetTabLeaveTheDescription,
        .controls = {
            {CWndSetStatus::IDC_STATUS,
             ComboBox,
             {},
             QRect(kMargin, kHeaderHeight, inner, kRowHeight),
             WS_TABSTOP | CBS_DROPDOWNLIST},
            {0, GroupBox, QStringLiteral("Opis"), QRect(kMargin, groupTop, inner, groupHeight)},
            {CWndSetStatus::IDC_DESCRIPTIONS,
             ComboBox,
             {},
             QRect(2 * kMargin, descriptionsTop, inner - 2 * kMargin, kRowHeight),
             WS_TABSTOP | CBS_DROPDOWNLIST},
            {CWndSetStatus::IDC_DESCRIPTION,
             TextEdit,
             {},
             QRect(2 * kMargin, editTop, inner - 2 * kMargin, kEditHeight)},
            {CWndSetStatus::IDC_COUNTER,
             Label,
             {},
             QRect(2 * kMargin, counterTop, inner - 2 * kMargin, kRowHeight - 4),
             SS_RIGHT},
            {CWndSetStatus::IDC_PROTECT, CheckBox, QStringLiteral("Chroń opis"),
             QRect(kMargin, groupTop + groupHeight + kMargin / 2, inner, kRowHeight)},
            {IDOK, PushButton, QStringLiteral("&OK"),
             QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
            {IDCANCEL, PushButton, QStringLiteral("&Anuluj"),
             QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight)},
        }};
}

} // namespace

QString DescriptionCounterText(int length, int limit)
{
    return QStringLiteral("Znaków: %1 z dostępnych: %2").arg(length).arg(limit);
}

CWndSetStatus::CWndSetStatus(CWnd* parent) : CUIWin7Window(IDD, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_bNoNavigation = TRUE;
    m_bNoMinSize = TRUE;
    m_strTitle = QStringLiteral("Stan");
}

CWndSetStatus::~CWndSetStatus() = default;

CComboBox* CWndSetStatus::StatusList() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_STATUS));
}

CComboBox* CWndSetStatus::DescriptionList() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_DESCRIPTIONS));
}

QPlainTextEdit* CWndSetStatus::DescriptionEdit() const
{
    return qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DESCRIPTION));
}

QCheckBox* CWndSetStatus::ProtectBox() const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(IDC_PROTECT));
}

QLabel* CWndSetStatus::Counter() const
{
    return qobject_cast<QLabel*>(GetDlgItem(IDC_COUNTER));
}

BOOL CWndSetStatus::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    // Connected after the base init. From then on every textChanged, including those caused by
    // SetState and by picking a description, trims the text and refreshes the counter.
    QObject::connect(DescriptionEdit(), &QPlainTextEdit::textChanged, this, [this] {
        KeepWithinLimit();
        UpdateCounter();
    });
    // Shows "0 of limit" at once, before any text change has fired.
    UpdateCounter();
    return TRUE;
}

void CWndSetStatus::FillStatusList()
{
    CComboBox* list = StatusList();
    list->ResetContent();
    for (const int32_t status : m_statuses)
        list->SetItemData(list->AddString(statusText(status)), static_cast<DWORD_PTR>(static_cast<uint32_t>(status)));
    // The limit may have changed since the text was set, so the current text is trimmed to the new
    // limit and the counter redrawn.
    KeepWithinLimit();
    UpdateCounter();
    SetWindowText(m_strCaption);
}

void CWndSetStatus::SetState(int32_t status, const QString& description, int protectEnabled, int protect)
{
    m_nProtectEnabled = protectEnabled;
    m_nProtect = protect;
    CComboBox* list = StatusList();
    int selected = -1;
    // Takes the first item whose data equals the status and stops there. If none matches, selected
    // stays -1 and the selection is cleared.
    for (int index = 0; index < list->GetCount() && selected < 0; ++index)
        if (static_cast<int32_t>(list->GetItemData(index)) == status)
            selected = index;
    list->SetCurSel(selected);
    // setPlainText emits textChanged, so a description longer than the limit is cut here too.
    DescriptionEdit()->setPlainText(description);
    UpdateCounter();
    ProtectBox()->setEnabled(protectEnabled != 0);
    ProtectBox()->setChecked(protect != 0);
    // With no global description manager, the predefined list keeps whatever it held.
    if (g_pDescriptionManager != nullptr)
        g_pDescriptionManager->FillDescCombo(DescriptionList());
}

// The box holds at most the limit: what a paste brings beyond it is cut.
void CWndSetStatus::KeepWithinLimit()
{
    QPlainTextEdit* edit = DescriptionEdit();
    const QString text = edit->toPlainText();
    // Example: with a limit of 70, a paste that makes 85 characters keeps the first 70. With the
    // default limit of 0, any text is emptied.
    if (text.size() <= m_nDescriptionLimit)
        return;
    // Without the blocker, setPlainText would emit textChanged and re-enter this method through
    // the connected lambda. The lambda still updates the counter after this returns.
    const QSignalBlocker blocker(edit);
    // QString::left returns the whole string for a negative count, so a negative limit is clamped
    // to 0, which empties the box.
    edit->setPlainText(text.left(std::max(m_nDescriptionLimit, 0)));
    // setPlainText leaves the cursor at the start; it is moved to the end so typing continues
    // after the kept text.
    edit->moveCursor(QTextCursor::End);
}

void CWndSetStatus::UpdateCounter()
{
    Counter()->setText(
        DescriptionCounterText(static_cast<int>(DescriptionEdit()->toPlainText().size()), m_nDescriptionLimit));
}

BOOL CWndSetStatus::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only selection changes in the predefined list are taken here; every other command goes to
    // the base class.
    if (LOWORD(wParam) == IDC_DESCRIPTIONS && HIWORD(wParam) == CBN_SELCHANGE) {
        OnDescriptionPicked();
        return TRUE;
    }
    return CUIWin7Window::OnCommand(wParam, lParam);
}

// A predefined description replaces the text; the two first positions empty it.
void CWndSetStatus::OnDescriptionPicked()
{
    if (g_pDescriptionManager == nullptr)
        return;
    // Setting the picked text fires textChanged, so a predefined description longer than the limit
    // is cut as well.
    DescriptionEdit()->setPlainText(g_pDescriptionManager->PickDescription(DescriptionList(), QString()));
}

void CWndSetStatus::OnOK()
{
    Answer(true);
}

void CWndSetStatus::OnCancel()
{
    Answer(false);
}

void CWndSetStatus::Answer(bool confirmed)
{
    // The window is hidden before the callback runs, even when there is no callback to receive the
    // choice.
    ShowWindow(SW_HIDE);
    if (m_pCallback == nullptr)
        return;
    zaqStatusChoice choice;
    // Every field, padding included, starts at zero, so a cancelled choice carries only size and
    // action.
    std::memset(&choice, 0, sizeof(choice));
    choice.size = sizeof(zaqStatusChoice);
    // Declared outside the branch so the buffer that choice.description points into lives until
    // the callback returns. It is freed after this method ends.
    std::u16string description;
    if (!confirmed) {
        choice.action = zaqStatusChoiceCancelled;
    } else {
        description = DescriptionEdit()->toPlainText().toStdU16String();
        CComboBox* list = StatusList();
        const int selected = list->GetCurSel();
        choice.action = zaqStatusChoiceConfirmed;
        // With no status selected, the choice carries -1.
        choice.status = selected >= 0 ? static_cast<int32_t>(list->GetItemData(selected)) : -1;
        choice.description = description.c_str();
        choice.protect = ProtectBox()->isChecked() ? 1 : 0;
    }
    // IsAnswering reports true only inside the callback call. The second argument is always 0.
    m_bAnswering = true;
    m_pCallback(&choice, 0);
    m_bAnswering = false;
}
