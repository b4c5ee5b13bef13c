/*
 * Builds the Tlen protocol's page in the host's options window and moves its settings between the
 * store and the controls. OptionsPageProc answers the host's page events through OptionsPageSteps.
 * MakePage creates the page from the dialog template, fills it with LoadOptions and makes the
 * shared heading icon; the other steps save with SaveOptions, hand the icon to the shown event and
 * free it. OnInitDialog fills the authorization list and the peer addresses. OnCommand routes
 * checkbox clicks to the Apply*Rule methods, which enable or disable the dependent controls, and
 * routes button clicks to their handlers. Passwords appear as a placeholder and are written back
 * only when edited.
 */
#include "pages/WndOptions.h"

#include "CorvetPlugin.h"
#include "OptionsPage.h"
#include "TlenConfig.h"
#include "TlenTransfers.h"

#include "BrowseForFolder.h"
#include "Button.h"
#include "ComboBox.h"
#include "FileDialog.h"
#include "MessageBoxes.h"
#include "PluginHost.h"
#include "PluginSettings.h"
#include "Resources.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqProperties.h"
#include "zaq/zaqTlen.h"

#include <QDesktopServices>
#include <QFile>
#include <QHostAddress>
#include <QIcon>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace corvet {

namespace {

// Port appended to every peer address offered in the host list; it is the port the
// automatic-settings checkbox names.
constexpr int32_t kPeerPort = 448;
// Network class set on each contact that an imported phone number is attached to.
constexpr char16_t kNetClass[] = u"TLEN";
// Stands for "own address unknown": OwnAddress returns it when there is no plugin instance, and
// both the peer list and the external-address line test for it.
const QString kNoAddress = QStringLiteral("0.0.0.0");
// Resource path of the heading icon, loaded once in MakePage.
const QString kIconPath = QStringLiteral(":/corvet/PNG/101");
// What a password edit holds while a password is stored; it never reaches the store.
const QString kPlaceholder(8, u'\u2022');
// The stored proxy type is an index into this list, so reordering it changes what existing
// settings select.
const char* const kProxyTypes[] = {"SOCKS v4.0", "SOCKS v4.0A", "SOCKS v5.0", "HTTP v1.1"};
// Index 3, "HTTP v1.1", is the default handed to GetSettingInt for the proxy type.
constexpr int32_t kDefaultProxyType = 3;

// The page's heading icon: made on the first show, destroyed with the page.
QIcon* g_pageIcon = nullptr;

// Window styles shared by the template's checkboxes, push buttons and drop-down lists.
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDropDownList = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// The protocol's domain, used in the user-name hint, the page title and the import texts.
QString Domain()
{
    return QString::fromUtf16(ZAQ_TLEN_DOMAIN);
}

// 259 by 623 dialog units in Verdana 8.
DialogTemplate Template()
{
    using enum ControlClass;
    using W = CWndOptions;
    // Controls with id 0 are headings and labels that no code looks up. The rest are found by id
    // through GetDlgItem, so giving a control another type here makes the casts in Edit, Combo and
    // LoadCheck return null, and that control is then skipped without notice.
    return {
        .size = QSize(389, 1012),
        .style = WS_CHILD,
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls =
            {
                {0, GroupBox, QStringLiteral("Dane logowania"), QRect(8, 4, 373, 124)},
                {0, Label, QStringLiteral("Użytkownik (format: uzytkownik@") + Domain() + QStringLiteral("/zasób):"),
                 QRect(20, 24, 350, 18)},
                {W::IDC_USER, LineEdit, {}, QRect(20, 44, 260, 22), WS_TABSTOP},
                {W::IDC_REGISTER, Button, QStringLiteral("Nowy..."), QRect(290, 43, 80, 24), kPush},
                {0, Label, QStringLiteral("Hasło:"), QRect(20, 74, 350, 18)},
                {W::IDC_PASS, LineEdit, {}, QRect(20, 94, 260, 22), WS_TABSTOP | ES_PASSWORD},

                {0, GroupBox, QStringLiteral("Opcje"), QRect(8, 136, 373, 190)},
                {W::IDC_AVATAR_ENABLE, Button, QStringLiteral("Włącz pobieranie awatarów"), QRect(20, 156, 350, 20),
                 kCheck},
                {W::IDC_AVATAR_UPLOAD, Button, QStringLiteral("Uaktualnij awatar"), QRect(20, 182, 350, 26), kPush},
                {W::IDC_AVATAR_CLEAR, Button, QStringLiteral("Wyczyść pamięć podręczną awatarów"),
                 QRect(20, 214, 350, 26), kPush},
                {0, Label, QStringLiteral("Autoryzacja:"), QRect(20, 254, 100, 18)},
                {W::IDC_AUTH_TYPE, ComboBox, {}, QRect(120, 250, 250, 24), kDropDownList},
                {W::IDC_MAIL, Button, QStringLiteral("Nie pokazuj powiadomienia o nowej poczcie"),
                 QRect(20, 290, 350, 20), kCheck},

                {0, GroupBox, QStringLiteral("Przesyłanie plików:"), QRect(8, 334, 373, 86)},
                {0, Label, QStringLiteral("Domyślny folder na przesyłane pliki:"), QRect(20, 354, 350, 18)},
                {W::IDC_P2P_PATH, LineEdit, {}, QRect(20, 376, 300, 22), WS_TABSTOP},
                {W::IDC_P2P_BROWSE, Button, QStringLiteral("..."), QRect(328, 375, 42, 24), kPush},

                {0, GroupBox, QStringLiteral("Import"), QRect(8, 428, 373, 64)},
                {W::IDC_IMPORT, Button, QStringLiteral("Importuj listę telefonów..."), QRect(20, 450, 250, 26), kPush},

                {0, GroupBox, QStringLiteral("P2P"), QRect(8, 500, 373, 150)},
                {W::IDC_P2P_AUTO, Button, QStringLiteral("Automatyczne ustawienia (port 448)"), QRect(20, 520, 350, 20),
                 kCheck},
                {0, Label, QStringLiteral("Łącz na tego hosta i port:"), QRect(20, 548, 350, 18)},
                {W::IDC_P2P_HOST,
                 ComboBox,
                 {},
                 QRect(20, 570, 350, 24),
                 WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT},
                {W::IDC_EXTERNAL_ADDRESS, LineEdit, {}, QRect(20, 608, 350, 22), ES_READONLY},

                {0, GroupBox, QStringLiteral("Opcje połaczenia"), QRect(8, 658, 373, 262)},
                {W::IDC_SERV_ENABLE, Button, QStringLiteral("Określ serwer połaczenia recznie"),
                 QRect(20, 678, 350, 20), kCheck},
                {W::IDC_SERV_HOST, LineEdit, {}, QRect(40, 702, 330, 22), WS_TABSTOP},
                {W::IDC_PROXY_GLOBAL, Button, QStringLiteral("Globalne parametry serwera proxy (sekcja 'sieci')"),
                 QRect(20, 734, 350, 20), kCheck},
                {W::IDC_PROXY_ENABLE, Button, QStringLiteral("Serwer proxy"), QRect(20, 762, 150, 20), kCheck},
                {W::IDC_PROXY_TYPE, ComboBox, {}, QRect(180, 760, 190, 24), kDropDownList},
                {0, Label, QStringLiteral("Host:"), QRect(40, 796, 44, 18)},
                {W::IDC_PROXY_HOST, LineEdit, {}, QRect(84, 794, 170, 22), WS_TABSTOP},
                {0, Label, QStringLiteral("Port:"), QRect(264, 796, 40, 18)},
                {W::IDC_PROXY_PORT, LineEdit, {}, QRect(304, 794, 66, 22), WS_TABSTOP},
                {W::IDC_PROXY_AUTH, Button, QStringLiteral("Autoryzacja"), QRect(40, 826, 200, 20), kCheck},
                {0, Label, QStringLiteral("Użytkownik:"), QRect(60, 856, 90, 18)},
                {W::IDC_PROXY_USER, LineEdit, {}, QRect(150, 854, 220, 22), WS_TABSTOP},
                {0, Label, QStringLiteral("Hasło:"), QRect(60, 886, 90, 18)},
                {W::IDC_PROXY_PASS, LineEdit, {}, QRect(150, 884, 220, 22), WS_TABSTOP | ES_PASSWORD},

                {W::IDC_STATE, TextEdit, {}, QRect(8, 930, 373, 70), ES_READONLY | WS_VSCROLL},
            },
    };
}

// Returns the string setting for key, with defaultText passed through as GetSettingString's
// default.
QString Setting(const char16_t* key, const QString& defaultText)
{
    QString value;
    GetSettingString(key, defaultText, value);
    return value;
}

// Null when the id names no control or names one that is not a line edit, which is why every
// caller tests the result.
QLineEdit* Edit(const CWnd& page, UINT id)
{
    return qobject_cast<QLineEdit*>(page.GetDlgItem(id));
}

// Null for a missing control or one of another type; callers then skip that setting.
CComboBox* Combo(const CWnd& page, UINT id)
{
    return dynamic_cast<CComboBox*>(page.GetDlgItem(id));
}

bool Checked(const CWnd& page, UINT id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// Does nothing if the control is missing, so the field keeps its text.
void LoadText(const CWnd& page, const char16_t* key, const QString& defaultText, UINT id)
{
    if (QLineEdit* edit = Edit(page, id))
        edit->setText(Setting(key, defaultText));
}

// A missing control leaves the stored value untouched instead of writing an empty string.
void SaveText(const CWnd& page, const char16_t* key, UINT id)
{
    if (const QLineEdit* edit = Edit(page, id))
        SetSettingString(key, edit->text());
}

// Any nonzero stored value shows as checked.
void LoadCheck(const CWnd& page, const char16_t* key, int32_t defaultValue, UINT id)
{
    if (auto* button = dynamic_cast<CButton*>(page.GetDlgItem(id)))
        button->SetCheck(GetSettingInt(key, defaultValue) != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Writes 1 for a checked box and 0 otherwise, so a stored 5 becomes 1 after the next save.
void SaveCheck(const CWnd& page, const char16_t* key, UINT id)
{
    SetSettingInt(key, Checked(page, id) ? 1 : 0);
}

// Falls back to kNoAddress when there is no plugin instance, so callers need to compare with only
// that one value.
QString OwnAddress()
{
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    return plugin != nullptr ? plugin->Starters().GetOwnAddress() : kNoAddress;
}

// Returns null, deleting the half-made page, when the window cannot be created under the options
// window. The icon is made on the first successful creation and is then shared by later pages
// until OptionsPageProc's last step frees it. LoadOptions runs after Create, so the controls it
// fills exist.
CWndOptions* MakePage(const zaqOptionsPageEvent& event)
{
    auto* page = new CWndOptions();
    if (!page->Create(CWndOptions::IDD, static_cast<CWnd*>(event.wndOptions))) {
        delete page;
        return nullptr;
    }
    if (g_pageIcon == nullptr)
        g_pageIcon = new QIcon(kIconPath);
    page->LoadOptions();
    return page;
}

} // namespace

// Registers the layout from Template once per module under IDD and points the dialog at this
// module, so Create finds the template there.
CWndOptions::CWndOptions() : COptionsDialog(IDD, nullptr)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    m_strTitle = QStringLiteral("Protokół ") + Domain();
    m_strDescription = QStringLiteral("Dane logowania, opcje szyfrowania, przesyłania plików, etc, etc.");
}

CWndOptions::~CWndOptions() = default;

// Runs the base initialization first, fills the authorization list that LoadOptions later selects
// an entry in, and applies the proxy and server rules to the checks as they stand. Returning FALSE
// follows the dialog convention that focus was placed here, on the user field.
BOOL CWndOptions::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    if (CComboBox* answers = Combo(*this, IDC_AUTH_TYPE))
        for (const char* item : {"Zapytaj", "Odrzuć wszystkie", "Przyjmij wszystkie", "Ignoruj wszystkie"})
            answers->AddString(QString::fromUtf8(item));
    ApplyProxyRule();
    ApplyServerRule();
    if (QWidget* user = GetDlgItem(IDC_USER))
        user->setFocus();
    FillPeerAddresses();
    return FALSE;
}

void CWndOptions::FillPeerAddresses()
{
    CComboBox* hosts = Combo(*this, IDC_P2P_HOST);
    if (hosts == nullptr)
        return;
    const QString port = QStringLiteral(":%1").arg(kPeerPort);
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            hosts->AddString(address.toString() + port);
    const QString own = OwnAddress();
    if (own != kNoAddress)
        hosts->AddString(own + port);
}

// Shows the placeholder when a password is stored and an empty field otherwise. Clearing the
// modified flag afterwards keeps this programmatic text from counting as the user's edit.
void CWndOptions::LoadPassword(const char16_t* key, UINT id)
{
    if (QLineEdit* edit = Edit(*this, id)) {
        edit->setText(Setting(key, QString()).isEmpty() ? QString() : kPlaceholder);
        edit->setModified(false);
    }
}

// Writes only what the user typed since the last load or save: an untouched placeholder is never
// stored, and emptying the field stores an empty password. The flag is cleared so that a second
// save without edits writes nothing.
void CWndOptions::SavePassword(const char16_t* key, UINT id)
{
    QLineEdit* edit = Edit(*this, id);
    if (edit == nullptr || !edit->isModified())
        return;
    SetSettingString(key, edit->text());
    edit->setModified(false);
}

// Fills every control from the store. The proxy-type list is cleared before it is filled, so
// repeated loads add no duplicates. The authorization list is only selected here, so it must
// already hold its entries from OnInitDialog.
void CWndOptions::LoadOptions()
{
    if (CComboBox* types = Combo(*this, IDC_PROXY_TYPE)) {
        types->ResetContent();
        for (const char* type : kProxyTypes)
            types->AddString(QString::fromLatin1(type));
        types->SetCurSel(GetSettingInt(u"Tlen/Proxy/Type", kDefaultProxyType));
    }
    if (CComboBox* answers = Combo(*this, IDC_AUTH_TYPE))
        answers->SetCurSel(GetSettingInt(u"Tlen/AuthType", 0));
    LoadText(*this, u"Tlen/User", QString(), IDC_USER);
    LoadPassword(u"Tlen/Pass", IDC_PASS);
    LoadCheck(*this, u"Tlen/Avatar/Enable", 1, IDC_AVATAR_ENABLE);
    LoadCheck(*this, u"Tlen/Ev/Mail", 1, IDC_MAIL);
    LoadText(*this, u"Tlen/P2P/Path", CTlenTransfers::DefaultTargetFolder(), IDC_P2P_PATH);
    LoadCheck(*this, u"Tlen/P2P/Auto", 1, IDC_P2P_AUTO);
    // The host combo is editable, so the stored text is shown as it was typed even when it matches
    // none of the offered addresses.
    if (CComboBox* hosts = Combo(*this, IDC_P2P_HOST))
        hosts->setEditText(Setting(u"Tlen/P2P/Host", QString()));
    LoadCheck(*this, u"Tlen/Serv/Enable", 0, IDC_SERV_ENABLE);
    // The server and proxy hosts take TlenConfig's values as their defaults.
    LoadText(*this, u"Tlen/Serv/Host", TlenConfig::Read().server, IDC_SERV_HOST);
    LoadCheck(*this, u"Tlen/Proxy/ZAQ", 1, IDC_PROXY_GLOBAL);
    LoadCheck(*this, u"Tlen/Proxy/Enable", 0, IDC_PROXY_ENABLE);
    LoadText(*this, u"Tlen/Proxy/Host", TlenConfig::Read().proxy, IDC_PROXY_HOST);
    LoadText(*this, u"Tlen/Proxy/Port", QStringLiteral("8080"), IDC_PROXY_PORT);
    LoadCheck(*this, u"Tlen/Proxy/Auth", 0, IDC_PROXY_AUTH);
    LoadText(*this, u"Tlen/Proxy/User", QString(), IDC_PROXY_USER);
    LoadPassword(u"Tlen/Proxy/Pass", IDC_PROXY_PASS);
    // The checks were just set from the store, so the enabled states are recomputed from them; the
    // states applied in OnInitDialog reflected the boxes before loading.
    ApplyProxyRule();
    ApplyServerRule();
    ApplyAvatarRule();
    ApplyPeerRule();

    // Without a plugin instance every flag reads as off, giving "Stan: FLAG_ENCRYPTION_NOT_ACTIVE;
    // FLAG_NOT_AUTHORIZED; FLAG_ROSTER_UNKNOWN; FLAG_DISCONNECTED; ".
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    if (auto* state = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_STATE))) {
        const bool known = plugin != nullptr;
        state->setPlainText(StateLine(known && plugin->Session().encryptionOn, known && plugin->Session().loggedIn,
                                      known && plugin->Session().rosterReceived,
                                      known && plugin->Session().streamOpen));
    }
    if (QLineEdit* external = Edit(*this, IDC_EXTERNAL_ADDRESS))
        external->setText(ExternalAddressLine(OwnAddress()));
}

