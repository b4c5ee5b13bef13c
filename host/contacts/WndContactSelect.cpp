/*
 * Builds a dialog for choosing one contact. Its drop-down list is filled from the contact control
 * when the dialog opens. OK reads the chosen entry's item data as a tree-node address, stores it
 * in m_pResult and closes the dialog.
 */
#include "WndContactSelect.h"

#include "ContactCtrl.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 90;
constexpr int kMargin = 10;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

DialogTemplate Template()
{
    using enum ControlClass;
    // Both buttons sit one margin above the bottom: 90 - 10 - 24 = 56. OK starts at 320 - 180 =
    // 140 and Anuluj at 230.
    const int top = kHeight - kMargin - kButtonHeight;
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Wybierz kontakt..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {CWndContactSelect::IDC_CONTACT,
                 ComboBox,
                 {},
                 QRect(kMargin, kMargin, kWidth - 2 * kMargin, kRowHeight),
                 WS_TABSTOP | CBS_DROPDOWNLIST},
                {IDOK, PushButton, QStringLiteral("&OK"),
                 QRect(kWidth - 2 * (kMargin + kButtonWidth), top, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
                {IDCANCEL, PushButton, QStringLiteral("&Anuluj"),
                 QRect(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight)},
            }};
}

} // namespace

CWndContactSelect::CWndContactSelect(CContactCtrl* list, CWnd* parent) : CDialog(IDD, parent), m_pList(list)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndContactSelect::~CWndContactSelect() = default;

CComboBox* CWndContactSelect::Contacts() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_CONTACT));
}

BOOL CWndContactSelect::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a contact control the list stays empty, so OK produces a null result.
    if (m_pList != nullptr)
        m_pList->FillContactCombo(Contacts());
    return TRUE;
}

void CWndContactSelect::OnOK()
{
    const int selected = Contacts()->currentIndex();
    // When nothing is selected, currentIndex is -1 and the result is null. Otherwise the entry's
    // item data is turned back into a node address.
    m_pResult =
        selected >= 0 ? reinterpret_cast<CTreeNode*>(Contacts()->itemData(selected).value<quintptr>()) : nullptr;
    CDialog::OnOK();
}
