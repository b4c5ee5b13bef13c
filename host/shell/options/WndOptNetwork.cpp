/*
 * Builds and runs the network options page: the starting status, the proxy, the status map and
 * clearing the certificate cache. OnInitDialog fills the status combo once with statuses 1 to 7,
 * and each item carries its status number as item data. OptionsLoad selects an item by that data,
 * and OptionsSave writes back the data of the selected item. The proxy type combo is refilled on
 * every load, and its index is the stored type. The stored proxy password is never put into the
 * edit; it is written again only when the user has edited the field. OnCommand re-applies the
 * enable rules as boxes are clicked.
 */
#include "WndOptNetwork.h"

#include "OptionBindings.h"
#include "OptionsEnvironment.h"
#include "ProtocolManager.h"
#include "SettingsStore.h"
#include "StatesMapper.h"
#include "WndStatesMap.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

#include <QLineEdit>

// Default of "NL/Proxy/Host", loaded into the host edit when no host has been saved.
const QString CWndOptNetwork::kDefaultProxyHost = QStringLiteral("proxy.zaq.invalid");

namespace {

// The same key is used when loading and when saving, so both always refer to the same setting.
const QString kPassKey = QStringLiteral("NL/Proxy/Pass");
// What the password edit holds while a password is stored; it never leaves the page.
const QString kPlaceholder(8, u'\u2022');

// The statuses a start may go to: available (1) to unavailable (7).
constexpr int32_t kFirstStartStatus = 1;
// Together with kFirstStartStatus, this bounds the loop in OnInitDialog, giving seven items in the
// status combo.
constexpr int32_t kLastStartStatus = 7;

// The position in this list is the value stored under "NL/Proxy/Type"; the default of 3 selects
// the fourth entry.
const char* const kProxyTypes[] = {"SOCKS v4.0", "SOCKS v4.0A", "SOCKS v5.0", "HTTP v1.1"};

// Style shared by every check box on this page.
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
// Both combos are drop-down lists, so the user can only pick an existing entry and cannot type
// one.
constexpr DWORD kDropDownList = WS_TABSTOP | CBS_DROPDOWNLIST;
// Style of the two action buttons, status map and clear certificates.
constexpr DWORD kPushButton = WS_TABSTOP | BS_PUSHBUTTON;

// A 440 by 420 child page in 8-point Verdana with three groups; the password edit uses
// ES_PASSWORD, so even the placeholder is shown masked.
DialogTemplate Template()
{
    using enum ControlClass;
    return {
        .size = QSize(440, 420),
        .style = WS_CHILD,
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls =
            {
                {0, GroupBox, QStringLiteral("Stan początkowy"), QRect(8, 4, 424, 150)},
                {CWndOptNetwork::IDC_INIT, Button, QStringLiteral("Ustaw stan początkowy dla wszystkich sieci"),
                 QRect(20, 22, 400, 20), kCheck},
                {CWndOptNetwork::IDC_INIT_TYPE, ComboBox, {}, QRect(40, 46, 180, 22), kDropDownList},
                {0, Label, QStringLiteral("Opis:"), QRect(40, 74, 40, 20)},
                {CWndOptNetwork::IDC_INIT_DESC, LineEdit, {}, QRect(84, 72, 336, 22)},
                {CWndOptNetwork::IDC_INIT_SAVE, Button, QStringLiteral("Zapamiętaj ostatnio użyty"),
                 QRect(40, 98, 380, 20), kCheck},
                {CWndOptNetwork::IDC_INIT_REM, Button, QStringLiteral("Usuń opis przy ręcznej zmianie stanu"),
                 QRect(40, 120, 380, 20), kCheck},

                {0, GroupBox, QStringLiteral("Proxy"), QRect(8, 160, 424, 150)},
                {CWndOptNetwork::IDC_PROXY_ENABLE, Button, QStringLiteral("Używaj serwera proxy"),
                 QRect(20, 178, 200, 20), kCheck},
                {CWndOptNetwork::IDC_PROXY_TYPE, ComboBox, {}, QRect(230, 176, 190, 22), kDropDownList},
                {0, Label, QStringLiteral("Host:"), QRect(20, 206, 40, 20)},
                {CWndOptNetwork::IDC_PROXY_HOST, LineEdit, {}, QRect(64, 204, 220, 22)},
                {0, Label, QStringLiteral("Port:"), QRect(294, 206, 40, 20)},
                {CWndOptNetwork::IDC_PROXY_PORT, LineEdit, {}, QRect(336, 204, 84, 22)},
                {CWndOptNetwork::IDC_PROXY_AUTH, Button, QStringLiteral("Autoryzacja"), QRect(20, 232, 200, 20),
                 kCheck},
                {0, Label, QStringLiteral("Użytkownik:"), QRect(40, 258, 80, 20)},
                {CWndOptNetwork::IDC_PROXY_USER, LineEdit, {}, QRect(124, 256, 160, 22)},
                {0, Label, QStringLiteral("Hasło:"), QRect(40, 284, 80, 20)},
                {CWndOptNetwork::IDC_PROXY_PASS, LineEdit, {}, QRect(124, 282, 160, 22), ES_PASSWORD},

                {0, GroupBox, QStringLiteral("Inne"), QRect(8, 316, 424, 90)},
                {CWndOptNetwork::IDC_RECONNECT, Button, QStringLiteral("Przywróć połączenia przy wybudzeniu systemu"),
                 QRect(20, 334, 400, 20), kCheck},
                {CWndOptNetwork::IDC_STATUS_MAP, Button, QStringLiteral("Map..."), QRect(20, 360, 80, 26), kPushButton},
                {CWndOptNetwork::IDC_CLEAR_CERTS, Button, QStringLiteral("Wyczyść magazyn zaufanych certyfikatów TLS"),
                 QRect(110, 360, 310, 26), kPushButton},
            },
    };
}

// Returns null if the id names no control or a control that is not a combo; every caller checks
// for null.
CComboBox* Combo(const CWnd& page, UINT id)
{
    return dynamic_cast<CComboBox*>(page.GetDlgItem(id));
}

// Gives direct access to the QLineEdit so that load can set the placeholder and save can test and
// clear the modified flag.
QLineEdit* PasswordEdit(const CWnd& page)
{
    return qobject_cast<QLineEdit*>(page.GetDlgItem(CWndOptNetwork::IDC_PROXY_PASS));
}

} // namespace