// Writes every control back under the keys LoadOptions reads. Passwords go through SavePassword,
// and the two fixed lists store their selected index, not their text.
void CWndOptions::SaveOptions()
{
    SaveText(*this, u"Tlen/User", IDC_USER);
    SavePassword(u"Tlen/Pass", IDC_PASS);
    SaveCheck(*this, u"Tlen/Avatar/Enable", IDC_AVATAR_ENABLE);
    SaveCheck(*this, u"Tlen/Ev/Mail", IDC_MAIL);
    SaveText(*this, u"Tlen/P2P/Path", IDC_P2P_PATH);
    SaveCheck(*this, u"Tlen/P2P/Auto", IDC_P2P_AUTO);
    // currentText holds typed text as well as a picked entry, so a hand-typed host is saved too.
    if (const CComboBox* hosts = Combo(*this, IDC_P2P_HOST))
        SetSettingString(u"Tlen/P2P/Host", hosts->currentText());
    SaveCheck(*this, u"Tlen/Serv/Enable", IDC_SERV_ENABLE);
    SaveText(*this, u"Tlen/Serv/Host", IDC_SERV_HOST);
    SaveCheck(*this, u"Tlen/Proxy/ZAQ", IDC_PROXY_GLOBAL);
    SaveCheck(*this, u"Tlen/Proxy/Enable", IDC_PROXY_ENABLE);
    SaveText(*this, u"Tlen/Proxy/Host", IDC_PROXY_HOST);
    SaveText(*this, u"Tlen/Proxy/Port", IDC_PROXY_PORT);
    SaveCheck(*this, u"Tlen/Proxy/Auth", IDC_PROXY_AUTH);
    SaveText(*this, u"Tlen/Proxy/User", IDC_PROXY_USER);
    SavePassword(u"Tlen/Proxy/Pass", IDC_PROXY_PASS);
    if (const CComboBox* types = Combo(*this, IDC_PROXY_TYPE))
        SetSettingInt(u"Tlen/Proxy/Type", types->GetCurSel());
    if (const CComboBox* answers = Combo(*this, IDC_AUTH_TYPE))
        SetSettingInt(u"Tlen/AuthType", answers->GetCurSel());
}

