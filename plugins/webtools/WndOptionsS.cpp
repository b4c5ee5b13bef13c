/*
 * Builds the options page for the embedded HTTP server and moves its settings in and out. Template
 * lays out a checkbox, a port edit, a host-type combo and a user-host edit. OnInitDialog fills the
 * combo and limits the port edit to digits. OptionsLoad copies the stored settings into the
 * controls, and OptionsSave writes them back and asks the running plug-in to restart its server.
 * ApplyEnabling greys controls out from the checkbox and the combo, and OnCommand runs it again
 * whenever either one changes. Controls are looked up by id each time, and every step skips a
 * control that is not found.
 */
#include "WndOptionsS.h"

#include "LinkfoldPlugin.h"
#include "OptionsPage.h"
#include "PluginLog.h"
#include "PluginSettings.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Linkfold 7");
const QString kDescription = QStringLiteral("Opcje wbudowanego serwera http;");

// The ids here must match the ones that Edit, HostType and GetDlgItem look up later. The labels
// take id 0 because nothing looks them up.
DialogTemplate Template()
{
    using enum ControlClass;
    return {
        .size = QSize(440, 150),
        .style = WS_CHILD,
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls = {{CWndOptionsS::IDC_ENABLED, Button, QStringLiteral("Serwer HTTP włączony"), QRect(8, 8, 420, 20),
                      WS_TABSTOP | BS_AUTOCHECKBOX},
                     {0, Label, QStringLiteral("Port:"), QRect(8, 40, 60, 22)},
                     {CWndOptionsS::IDC_PORT, LineEdit, {}, QRect(80, 40, 80, 22), WS_TABSTOP},
                     {0, Label, QStringLiteral("Host:"), QRect(8, 74, 60, 22)},
                     {CWndOptionsS::IDC_HOST_TYPE, ComboBox, {}, QRect(80, 74, 348, 22), WS_TABSTOP | CBS_DROPDOWNLIST},
                     {CWndOptionsS::IDC_USER_HOST, LineEdit, {}, QRect(80, 106, 348, 22), WS_TABSTOP}}};
}

// Yields null when no control has this id or the control is not a QLineEdit, so every caller tests
// the pointer before using it.
QLineEdit* Edit(const CWnd& page, UINT id)
{
    return qobject_cast<QLineEdit*>(page.GetDlgItem(id));
}

CComboBox* HostType(const CWnd& page)
{
    return dynamic_cast<CComboBox*>(page.GetDlgItem(CWndOptionsS::IDC_HOST_TYPE));
}

// When Create fails, the page is deleted and null is returned. Otherwise the stored settings are
// loaded at once, so the page never shows the template's blank values.
CWndOptionsS* MakePage(const zaqOptionsPageEvent& event)
{
    auto* page = new CWndOptionsS(static_cast<CWnd*>(event.wndOptions));
    if (!page->Create(CWndOptionsS::IDD, static_cast<CWnd*>(event.wndOptions))) {
        delete page;
        return nullptr;
    }
    page->OptionsLoad();
    return page;
}

} // namespace

CWndOptionsS::CWndOptionsS(CWnd* parent) : COptionsDialog(IDD, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    m_strTitle = kTitle;
    m_strDescription = kDescription;
}

BOOL CWndOptionsS::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    // The pattern also accepts empty text and values such as 99999, so the real range check still
    // has to happen in OptionsSave.
    if (QLineEdit* port = Edit(*this, IDC_PORT))
        port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), port));
    if (CComboBox* hostType = HostType(*this)) {
        // The order fixes the stored meaning: index 0 is the detected address and index 1 is the
        // user's own host, as OptionsLoad and OptionsSave map kHostType.
        hostType->AddString(QStringLiteral("Automatycznie ( będa problemy jeśli używasz proxy )"));
        hostType->AddString(QStringLiteral("Użytkownika"));
    }
    return TRUE;
}

void CWndOptionsS::OptionsLoad()
{
    if (auto* enabled = dynamic_cast<CButton*>(GetDlgItem(IDC_ENABLED)))
        enabled->SetCheck(GetSettingInt(LinkfoldSettings::kEnable, 0) != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (QLineEdit* port = Edit(*this, IDC_PORT))
        port->setText(QString::number(GetSettingInt(LinkfoldSettings::kPort, LinkfoldSettings::kDefaultPort)));
    if (CComboBox* hostType = HostType(*this))
        hostType->SetCurSel(GetSettingInt(LinkfoldSettings::kHostType, 0) != 0 ? 1 : 0);
    QString userHost;
    GetSettingString(LinkfoldSettings::kUserHost, QString(), userHost);
    if (QLineEdit* host = Edit(*this, IDC_USER_HOST))
        host->setText(userHost);
    // Runs last so the enabling follows the loaded checkbox and combo, not the template's
    // defaults.
    ApplyEnabling();
}

// A port that is empty or outside 1..65535 is not stored: the stored one stays and the user is told.
void CWndOptionsS::OptionsSave()
{
    SetSettingInt(LinkfoldSettings::kEnable, IsDlgButtonChecked(*this, IDC_ENABLED) == BST_CHECKED ? 1 : 0);
    bool number = false;
    const QLineEdit* portEdit = Edit(*this, IDC_PORT);
    // A missing edit, empty text or non-digits leave number false and lead to the warning. Text of
    // "70000" parses with number true but fails the upper bound.
    const int port = portEdit != nullptr ? portEdit->text().toInt(&number) : 0;
    if (number && port >= 1 && port <= 65535)
        SetSettingInt(LinkfoldSettings::kPort, port);
    else
        ShowWarning(QStringLiteral("Nieprawidłowy numer portu."));
    const CComboBox* hostType = HostType(*this);
    // std::max turns a negative selection into 0, the detected-address choice.
    SetSettingInt(LinkfoldSettings::kHostType, hostType != nullptr ? std::max(hostType->GetCurSel(), 0) : 0);
    if (const QLineEdit* host = Edit(*this, IDC_USER_HOST))
        SetSettingString(LinkfoldSettings::kUserHost, host->text());
    // The restart happens even after a rejected port, and then uses the port that was stored
    // before.
    if (CLinkfoldPlugin* plugin = CLinkfoldPlugin::Instance())
        plugin->RestartServer();
}

void CWndOptionsS::ApplyEnabling()
{
    const bool enabled = IsDlgButtonChecked(*this, IDC_ENABLED) == BST_CHECKED;
    const CComboBox* hostType = HostType(*this);
    EnableDlgItem(*this, IDC_PORT, enabled);
    EnableDlgItem(*this, IDC_HOST_TYPE, enabled);
    // The host edit is enabled only when the server is on and the second combo entry is chosen.
    EnableDlgItem(*this, IDC_USER_HOST, enabled && hostType != nullptr && hostType->GetCurSel() > 0);
}

BOOL CWndOptionsS::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The enabling is recomputed before the base handler sees the command.
    if (id == IDC_ENABLED || id == IDC_HOST_TYPE)
        ApplyEnabling();
    return COptionsDialog::OnCommand(wParam, lParam);
}

int32_t OptionsPageProc(zaqOptionsPageEvent* event, intptr_t)
{
    // Built on the first call and kept. MakePage creates the page, and the lambda saves it when
    // the options are accepted.
    static const OptionsPageSteps<CWndOptionsS> steps{
        kTitle, kDescription, MakePage, [](CWndOptionsS& page) { page.OptionsSave(); }, {}, {}};
    return AnswerOptionsPageEvent(event, steps);
}