CWndOptNetwork::CWndOptNetwork(CWnd* parent) : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32"))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Sieć");
    m_strDescription = QStringLiteral("Wspólne opcje połączeń sieciowych.");
}

// The base class runs first so the controls exist. AddString returns the new item's index, and the
// status number is attached to that index, so later lookups go by status number rather than by
// position.
BOOL CWndOptNetwork::OnInitDialog()
{
    CHostOptionsPage::OnInitDialog();
    if (CComboBox* statuses = Combo(*this, IDC_INIT_TYPE))
        for (int32_t status = kFirstStartStatus; status <= kLastStartStatus; ++status)
            statuses->SetItemData(statuses->AddString(statusText(status)), static_cast<DWORD_PTR>(status));
    return TRUE;
}

void CWndOptNetwork::OptionsLoad()
{
    // These defaults match the ones passed to GetInt, so they also apply when there is no settings
    // store.
    int32_t type = 3;
    int32_t initType = 7;
    QString password;
    if (g_pSettingsStore != nullptr) {
        g_pSettingsStore->GetInt(QStringLiteral("NL/Proxy/Type"), 3, type);
        g_pSettingsStore->GetInt(QStringLiteral("ZAQ/Init/Type"), 7, initType);
        g_pSettingsStore->GetString(kPassKey, QString(), password);
    }
    // ResetContent keeps entries from being duplicated when OptionsLoad runs more than once.
    if (CComboBox* types = Combo(*this, IDC_PROXY_TYPE)) {
        types->ResetContent();
        for (const char* name : kProxyTypes)
            types->AddString(QLatin1String(name));
        types->SetCurSel(type);
    }
    LoadText(QStringLiteral("NL/Proxy/Port"), QStringLiteral("8080"), IDC_PROXY_PORT, this);
    LoadText(QStringLiteral("NL/Proxy/Host"), kDefaultProxyHost, IDC_PROXY_HOST, this);
    LoadText(QStringLiteral("NL/Proxy/User"), QString(), IDC_PROXY_USER, this);
    // QLineEdit::setText also clears the modified flag, so after a load the edit counts as
    // untouched: it shows the placeholder if a password is stored and is blank if not.
    if (QLineEdit* edit = PasswordEdit(*this))
        edit->setText(password.isEmpty() ? QString() : kPlaceholder);
    LoadCheck(QStringLiteral("NL/Proxy/Enable"), 0, IDC_PROXY_ENABLE, this);
    LoadCheck(QStringLiteral("NL/Proxy/Auth"), 0, IDC_PROXY_AUTH, this);

    // Clears the selection first, so a stored value that matches no item leaves nothing selected;
    // a stored 7 selects the item whose data is 7.
    if (CComboBox* statuses = Combo(*this, IDC_INIT_TYPE)) {
        statuses->SetCurSel(-1);
        for (int index = 0; index < statuses->GetCount(); ++index)
            if (static_cast<int32_t>(statuses->GetItemData(index)) == initType)
                statuses->SetCurSel(index);
    }
    LoadText(QStringLiteral("ZAQ/Init/Desc"), QString(), IDC_INIT_DESC, this);
    LoadCheck(QStringLiteral("ZAQ/Init/Init"), 1, IDC_INIT, this);
    LoadCheck(QStringLiteral("ZAQ/Init/Rem"), 0, IDC_INIT_REM, this);
    LoadCheck(QStringLiteral("ZAQ/Init/Save"), 1, IDC_INIT_SAVE, this);
    LoadCheck(QStringLiteral("Main/ReconnOnResume"), 0, IDC_RECONNECT, this);
    // Enable states follow the check boxes just loaded.
    ApplyStartupRule();
    ApplyProxyRule();
}