// The global proxy option overrides the page's own: while it is checked, the proxy checkbox and
// every proxy field are disabled. Otherwise the proxy fields follow the proxy checkbox, and user
// and password also need the authorization checkbox. For example, global off, proxy on and
// authorization off enables host, port, type and the authorization box but leaves user and
// password disabled.
void CWndOptions::ApplyProxyRule()
{
    const bool global = Checked(*this, IDC_PROXY_GLOBAL);
    const bool proxy = !global && Checked(*this, IDC_PROXY_ENABLE);
    EnableDlgItem(*this, IDC_PROXY_ENABLE, !global);
    for (const UINT id : {IDC_PROXY_HOST, IDC_PROXY_PORT, IDC_PROXY_TYPE, IDC_PROXY_AUTH})
        EnableDlgItem(*this, id, proxy);
    const bool credentials = proxy && Checked(*this, IDC_PROXY_AUTH);
    EnableDlgItem(*this, IDC_PROXY_USER, credentials);
    EnableDlgItem(*this, IDC_PROXY_PASS, credentials);
}

void CWndOptions::ApplyServerRule()
{
    EnableDlgItem(*this, IDC_SERV_HOST, Checked(*this, IDC_SERV_ENABLE));
}

void CWndOptions::ApplyAvatarRule()
{
    EnableDlgItem(*this, IDC_AVATAR_UPLOAD, Checked(*this, IDC_AVATAR_ENABLE));
}

