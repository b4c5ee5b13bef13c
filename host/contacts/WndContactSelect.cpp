#include "WndContactSelect.h"

#include "ContactCtrl.h"

#include "ComboBox.h"
#include "sys/Module.h"

#include <QPushButton>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 90;
constexpr int kMargin = 10;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

void CreateControls(CWnd& window)
{
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                  RECT{kMargin, kMargin, kWidth - kMargin, kMargin + kRowHeight}, &window,
                  CWndContactSelect::IDC_CONTACT);
    const int top = kHeight - kMargin - kButtonHeight;
    auto* ok = new QPushButton(QStringLiteral("&OK"), &window);
    ok->setGeometry(kWidth - 2 * (kMargin + kButtonWidth), top, kButtonWidth, kButtonHeight);
    ok->setDefault(true);
    CWnd::SetDlgCtrlID(ok, IDOK);
    auto* cancel = new QPushButton(QStringLiteral("&Anuluj"), &window);
    cancel->setGeometry(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
    CWnd::SetDlgCtrlID(cancel, IDCANCEL);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Wybierz kontakt...");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)),
                               CWndContactSelect::IDD, dialog);
        return true;
    }();
}

} // namespace

CWndContactSelect::CWndContactSelect(CContactCtrl* list, CWnd* parent) : CDialog(IDD, parent), m_pList(list)
{
    RegisterTemplate();
}

CWndContactSelect::~CWndContactSelect() = default;

CComboBox* CWndContactSelect::Contacts() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_CONTACT));
}

BOOL CWndContactSelect::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_pList != nullptr)
        m_pList->FillContactCombo(Contacts());
    return TRUE;
}

void CWndContactSelect::OnOK()
{
    const int selected = Contacts()->currentIndex();
    m_pResult =
        selected >= 0 ? reinterpret_cast<CTreeNode*>(Contacts()->itemData(selected).value<quintptr>()) : nullptr;
    CDialog::OnOK();
}