void CWndOptNetwork::OptionsSave()
{
    SaveText(QStringLiteral("NL/Proxy/Port"), IDC_PROXY_PORT, this);
    SaveText(QStringLiteral("NL/Proxy/Host"), IDC_PROXY_HOST, this);
    SaveText(QStringLiteral("NL/Proxy/User"), IDC_PROXY_USER, this);
    // The password is written only if the user changed the edit, and the flag is then cleared, so
    // a second save with no new typing keeps the stored password.
    if (QLineEdit* edit = PasswordEdit(*this); edit != nullptr && edit->isModified()) {
        SaveText(kPassKey, IDC_PROXY_PASS, this);
        edit->setModified(false);
    }
    SaveCheck(QStringLiteral("NL/Proxy/Enable"), IDC_PROXY_ENABLE, this);
    SaveCheck(QStringLiteral("NL/Proxy/Auth"), IDC_PROXY_AUTH, this);
    // The proxy type is stored as the combo index, or -1 if there is no combo; the starting status
    // is stored as the selected item's data, not its index.
    if (g_pSettingsStore != nullptr) {
        const CComboBox* types = Combo(*this, IDC_PROXY_TYPE);
        g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Type"), types != nullptr ? types->GetCurSel() : -1);
        const CComboBox* statuses = Combo(*this, IDC_INIT_TYPE);
        const int chosen = statuses != nullptr ? statuses->GetCurSel() : -1;
        g_pSettingsStore->SetInt(QStringLiteral("ZAQ/Init/Type"),
                                 static_cast<int32_t>(statuses != nullptr ? statuses->GetItemData(chosen) : -1));
    }
    SaveText(QStringLiteral("ZAQ/Init/Desc"), IDC_INIT_DESC, this);
    SaveCheck(QStringLiteral("ZAQ/Init/Init"), IDC_INIT, this);
    SaveCheck(QStringLiteral("ZAQ/Init/Rem"), IDC_INIT_REM, this);
    SaveCheck(QStringLiteral("ZAQ/Init/Save"), IDC_INIT_SAVE, this);
    SaveCheck(QStringLiteral("Main/ReconnOnResume"), IDC_RECONNECT, this);
}

// The status combo and the description follow the "set starting status" box; the remember and
// remove boxes stay enabled either way.
void CWndOptNetwork::ApplyStartupRule()
{
    const bool enable = IsDlgButtonChecked(*this, IDC_INIT) != 0;
    EnableDlgItem(*this, IDC_INIT_TYPE, enable);
    EnableDlgItem(*this, IDC_INIT_DESC, enable);
}

// User and password need both the proxy and authentication: with authentication checked but the
// proxy off, both stay disabled.
void CWndOptNetwork::ApplyProxyRule()
{
    const bool proxy = IsDlgButtonChecked(*this, IDC_PROXY_ENABLE) != 0;
    for (const UINT id : {IDC_PROXY_HOST, IDC_PROXY_PORT, IDC_PROXY_TYPE, IDC_PROXY_AUTH})
        EnableDlgItem(*this, id, proxy);
    const bool credentials = proxy && IsDlgButtonChecked(*this, IDC_PROXY_AUTH) != 0;
    EnableDlgItem(*this, IDC_PROXY_USER, credentials);
    EnableDlgItem(*this, IDC_PROXY_PASS, credentials);
}

// Opens the status map dialog only when both managers exist, and blocks until it closes.
void CWndOptNetwork::OnStatusMap()
{
    if (g_pProtocolManager == nullptr || g_pStatesMapper == nullptr)
        return;
    CWndStatesMap map(*g_pProtocolManager, *g_pStatesMapper, this);
    map.DoModal();
}

// Does nothing unless the user confirms. After a yes, the cache is cleared if the callback exists,
// and the message box appears either way.
void CWndOptNetwork::OnClearCertificates()
{
    const OptionsEnvironment& environment = GetOptionsEnvironment();
    if (!environment.askYesNo(this, QStringLiteral("Czy jesteś pewien, iż chcesz wyczyścić cache?"),
                              QStringLiteral("Potwierdź")))
        return;
    if (environment.clearCertCache)
        environment.clearCertCache();
    environment.messageBox(this, QStringLiteral("Cache TLS wyczyszczony."), QStringLiteral("OK"),
                           OptionsEnvironment::Icon::Information);
}

// Handles clicks on the two rule boxes and the two action buttons; everything else goes to the
// base page.
BOOL CWndOptNetwork::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_INIT:
            ApplyStartupRule();
            return TRUE;
        case IDC_PROXY_ENABLE:
        case IDC_PROXY_AUTH:
            ApplyProxyRule();
            return TRUE;
        case IDC_STATUS_MAP:
            OnStatusMap();
            return TRUE;
        case IDC_CLEAR_CERTS:
            OnClearCertificates();
            return TRUE;
        default:
            break;
        }
    }
    return CHostOptionsPage::OnCommand(wParam, lParam);
}