// Automatic peer settings disable the host choice; unchecking them lets the user pick or type a
// host.
void CWndOptions::ApplyPeerRule()
{
    EnableDlgItem(*this, IDC_P2P_HOST, !Checked(*this, IDC_P2P_AUTO));
}

// Joins the four flags into one status line, each word followed by "; ", so the line always ends
// in "; ".
QString CWndOptions::StateLine(bool encryption, bool authorized, bool rosterReceived, bool connected)
{
    const auto word = [](bool on, const char* yes, const char* no) {
        return QString::fromLatin1(on ? yes : no) + QStringLiteral("; ");
    };
    return QStringLiteral("Stan: ") + word(encryption, "FLAG_ENCRYPTION_ACTIVATED", "FLAG_ENCRYPTION_NOT_ACTIVE") +
           word(authorized, "FLAG_AUTHORIZED", "FLAG_NOT_AUTHORIZED") +
           word(rosterReceived, "FLAG_ROSTER_DOWNLOADED", "FLAG_ROSTER_UNKNOWN") +
           word(connected, "FLAG_CONNECTED", "FLAG_DISCONNECTED");
}

QString CWndOptions::ExternalAddressLine(const QString& ownAddress)
{
    if (ownAddress == kNoAddress)
        return QStringLiteral("Zewnętrzny adres IP niedostępny");
    return QStringLiteral("Twoj IP zewn.: ") + ownAddress;
}

