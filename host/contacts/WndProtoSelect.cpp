/*
 * Builds the protocol choice dialog from a fixed template: a drop-down list and OK/Cancel buttons
 * in the bottom strip. OnInitDialog fills the list from the protocol manager and preselects the
 * first entry. OnOK and OnCancel set m_nResult before the base class closes the dialog, so
 * GetResult is read after the dialog ends.
 */
#include "WndProtoSelect.h"

#include "ProtocolManager.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 170;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 62;
constexpr int kBottomStrip = 50;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

DialogTemplate Template()
{
    using enum ControlClass;
    // Centres the buttons in the bottom strip: 170 − 50 + 13 = 133. OK starts at x 180 and Cancel
    // at x 270.
    const int buttonTop = kHeight - kBottomStrip + (kBottomStrip - kButtonHeight) / 2;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Wybór protokołu"),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls = {
            {CWndProtoSelect::IDC_PROTOCOL,
             ComboBox,
             {},
             QRect(kMargin, kHeaderHeight, kWidth - 2 * kMargin, kRowHeight),
             WS_TABSTOP | CBS_DROPDOWNLIST},
            {IDOK, PushButton, QStringLiteral("OK"),
             QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight), BS_DEFPUSHBUTTON},
            {IDCANCEL, PushButton, QStringLiteral("&Anuluj"),
             QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight)},
        }};
}

} // namespace

CWndProtoSelect::CWndProtoSelect(const CProtocolManager& protocols, CWnd* parent)
    : CUIWin7Window(IDD, parent), m_protocols(protocols)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_bNoNavigation = TRUE;
    m_bNoMinSize = TRUE;
    m_strTitle = QStringLiteral("Wybierz protokół");
    m_strDescription = QStringLiteral("Dla którego kontakt chcesz dodać.");
}

CWndProtoSelect::~CWndProtoSelect() = default;

CComboBox* CWndProtoSelect::Protocols() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_PROTOCOL));
}

BOOL CWndProtoSelect::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    m_protocols.FillProtocolCombo(Protocols(), 0);
    // With the first entry preselected, OK pressed at once returns the first protocol. An empty
    // list leaves no selection.
    if (Protocols()->GetCount() > 0)
        Protocols()->SetCurSel(0);
    return TRUE;
}

void CWndProtoSelect::OnOK()
{
    const int selected = Protocols()->GetCurSel();
    // The result is the item's data, not its row in the list.
    m_nResult = selected >= 0 ? static_cast<int>(Protocols()->GetItemData(selected)) : -1;
    CUIWin7Window::OnOK();
}

void CWndProtoSelect::OnCancel()
{
    // The reset means a result left by an earlier OK on the same object does not survive a cancel.
    m_nResult = -1;
    CUIWin7Window::OnCancel();
}
