/*
 * Shows the "Nazwa profilu SMS" dialog from a template built in code and collects a profile name
 * and, if the constructor asked for it, a transport chosen from the registry. OnInitDialog fills
 * the combo box with each transport's name in registry order and leaves no row chosen. OnOK reads
 * the name and maps the chosen row back to the registry by that same index, so the registry's
 * order must not change while the dialog is open.
 */
#include "WndSmsProfileName.h"

#include "SmsPrompts.h"
#include "SmsTransportManager.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

#include <QLineEdit>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 130;

DialogTemplate Template()
{
    using enum ControlClass;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Nazwa profilu SMS"),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls = {
            {0, Label, QStringLiteral("Nazwa profilu:"), QRect(10, 10, 280, 18)},
            {CWndSmsProfileName::IDC_NAME, LineEdit, {}, QRect(10, 28, 280, 22)},
            {0, Label, QStringLiteral("Bramka:"), QRect(10, 54, 280, 18)},
            {CWndSmsProfileName::IDC_TRANSPORT, ComboBox, {}, QRect(10, 72, 280, 22), WS_TABSTOP | CBS_DROPDOWNLIST},
            {IDOK, Button, QStringLiteral("OK"), QRect(120, 102, 80, 24), WS_TABSTOP | BS_PUSHBUTTON},
            {IDCANCEL, Button, QStringLiteral("&Anuluj"), QRect(210, 102, 80, 24), WS_TABSTOP | BS_PUSHBUTTON},
        }};
}

} // namespace

CWndSmsProfileName::CWndSmsProfileName(const CSmsTransportManager& transports, bool chooseTransport, CWnd* parent)
    : CDialog(IDD, parent), m_transports(transports), m_bChooseTransport(chooseTransport)
{
    // The template is built by Template() and handed over as a function.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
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
        // A selection of -1 means the user has to pick a transport, because OnOK will not close
        // the dialog while no row is chosen.
        transports->SetCurSel(-1);
    } else {
        // Without the transport choice the combo box stays empty and disabled, and
        // m_strTransportId and m_strTransportName keep their earlier values.
        transports->setEnabled(false);
    }
    NameEdit()->setFocus();
    // Returns FALSE because the focus has already been put on the name field; TRUE would let the
    // dialog move the focus to its default control.
    return FALSE;
}

void CWndSmsProfileName::OnOK()
{
    // The name is stored before the transport check, so m_strName already holds the typed text
    // even when the warning keeps the dialog open.
    m_strName = NameEdit()->text();
    if (m_bChooseTransport) {
        const int selected = Transports()->GetCurSel();
        // The upper bound also catches a row that has no registry entry. For example, with two
        // transports a selection of -1 or 2 shows the warning and returns without closing.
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
