/*
 * Connects a contact's properties window to the plug-in's roster through one page object per
 * window. The host calls PropertiesPageProc for each event, and the page pointer is kept in the
 * record's data between calls. On the first show, MakePage builds the page, fills the group list
 * through a host service, and either loads the roster entry or prepares the page for a new
 * contact. Ok, Apply and Add go through SaveContact, which sends the fields to the server's
 * roster. The two buttons reach SendPresence through OnCommand.
 */
#include "pages/WndProperties.h"

#include "CorvetPlugin.h"
#include "OptionsPage.h"

#include "Button.h"
#include "ComboBox.h"
#include "MessageBoxes.h"
#include "PluginHost.h"
#include "Resources.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqTlen.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace corvet {

namespace {

// SaveContact and SendPresence show this when the plug-in instance is missing or a send returns 0.
const QString kNotConnected = QStringLiteral("Nie jesteś połączony z siecią, nie można wykonać.");
const QString kNotConnectedTitle = QStringLiteral("Brak połączenia");

QString Domain()
{
    return QString::fromUtf16(ZAQ_TLEN_DOMAIN);
}

// 259 by 148 dialog units in Verdana 8.
DialogTemplate Template()
{
    using enum ControlClass;
    using W = CWndProperties;
    constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
    return {
        .size = QSize(389, 240),
        .style = WS_CHILD,
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls =
            {
                {0, GroupBox, QStringLiteral("Dane kontaktu"), QRect(8, 4, 373, 228)},
                {0, Label, QStringLiteral("Tlen ID:"), QRect(20, 27, 80, 18)},
                {W::IDC_ID, LineEdit, {}, QRect(100, 24, 270, 22), WS_TABSTOP},
                {0, Label, QStringLiteral("Nazwa:"), QRect(20, 57, 80, 18)},
                {W::IDC_NAME, LineEdit, {}, QRect(100, 54, 270, 22), WS_TABSTOP},
                {0, Label, QStringLiteral("Grupa:"), QRect(20, 87, 80, 18)},
                {W::IDC_GROUP,
                 ComboBox,
                 {},
                 QRect(100, 84, 270, 24),
                 WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT},
                {W::IDC_STATE, TextEdit, {}, QRect(20, 118, 350, 60), ES_READONLY},
                {W::IDC_AUTHORIZE, Button, QStringLiteral("Autoryzuj"), QRect(20, 190, 150, 26), kPush},
                {W::IDC_ASK, Button, QStringLiteral("Poproś o autoryzację"), QRect(180, 190, 190, 26), kPush},
            },
    };
}

// Null when the control is absent or is not a line edit, so every caller checks the result before
// using it.
QLineEdit* Edit(const CWnd& page, UINT id)
{
    return qobject_cast<QLineEdit*>(page.GetDlgItem(id));
}

CComboBox* Groups(const CWnd& page)
{
    return dynamic_cast<CComboBox*>(page.GetDlgItem(CWndProperties::IDC_GROUP));
}

// Null in three cases: no event, no contact, or a contact without an identifier. Callers treat all
// three alike as no contact.
const zaqContactId* ContactOf(const zaqPropertyPageCall& call)
{
    const zaqContactId* contact = call.event != nullptr ? call.event->contact : nullptr;
    return contact != nullptr && contact->contactId != nullptr ? contact : nullptr;
}

// The roster's entry that carries exactly this identifier; the lookup adds nothing.
const RosterEntry* RosterEntryOf(const QString& contactId)
{
    // Without a plug-in instance there is no roster, and the contact counts as unknown.
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    if (plugin == nullptr)
        return nullptr;
    const auto& entries = plugin->Roster().Entries();
    const auto found = entries.find(contactId);
    // A key that is found but whose entry carries a different identifier still counts as absent.
    return found != entries.end() && found->second.identifier == contactId ? &found->second : nullptr;
}

CWndProperties* MakePage(const zaqPropertyPageCall& call)
{
    auto* page = new CWndProperties();
    // If creation fails, the object is freed and null is returned, so the record's data stays 0
    // and the next show tries again.
    if (!page->Create(CWndProperties::IDD, static_cast<CWnd*>(call.parent))) {
        delete page;
        return nullptr;
    }
    // The host fills the combo box itself; it receives the QComboBox pointer packed into the
    // wParam.
    if (CComboBox* groups = Groups(*page))
        CPluginHost::CallService(ZAQ_SERVICE_CTL_ENUM_GROUPS_HWND,
                                 reinterpret_cast<zaqWParam>(static_cast<QComboBox*>(groups)));
    if (const zaqContactId* contact = ContactOf(call)) {
        page->LoadContact(QString::fromUtf16(contact->contactId));
    } else {
        // With no contact, the ID edit stays writable for a new identifier, and the two presence
        // buttons are disabled.
        EnableDlgItem(*page, CWndProperties::IDC_AUTHORIZE, false);
        EnableDlgItem(*page, CWndProperties::IDC_ASK, false);
    }
    return page;
}

} // namespace

CWndProperties::CWndProperties() : COptionsDialog(IDD, nullptr)
{
    // The template is registered once for this module and reused by every page built later.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    m_strTitle = Domain();
    m_strDescription = QStringLiteral("Ustawienia kontaktu protokołu ") + Domain();
}

CWndProperties::~CWndProperties() = default;