// Removes regular files directly inside folder; subfolders and symbolic links are left in place,
// and the error_code overloads keep failures from throwing. The loop stops once opening or
// advancing the iterator reports an error.
void CWndOptions::ClearFolderFiles(const QString& folder)
{
    std::error_code error;
    const std::filesystem::path path(folder.toStdU16String());
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_symlink(error) || !entry->is_regular_file(error))
            continue;
        std::filesystem::remove(entry->path(), error);
    }
}

// Skips clearing when there is no plugin or the cache folder is empty; in that case the path would
// become the relative ".tlenAvatar/" under the working directory.
void CWndOptions::OnClearAvatarCache()
{
    if (CCorvetPlugin* plugin = CCorvetPlugin::Instance(); plugin != nullptr && !plugin->CacheFolder().isEmpty())
        ClearFolderFiles(plugin->CacheFolder() + QStringLiteral(".tlenAvatar/"));
}

// Uploads the picture whose path is the profile folder followed by "_avatar.png"; does nothing
// without a plugin instance or the button.
void CWndOptions::OnUploadAvatar()
{
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    QWidget* button = GetDlgItem(IDC_AVATAR_UPLOAD);
    if (plugin == nullptr || button == nullptr)
        return;
    // Disabled before the worker starts, so that its end always finds the button disabled.
    button->setEnabled(false);
    plugin->Avatars().StartAvatarUpload(plugin->ProfileFolder() + QStringLiteral("_avatar.png"), QStringLiteral("0"),
                                        button);
}

