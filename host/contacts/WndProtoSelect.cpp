#include "WndProtoSelect.h"

#include "ProtocolManager.h"

#include "ComboBox.h"
#include "sys/Module.h"

#include <QPushButton>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 170;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 62;
constexpr int kBottomStrip = 50;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

QPushButton* AddButton(CWnd& window, const QString& text, UINT id, int left)
{
    auto* button = new QPushButton(text, &window);
    button->setGeometry(left, kHeight - kBottomStrip + (kBottomStrip - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
    CWnd::SetDlgCtrlID(button, id);
    return button;
}

void CreateControls(CWnd& window)
{
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                  RECT{kMargin, kHeaderHeight, kWidth - kMargin, kHeaderHeight + kRowHeight}, &window,
                  CWndProtoSelect::IDC_PROTOCOL);
    AddButton(window, QStringLiteral("OK"), IDOK, kWidth - 2 * (kMargin + kButtonWidth))->setDefault(true);
    AddButton(window, QStringLiteral("&Anuluj"), IDCANCEL, kWidth - kMargin - kButtonWidth);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Wybór protokołu");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)),
                               CWndProtoSelect::IDD, dialog);
        return true;
    }();
}

} // namespace

CWndProtoSelect::CWndProtoSelect(const CProtocolManager& protocols, CWnd* parent)
    : CUIWin7Window(IDD, parent), m_protocols(protocols)
{
    RegisterTemplate();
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
    if (Protocols()->GetCount() > 0)
        Protocols()->SetCurSel(0);
    return TRUE;
}

void CWndProtoSelect::OnOK()
{
    const int selected = Protocols()->GetCurSel();
    m_nResult = selected >= 0 ? static_cast<int>(Protocols()->GetItemData(selected)) : -1;
    CUIWin7Window::OnOK();
}

void CWndProtoSelect::OnCancel()
{
    m_nResult = -1;
    CUIWin7Window::OnCancel();
}
