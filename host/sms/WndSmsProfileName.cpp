#include "WndSmsProfileName.h"

#include "PageControls.h"
#include "SmsPrompts.h"
#include "SmsTransportManager.h"

#include "ComboBox.h"
#include "Resources.h"
#include "sys/Module.h"

#include <QLineEdit>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 130;

void CreateControls(CWnd& dialog)
{
    using namespace PageControls;
    AddLabel(dialog, QStringLiteral("Nazwa profilu:"), QRect(10, 10, 280, 18));
    AddEdit(dialog, CWndSmsProfileName::IDC_NAME, QRect(10, 28, 280, 22));
    AddLabel(dialog, QStringLiteral("Bramka:"), QRect(10, 54, 280, 18));
    AddDropDownList(dialog, CWndSmsProfileName::IDC_TRANSPORT, QRect(10, 72, 280, 22));
    AddButton(dialog, IDOK, QStringLiteral("OK"), QRect(120, 102, 80, 24));
    AddButton(dialog, IDCANCEL, QStringLiteral("&Anuluj"), QRect(210, 102, 80, 24));
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Nazwa profilu SMS");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)),
                               CWndSmsProfileName::IDD, dialog);
        return true;
    }();
}

} // namespace

CWndSmsProfileName::CWndSmsProfileName(const CSmsTransportManager& transports, bool chooseTransport, CWnd* parent)
    : CDialog(IDD, parent), m_transports(transports), m_bChooseTransport(chooseTransport)
{
    RegisterTemplate();
}

QLineEdit* CWndSmsProfileName::NameEdit() const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME));
}

CComboBox* CWndSmsProfileName::Transports() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_TRANSPORT));
}

BOOL CWndSmsProfileName::OnInitDialog()
{
    CDialog::OnInitDialog();
    CComboBox* transports = Transports();
    if (m_bChooseTransport) {
        for (int index = 0; index < m_transports.TransportCount(); ++index)
            transports->AddString(m_transports.GetTransport(index).name);
        transports->SetCurSel(-1);
    } else {
        transports->setEnabled(false);
    }
    NameEdit()->setFocus();
    return FALSE;
}

void CWndSmsProfileName::OnOK()
{
    m_strName = NameEdit()->text();
    if (m_bChooseTransport) {
        const int selected = Transports()->GetCurSel();
        if (selected < 0 || selected >= m_transports.TransportCount()) {
            GetSmsPrompts().messageBox(
                this, QStringLiteral("Nie można kontynuować, powinieneś wybrać bramkę przypisaną do tego profilu."),
                QStringLiteral("Błąd"), QMessageBox::Warning);
            return;
        }
        const CSmsTransportEntry& transport = m_transports.GetTransport(selected);
        m_strTransportId = transport.id;
        m_strTransportName = transport.name;
    }
    CDialog::OnOK();
}