// The browser opens at the folder chosen last on this page and writes the choice into a
// zero-filled buffer of kBrowseForFolderBufferLength units. Cancelling leaves both the remembered
// folder and the path field unchanged.
void CWndOptions::OnChooseFolder()
{
    std::u16string chosen(kBrowseForFolderBufferLength, u'\0');
    const std::u16string start = m_strLastFolder.toStdU16String();
    if (!BrowseForFolder(this, start.c_str(), chosen.data()))
        return;
    m_strLastFolder = QString::fromUtf16(chosen.c_str());
    if (QLineEdit* path = Edit(*this, IDC_P2P_PATH))
        path->setText(m_strLastFolder);
}

// Built from the configured mail URL, so its validity depends on that setting.
QUrl CWndOptions::RegistrationUrl()
{
    return QUrl(TlenConfig::Read().mailUrl + QStringLiteral("/rejestracja.php"));
}

// Opens the page only for a valid http or https URL, so a configured value with any other scheme
// is not handed to the desktop.
void CWndOptions::OnRegister()
{
    const QUrl url = RegistrationUrl();
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
        QDesktopServices::openUrl(url);
}

// Attaches each phone-book entry marked "TLEN" to the contact with its id as a "cell" field.
// Returns how many were handed to the host, not how many it stored: with three entries, two of
// them marked "TLEN", the result is 2.
int CWndOptions::ImportEntries(const std::vector<SmsBookEntry>& entries, int32_t netId)
{
    int imported = 0;
    for (const SmsBookEntry& entry : entries) {
        if (entry.pt != QStringLiteral("TLEN"))
            continue;
        // The field points into entry and into the local copy value, so it is valid only within
        // this iteration, where the call uses it.
        zaqExtField field{};
        field.size = sizeof(zaqExtField);
        field.contact.contactId = reinterpret_cast<const char16_t*>(entry.id.utf16());
        field.contact.netClass = kNetClass;
        field.contact.netId = netId;
        field.name = u"cell";
        // A copy, because the field takes a mutable character pointer and entry is const.
        QString value = entry.text;
        field.value = reinterpret_cast<char16_t*>(value.data());
        CPluginHost::CallService(ZAQ_SERVICE_EXTEND_SET_FIELD, reinterpret_cast<zaqWParam>(&field));
        ++imported;
    }
    return imported;
}