bool CWndProperties::LoadContact(const QString& contactId)
{
    const RosterEntry* entry = RosterEntryOf(contactId);
    if (entry == nullptr)
        return false;
    if (QLineEdit* id = Edit(*this, IDC_ID)) {
        id->setText(entry->identifier);
        // An existing contact's identifier is fixed. Only a page made without a contact leaves the
        // field writable.
        id->setReadOnly(true);
    }
    if (QLineEdit* name = Edit(*this, IDC_NAME))
        name->setText(entry->name);
    if (CComboBox* groups = Groups(*this))
        groups->setEditText(entry->group);
    // Any subscription other than "none" or "from" leaves the state box empty.
    QString state;
    if (entry->subscription == u"none")
        state = QStringLiteral("Brak autoryzacji.");
    else if (entry->subscription == u"from")
        state = QStringLiteral("Oczekiwanie na autoryzację.");
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_STATE)))
        box->setPlainText(state);
    return true;
}

QString CWndProperties::Identifier() const
{
    const QLineEdit* id = Edit(*this, IDC_ID);
    return id != nullptr ? id->text() : QString();
}

bool CWndProperties::SaveContact(bool askForAuthorization)
{
    const QString identifier = Identifier();
    const QLineEdit* name = Edit(*this, IDC_NAME);
    const CComboBox* groups = Groups(*this);
    // With kShortestId at 3, "ab" is refused with a warning and "abc" goes on to the send.
    if (identifier.size() < kShortestId) {
        ShowMessageBox(this, QStringLiteral("Nie wpisałeś Tlen ID, nie można wykonać."), QStringLiteral("Brak TID"),
                       QMessageBox::Warning);
        return false;
    }
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    // A missing name or group control sends an empty string. A send that returns 0 is reported as
    // no connection.
    if (plugin == nullptr ||
        plugin->Roster().SendRosterSet(identifier, name != nullptr ? name->text() : QString(),
                                       groups != nullptr ? groups->currentText() : QString()) == 0) {
        ShowMessageBox(this, kNotConnected, kNotConnectedTitle, QMessageBox::Warning);
        return false;
    }
    // The subscription request goes out only after the roster set succeeded, and its own result is
    // not checked.
    if (askForAuthorization)
        plugin->Roster().SendPresenceTo(identifier, QStringLiteral("subscribe"));
    return true;
}

void CWndProperties::SendPresence(const QString& type)
{
    CCorvetPlugin* plugin = CCorvetPlugin::Instance();
    // Uses whatever the ID edit holds, so on a new contact's page it is the typed identifier.
    if (plugin == nullptr || plugin->Roster().SendPresenceTo(Identifier(), type) == 0)
        ShowMessageBox(this, kNotConnected, kNotConnectedTitle, QMessageBox::Warning);
}

void CWndProperties::OnAuthorize()
{
    SendPresence(QStringLiteral("subscribed"));
}

void CWndProperties::OnAskForAuthorization()
{
    SendPresence(QStringLiteral("subscribe"));
}

void CWndProperties::OnOK()
{
    // Enter on the page is passed to the surrounding properties window as IDOK, so that window
    // handles it.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, IDOK, 0);
}

void CWndProperties::OnCancel()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

BOOL CWndProperties::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam carries the control identifier. Other commands go to the base dialog.
    switch (LOWORD(wParam)) {
    case IDC_AUTHORIZE:
        OnAuthorize();
        return TRUE;
    case IDC_ASK:
        OnAskForAuthorization();
        return TRUE;
    default:
        return COptionsDialog::OnCommand(wParam, lParam);
    }
}

int32_t PropertiesPageProc(zaqPropertyPageCall* call, intptr_t)
{
    if (call == nullptr || call->page == nullptr)
        return 0;
    // The record's data holds this page's pointer, or 0 before the first show and after destroy.
    auto* page = reinterpret_cast<CWndProperties*>(call->page->data);
    int32_t result = 0;
    switch (call->action) {
    case zaqPropertyShow:
        // The title and description are copied again on every show, within the buffer lengths the
        // header defines.
        CopyToBuffer(Domain(), call->title, ZAQ_PROPERTY_TITLE_LENGTH);
        CopyToBuffer(QStringLiteral("Ustawienia kontaktu protokołu ") + Domain(), call->description,
                     ZAQ_PROPERTY_DESCRIPTION_LENGTH);
        // The page is built lazily on the first show and reused on later shows.
        if (page == nullptr)
            page = MakePage(*call);
        if (page != nullptr) {
            page->MoveWindow(call->x, call->y, call->cx, call->cy);
            page->ShowWindow(SW_SHOW);
        }
        break;
    case zaqPropertyHide:
        if (page != nullptr)
            page->ShowWindow(SW_HIDE);
        break;
    case zaqPropertyDestroy:
        if (page != nullptr) {
            // The window is destroyed only if it still has a handle, and the object is then freed
            // in every case.
            if (page->GetSafeHwnd() != nullptr)
                page->DestroyWindow();
            delete page;
            page = nullptr;
        }
        break;
    case zaqPropertyOk:
    case zaqPropertyApply:
        // Ok and Apply save only a contact the roster already holds; otherwise nothing is sent and
        // the result stays 0. A failed save returns 1.
        if (const zaqContactId* contact = ContactOf(*call);
            page != nullptr && contact != nullptr && RosterEntryOf(QString::fromUtf16(contact->contactId)) != nullptr)
            result = page->SaveContact(false) ? 0 : 1;
        break;
    case zaqPropertyAdd:
        // Add is used for a new contact, so the save also asks for authorization.
        if (page != nullptr)
            result = page->SaveContact(true) ? 0 : 1;
        break;
    case zaqPropertyMove:
        if (page != nullptr)
            page->MoveWindow(call->x, call->y, call->cx, call->cy);
        break;
    default:
        break;
    }
    // Written back after every event, so a page made on show is kept and a destroyed one leaves 0.
    call->page->data = reinterpret_cast<uintptr_t>(page);
    return result;
}

} // namespace corvet