// Cancelling the dialog or failing to open the file returns without a message. Without a plugin
// instance, entries go to network id 0.
void CWndOptions::OnImportPhoneBook()
{
    CFileDialog dialog(TRUE, QStringLiteral("dat"), QStringLiteral("smsbook.dat"), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       QStringLiteral("Plik telefonów z komunikator ") + Domain() + QStringLiteral("|smsbook.dat||"),
                       this);
    if (dialog.DoModal() != IDOK)
        return;
    QFile file(dialog.GetPathName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    const int imported = ImportEntries(ReadSmsBook(file.readAll()), plugin != nullptr ? plugin->NetId() : 0);
    ShowMessageBox(this, QStringLiteral("Zaimportowano %1 telefonów dla protokołu %2.").arg(imported).arg(Domain()),
                   QStringLiteral("Import"), QMessageBox::Information);
}

// The low word of wParam is the control id; handled ids return TRUE, and every other id falls
// through to the base class.
BOOL CWndOptions::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_PROXY_ENABLE:
    case IDC_PROXY_AUTH:
    case IDC_PROXY_GLOBAL:
        ApplyProxyRule();
        return TRUE;
    case IDC_SERV_ENABLE:
        ApplyServerRule();
        return TRUE;
    case IDC_AVATAR_ENABLE:
        ApplyAvatarRule();
        return TRUE;
    case IDC_P2P_AUTO:
        ApplyPeerRule();
        return TRUE;
    case IDC_AVATAR_CLEAR:
        OnClearAvatarCache();
        return TRUE;
    case IDC_AVATAR_UPLOAD:
        OnUploadAvatar();
        return TRUE;
    case IDC_P2P_BROWSE:
        OnChooseFolder();
        return TRUE;
    case IDC_IMPORT:
        OnImportPhoneBook();
        return TRUE;
    case IDC_REGISTER:
        OnRegister();
        return TRUE;
    default:
        return COptionsDialog::OnCommand(wParam, lParam);
    }
}

// The title and description repeat the constructor's. The last step frees the shared icon and
// resets the pointer, so the next MakePage loads it again.
int32_t OptionsPageProc(zaqOptionsPageEvent* event, intptr_t)
{
    const OptionsPageSteps<CWndOptions> steps{
        QStringLiteral("Protokół ") + Domain(),
        QStringLiteral("Dane logowania, opcje szyfrowania, przesyłania plików, etc, etc."),
        MakePage,
        [](CWndOptions& page) { page.SaveOptions(); },
        [](zaqOptionsPageEvent& shown) { shown.icon = g_pageIcon; },
        [] {
            delete g_pageIcon;
            g_pageIcon = nullptr;
        }};
    return AnswerOptionsPageEvent(event, steps);
}

} // namespace corvet
