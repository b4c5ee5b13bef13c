/*
 * Builds the host's own menus and items in the menu manager and carries out what those items do.
 * AddHostMenus stores the caller's HostMenuActions in s_actions, creates the stored menu paths,
 * adds every item from the tables in AddItems and hooks the menu-rebuild event; RemoveHostMenus
 * undoes the hook and drops the actions. Each item's proc calls a callback from s_actions or a
 * global manager. Contact items first try the contact's protocol function and fall back to the
 * host's own window. The free functions at the end turn item ids into statuses and pull a web link
 * out of a contact's description.
 */
#include "HostMenus.h"

#include "ContactListItem.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "HostStatusWindow.h"
#include "LogSink.h"
#include "MenuManager.h"
#include "MessageRouter.h"
#include "ProfileManager.h"
#include "PropertiesManager.h"
#include "ProtocolManager.h"
#include "StatesMapper.h"
#include "WndProtoSelect.h"
#include "zaq/zaqServiceNames.h"
#include "mortar/TextConvert.h"

#include <QApplication>
#include <QClipboard>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Set by AddHostMenus and read by the procs that show windows, open addresses or quit; each checks
// its callback before calling it.
HostMenuActions s_actions;
// Handle of the menu-rebuild hook; 0 means none is held.
zaqHookHandle s_rebuildHook = 0;

const QString kMainTag = QStringLiteral("MWND");

// Menu paths: an item's menu says where it appears, and a popup's subMenu names the menu it opens.
const char16_t* const kMain = u"ZAQ/Menu/Main";
const char16_t* const kMainZaq = u"ZAQ/Menu/Main/ZAQ";
const char16_t* const kStates = u"ZAQ/Menu/Main/States";
const char16_t* const kOpt = u"ZAQ/Menu/Main/Opt";
const char16_t* const kInf = u"ZAQ/Menu/Main/Inf";
const char16_t* const kTray = u"ZAQ/Menu/TrayMenu";
const char16_t* const kTab = u"ZAQ/Menu/Tab";
const char16_t* const kContact = u"ZAQ/Menu/Contact";
const char16_t* const kMContact = u"ZAQ/Menu/MContact";

// The highest status number with a caption of its own (7, unavailable).
constexpr int32_t kLastStatus = 7;

// Short flag names for the item tables: popup, separator and default item.
constexpr uint32_t P = zaqMenuItemPopup;
constexpr uint32_t S = zaqMenuItemSeparator;
constexpr uint32_t D = zaqMenuItemDefault;

// Selected contacts: the entries of the context with a net class and a net id, with their list items.
struct Selected
{
    zaqContactId* contact;
    IContactListItem* item;
};

// Answers null when the context carries no list items; the index must be below context->count.
IContactListItem* ItemAt(const zaqMenuContext* context, int32_t index)
{
    return context->items != nullptr ? static_cast<IContactListItem*>(context->items[index]) : nullptr;
}

// By default keeps only entries with a non-empty net class and a non-zero net id; with
// withoutNetClassToo every entry is kept. Each Selected points into the context's own arrays, so
// it is valid only while the context is.
std::vector<Selected> SelectedContacts(const zaqMenuContext* context, bool withoutNetClassToo = false)
{
    std::vector<Selected> selected;
    if (context == nullptr || context->contacts == nullptr)
        return selected;
    for (int32_t index = 0; index < context->count; ++index) {
        zaqContactId& contact = context->contacts[index];
        if (withoutNetClassToo || (!FromUtf16(contact.netClass).isEmpty() && contact.netId != 0))
            selected.push_back({&contact, ItemAt(context, index)});
    }
    return selected;
}

QString ProtocolFunction(const zaqContactId& contact, const char* function)
{
    // A contact of net class X and net id 2 gives "X/2/PFInitChat" for the function PFInitChat.
    return QStringLiteral("%1/%2/%3").arg(FromUtf16(contact.netClass)).arg(contact.netId).arg(QLatin1String(function));
}

// Calls the contact's protocol function; false when the protocol has none.
bool CallProtocolFunction(const Selected& entry, const char* function, zaqLParam lParam, bool testExists = true)
{
    // Answers false without a function manager, so callers take their host fallback.
    if (g_pFunctionManager == nullptr)
        return false;
    const std::u16string name = ProtocolFunction(*entry.contact, function).toStdU16String();
    // With testExists false the service is called without asking, and the answer is true whenever
    // the function manager exists, so the caller gets no fallback.
    if (testExists && g_pFunctionManager->ServiceExists(name) == 0)
        return false;
    g_pFunctionManager->CallService(name, reinterpret_cast<zaqWParam>(entry.contact), lParam);
    return true;
}

void Log(const QString& text)
{
    CLogSink::WriteLog(kMainTag, text, 5);
}

void HideMainWindow()
{
    if (QWidget* window = s_actions.mainWindow ? s_actions.mainWindow() : nullptr)
        window->hide();
}

void Open(const QUrl& url)
{
    if (s_actions.openUrl)
        s_actions.openUrl(url);
}

int32_t SetStatusProc(const zaqMenuItem* item, const zaqMenuContext*, void*)
{
    // The status comes from the item id's last segment, e.g. "ZAQ/Status/Away" gives "Away", and
    // the current description is kept for all accounts.
    if (g_pProtocolManager != nullptr)
        g_pProtocolManager->SetStatusAll(StatusOfItemId(FromUtf16(item->itemId)),
                                         g_pProtocolManager->GetCurrentDescription(), zaqStatusFromMenu);
    return 0;
}

int32_t StatusWindowProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    ShowHostStatusWindow();
    return 0;
}

// The account the new contact is for, then the properties window of a contact of only that account.
int32_t AddContactProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (g_pProtocolManager == nullptr)
        return 0;
    // GetResult is the index of the chosen account in the protocol manager; a cancelled choice or
    // a missing account opens nothing.
    CWndProtoSelect choice(*g_pProtocolManager);
    if (choice.DoModal() != IDOK)
        return 0;
    const CProtocolEntry* account = g_pProtocolManager->GetAt(choice.GetResult());
    if (account == nullptr)
        return 0;
    // Only size and the account's net class and net id are set; the rest of the id stays zeroed.
    zaqContactId contact{};
    contact.size = sizeof(zaqContactId);
    contact.netClass = account->netClass;
    contact.netId = account->netId;
    OpenContactProperties(contact, zaqPropertiesAddContact, QStringLiteral("Dodaj kontakt..."));
    return 0;
}

int32_t ShowOrHideProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    QWidget* window = s_actions.mainWindow ? s_actions.mainWindow() : nullptr;
    if (window == nullptr)
        return 0;
    if (window->isVisible()) {
        window->hide();
        return 0;
    }
    window->show();
    // Showing alone would leave a minimized window minimized, so that flag is cleared before the
    // window is raised and activated.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return 0;
}

int32_t ExitProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    Log(QStringLiteral("Terminating..."));
    HideMainWindow();
    if (s_actions.quit)
        s_actions.quit();
    return 0;
}

int32_t RestartProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    // The restart request goes in first, with this executable's path, so it is already set when
    // quit runs.
    if (s_actions.requestRestart)
        s_actions.requestRestart(QCoreApplication::applicationFilePath());
    Log(QStringLiteral("Restarting..."));
    HideMainWindow();
    if (s_actions.quit)
        s_actions.quit();
    return 0;
}

int32_t OpenProgramFolderProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (g_pProfileManager != nullptr)
        Open(QUrl::fromLocalFile(g_pProfileManager->GetProgramDir()));
    return 0;
}

int32_t OpenProfileFolderProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (g_pProfileManager != nullptr)
        Open(QUrl::fromLocalFile(g_pProfileManager->GetProfileDir()));
    return 0;
}

int32_t LogWindowProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.showLogWindow)
        s_actions.showLogWindow();
    return 0;
}

int32_t ProtocolConsoleProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.showProtocolConsole)
        s_actions.showProtocolConsole();
    return 0;
}

int32_t OptionsProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.showOptions)
        s_actions.showOptions();
    return 0;
}

int32_t FileTransfersProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.showFileTransfers)
        s_actions.showFileTransfers();
    return 0;
}

// Two empty strings open the archive with no contact chosen, unlike ContactArchiveProc.
int32_t ArchiveProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.showArchive)
        s_actions.showArchive(QString(), QString());
    return 0;
}

int32_t ContactArchiveProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // Every entry is taken, even one without a net class, but only the first one's contact id and
    // net class are passed on.
    const std::vector<Selected> selected = SelectedContacts(context, true);
    if (selected.empty() || !s_actions.showArchive)
        return 0;
    s_actions.showArchive(FromUtf16(selected.front().contact->contactId),
                          FromUtf16(selected.front().contact->netClass));
    return 0;
}

int32_t ChangeLogProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (g_pProfileManager != nullptr)
        Open(QUrl::fromLocalFile(g_pProfileManager->GetProgramDir() + QStringLiteral("Docs/changelog.htm")));
    return 0;
}

int32_t WebPageProc(const zaqMenuItem* item, const zaqMenuContext*, void*)
{
    const QString id = FromUtf16(item->itemId);
    // Help maps to page 1, Bugz to 2, Donate to 3, and any other id, such as ZAQ/Info/Forum, to 4.
    const int page = id == u"ZAQ/Info/Help" ? 1 : id == u"ZAQ/Info/Bugz" ? 2 : id == u"ZAQ/Info/Donate" ? 3 : 4;
    Open(QUrl(WebPageAddress(page)));
    return 0;
}

int32_t UpdateProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.checkForUpdates)
        s_actions.checkForUpdates();
    return 0;
}

int32_t AboutProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (s_actions.showAbout)
        s_actions.showAbout();
    return 0;
}

// Without the protocol's own window the host's send window or conversation opens.
int32_t MessageProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // The protocol's PFInitSendMessage gets the list item as its lParam; if the protocol has no
    // such function, the host's send window opens instead.
    for (const Selected& entry : SelectedContacts(context))
        if (!CallProtocolFunction(entry, "PFInitSendMessage", reinterpret_cast<zaqLParam>(entry.item)) &&
            g_pMessageRouter != nullptr)
            g_pMessageRouter->OpenSendWindow(entry.contact);
    return 0;
}

int32_t NewMessageProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->OpenSendWindow(nullptr);
    return 0;
}

int32_t ChatProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // As in MessageProc, but with PFInitChat, falling back to the router's chat with the contact
    // and its list item.
    for (const Selected& entry : SelectedContacts(context))
        if (!CallProtocolFunction(entry, "PFInitChat", reinterpret_cast<zaqLParam>(entry.item)) &&
            g_pMessageRouter != nullptr)
            g_pMessageRouter->OpenChat(entry.contact, entry.item);
    return 0;
}

int32_t CloseSelectedTabProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    // These three tab procs answer what the message router answers, or 0 when there is none.
    return g_pMessageRouter != nullptr ? g_pMessageRouter->CloseSelectedTab() : 0;
}

int32_t CloseOtherTabsProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    return g_pMessageRouter != nullptr ? g_pMessageRouter->CloseOtherTabs() : 0;
}

int32_t CloseMenuTabProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    return g_pMessageRouter != nullptr ? g_pMessageRouter->CloseMenuTab() : 0;
}

int32_t AddProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // Every entry is taken here, including those lacking a net class. Each one whose protocol has
    // no PFInitAdd gets the host's add-contact properties window, titled with its contact id.
    for (const Selected& entry : SelectedContacts(context, true))
        if (!CallProtocolFunction(entry, "PFInitAdd", 0))
            OpenContactProperties(*entry.contact, zaqPropertiesAddContact,
                                  QStringLiteral("%1 - Dodaj kontakt").arg(FromUtf16(entry.contact->contactId)));
    return 0;
}

int32_t EditProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // Contacts whose protocol has no PFInitEdit get the host's properties window, titled with the
    // contact id.
    for (const Selected& entry : SelectedContacts(context))
        if (!CallProtocolFunction(entry, "PFInitEdit", 0))
            OpenContactProperties(*entry.contact, zaqPropertiesEdit,
                                  QStringLiteral("%1 - Właściwości").arg(FromUtf16(entry.contact->contactId)));
    return 0;
}

int32_t SendFileProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // The function is called without checking that it exists, so there is no host fallback for
    // sending a file.
    for (const Selected& entry : SelectedContacts(context))
        CallProtocolFunction(entry, "PFInitSendFile", 0, false);
    return 0;
}

int32_t SendPictureProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    for (const Selected& entry : SelectedContacts(context))
        CallProtocolFunction(entry, "PFInitSendPicture", 0, false);
    return 0;
}

// Proc of the Imageshack picture item; choosing it does nothing.
int32_t NothingProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    return 0;
}

// Entries without a list item are ignored, so a context with no list items, or with only groups,
// answers true.
bool OnlyGroups(const zaqMenuContext* context)
{
    for (int32_t index = 0; index < context->count; ++index) {
        const IContactListItem* item = ItemAt(context, index);
        if (item != nullptr && item->Kind() != IContactListItem::kGroup)
            return false;
    }
    return true;
}

int32_t DeleteProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // Nothing happens for a null or empty context, one without list items, or one holding only
    // groups. The question lists each contact as a tab, its display name and its id in brackets.
    if (context == nullptr || context->items == nullptr || context->count == 0 || OnlyGroups(context))
        return 0;
    const std::vector<Selected> selected = SelectedContacts(context);
    QString question = QStringLiteral("Czy chcesz usunąć następujące kontakty:\r\n\r\n");
    for (const Selected& entry : selected)
        question += u'\t' + (entry.item != nullptr ? entry.item->DisplayName() : QString()) + QStringLiteral(" ( ") +
                    FromUtf16(entry.contact->contactId) + QStringLiteral(" )\r\n");
    question += u'?';
    // Without an askYesNo callback the contacts are removed without asking.
    if (s_actions.askYesNo && !s_actions.askYesNo(QStringLiteral("Usunąć?"), question))
        return 0;
    for (const Selected& entry : selected) {
        // Each contact is removed through its own account's removeContact; contacts whose account
        // is not found, or has no removeContact, are left as they are.
        CProtocolEntry* account =
            g_pProtocolManager != nullptr
                ? g_pProtocolManager->Find(FromUtf16(entry.contact->netClass), entry.contact->netId)
                : nullptr;
        if (account != nullptr && account->removeContact != nullptr)
            account->removeContact(entry.contact, 0);
    }
    return 0;
}

// The first entry's list item description; empty for a null or empty context or a missing list
// item.
QString FirstDescription(const zaqMenuContext* context)
{
    if (context == nullptr || context->count == 0)
        return QString();
    const IContactListItem* item = ItemAt(context, 0);
    return item != nullptr ? item->Description() : QString();
}

int32_t CopyDescriptionProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // The clipboard is left alone when the first entry has no list item.
    if (context == nullptr || context->count == 0 || ItemAt(context, 0) == nullptr)
        return 0;
    QApplication::clipboard()->setText(FirstDescription(context));
    return 0;
}

int32_t FollowLinkProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    // DescriptionLink answers empty for text with no usable web link, and then nothing opens.
    const QString link = DescriptionLink(FirstDescription(context));
    if (!link.isEmpty())
        Open(QUrl(link));
    return 0;
}

int32_t RebuildHook(zaqWParam wParam, zaqLParam, void*)
{
    const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
    const zaqMenuContext* context = rebuild != nullptr ? rebuild->context : nullptr;
    // Only a single contact with a net class and a list item gets the extra ids: CopyDesc when it
    // has a description, and FollowLink when DescriptionOffersLink finds a link in that
    // description.
    if (context == nullptr || context->count != 1 || context->contacts == nullptr ||
        FromUtf16(context->contacts[0].netClass).isEmpty() || ItemAt(context, 0) == nullptr)
        return 0;
    const QString description = ItemAt(context, 0)->Description();
    if (!description.isEmpty())
        rebuild->ops.stringListAdd(rebuild->list, u"ZAQ/Contact/CopyDesc");
    if (DescriptionOffersLink(description))
        rebuild->ops.stringListAdd(rebuild->list, u"ZAQ/Contact/FollowLink");
    return 0;
}

// One row of the item tables; menu may be null when AddItem is given the menu, and subMenu is set
// only for popups.
struct HostItem
{
    const char16_t* itemId;
    const char16_t* menu;
    const char16_t* caption;
    uint32_t flags;
    int32_t order;
    const char16_t* image;
    zaqMenuProc proc;
    const char16_t* subMenu = nullptr;
};

// The seven set-status items, as the tray menu and the status menu both hold them.
const HostItem kStatusItems[] = {
    {u"ZAQ/Status/Available", nullptr, u"Dostępny", 0, 3000, u"ZAQ/Icon/available", SetStatusProc},
    {u"ZAQ/Status/Chat", nullptr, u"Porozmawiajmy", 0, 2999, u"ZAQ/Icon/chat", SetStatusProc},
    {u"ZAQ/Status/DND", nullptr, u"Jestem zajęty", 0, 2998, u"ZAQ/Icon/dnd", SetStatusProc},
    {u"ZAQ/Status/Away", nullptr, u"Zaraz wracam", 0, 2997, u"ZAQ/Icon/away", SetStatusProc},
    {u"ZAQ/Status/XA", nullptr, u"Wrócę później", 0, 2996, u"ZAQ/Icon/xa", SetStatusProc},
    {u"ZAQ/Status/Invisible", nullptr, u"Niewidoczny", 0, 2995, u"ZAQ/Icon/invisible", SetStatusProc},
    {u"ZAQ/Status/Unavailable", nullptr, u"Niedostępny", 0, 2994, u"ZAQ/Icon/unavailable", SetStatusProc},
};

// The items after the status items of a menu: a separator, the description item and another separator.
const HostItem kStatusTail[] = {
    {u"ZAQ/Menu/Status/Sep1", nullptr, nullptr, S, 2993, nullptr, nullptr},
    {u"ZAQ/Status/Desc", nullptr, u"Opis...", 0, 1992, nullptr, StatusWindowProc},
    {u"ZAQ/Menu/Status/Sep2", nullptr, nullptr, S, 1991, nullptr, nullptr},
};

// A non-null menu argument overrides item.menu; this is how the same status tables go into both
// the tray and the States menu.
void AddItem(CMenuManager& menus, const HostItem& item, const char16_t* menu = nullptr)
{
    zaqMenuItem record{};
    record.size = sizeof(zaqMenuItem);
    record.itemId = item.itemId;
    record.menuPath = menu != nullptr ? menu : item.menu;
    record.caption = item.caption;
    record.subMenuPath = item.subMenu;
    record.flags = item.flags;
    record.order = item.order;
    record.iconId = item.image;
    record.proc = item.proc;
    menus.AddItem(record);
}

// The statuses use orders 3000 down to 2994 and the tail 2993, 1992 and 1991, so the two menus
// hold them in the same relative order.
void AddStatusItems(CMenuManager& menus, const char16_t* menu)
{
    for (const HostItem& item : kStatusItems)
        AddItem(menus, item, menu);
    for (const HostItem& item : kStatusTail)
        AddItem(menus, item, menu);
}

void AddStoredMenus(CMenuManager& menus)
{
    // kMain is created first, then the six menus that the popups and the item tables refer to.
    menus.AddMenu(FromUtf16(kMain), 1, 0, 0);
    for (const char16_t* path : {kMainZaq, kStates, kOpt, kInf, kTray, kTab})
        menus.AddMenu(FromUtf16(path), 1, 0, 1);
}

void AddItems(CMenuManager& menus)
{
    // Popup items open the menu named in subMenu; the States popup lives in the tray menu and
    // opens kStates.
    const HostItem head[] = {
        {u"ZAQ/Menu/Main/States", kTray, u"&Stan", P, 0, u"ZAQ/Icon/unavailable", nullptr, kStates},
        {u"ZAQ/Menu/Main/ZAQ", kMain, u"&ZAQ", P, 0, nullptr, nullptr, kMainZaq},
        {u"ZAQ/Menu/Main/Opt", kMain, u"&Narzędzia", P, 0, nullptr, nullptr, kOpt},
        {u"ZAQ/Menu/Main/Inf", kMain, u"&Info", P, 0, nullptr, nullptr, kInf},
    };
    for (const HostItem& item : head)
        AddItem(menus, item);
    // The status items go straight into the tray here and, after rest, into kStates, so the tray
    // holds them both at its top level and inside its Stan popup.
    AddStatusItems(menus, kTray);

    // ZAQ/Exit is added to two menus under one id, as the contact items are below; each record
    // names its own menu.
    const HostItem rest[] = {
        {u"ZAQ/Tray/Show", kTray, u"Pokaż / ukryj ZAQ", D, 8000, nullptr, ShowOrHideProc},
        {u"ZAQ/Tray/Sep3", kTray, nullptr, S, 7000, nullptr, nullptr},
        {u"ZAQ/Tray/SendMessage", kTray, u"Wyślij wiadomość...", 0, 6000, u"Image/Message", NewMessageProc},
        {u"ZAQ/Tray/Sep2", kTray, nullptr, S, 5000, nullptr, nullptr},
        {u"ZAQ/Tray/Sep1", kTray, nullptr, S, -7000, nullptr, nullptr},
        {u"ZAQ/Exit", kTray, u"&Wyłącz", 0, -8000, u"Image/Exit", ExitProc},
        {u"ZAQ/OpenExeLocation", kMainZaq, u"Otwórz lokalizację ZAQ", 0, 11000, nullptr, OpenProgramFolderProc},
        {u"ZAQ/OpenProfileLoction", kMainZaq, u"Otwórz lokalizację profilu", 0, 12000, nullptr, OpenProfileFolderProc},
        {u"SETP/2", kMainZaq, nullptr, S, 18000, nullptr, nullptr},
        {u"ZAQ/Restart", kMainZaq, u"&Uruchom ponownie", 0, 8400, nullptr, RestartProc},
        {u"ZAQ/Exit", kMainZaq, u"&Wyłącz", 0, 8000, u"Image/Exit", ExitProc},
        {u"ZAQ/Separator1", kMainZaq, nullptr, S, 8500, nullptr, nullptr},
        {u"ZAQ/AddContact", kMainZaq, u"&Dodaj kontakt...", 0, 19000, nullptr, AddContactProc},
        {u"ZAQ/Options", kOpt, u"&Opcje...\tCtrl+O", 0, 1000, u"Image/Settings", OptionsProc},
        {u"SEPARATOR/1", kOpt, nullptr, S, 1001, nullptr, nullptr},
        {u"ZAQ/Console", kOpt, u"&Konsola...\tCtrl+K", 0, 1002, u"Image/Console", LogWindowProc},
        {u"ZAQ/ProtoConsole", kOpt, u"&Konsola protokołow...", 0, 1003, nullptr, ProtocolConsoleProc},
        {u"SEPARATOR/2", kOpt, nullptr, S, 1004, nullptr, nullptr},
        {u"ZAQ/TrasMan", kOpt, u"&Manager transferów...", 0, 1005, nullptr, FileTransfersProc},
        {u"SEPARATOR/3", kOpt, nullptr, S, 1006, nullptr, nullptr},
        {u"ZAQ/Arch/Archive", kOpt, u"&Archiwum...", 0, 1012, u"Image/Archive", ArchiveProc},
        {u"ZAQ/Info/Help", kInf, u"&Pomoc", 0, 12000, nullptr, WebPageProc},
        {u"ZAQ/Info/Changelog", kInf, u"Lista zmian (changelog)", 0, 11750, nullptr, ChangeLogProc},
        {u"S01", kInf, nullptr, S, 11500, nullptr, nullptr},
        {u"ZAQ/Info/Forum", kInf, u"&Forum", 0, 9000, u"Image/Web", WebPageProc},
        {u"ZAQ/Info/Bugz", kInf, u"&Zgłaszanie błędów", 0, 10000, nullptr, WebPageProc},
        {u"ZAQ/Info/Donate", kInf, u"&Wsparcie", 0, 11000, u"Image/Donate", WebPageProc},
        {u"SEP9", kInf, nullptr, S, 8000, nullptr, nullptr},
        {u"ZAQ/Info/Update", kInf, u"&Sprawdź uaktualnienia...", 0, 4000, nullptr, UpdateProc},
        {u"S02", kInf, nullptr, S, 3500, nullptr, nullptr},
        {u"ZAQ/Info/About", kInf, u"&O programie", 0, 3000, nullptr, AboutProc},
    };
    for (const HostItem& item : rest)
        AddItem(menus, item);
    AddStatusItems(menus, kStates);

    // kMContact gets a subset of the kContact items with the same ids, orders and procs.
    const HostItem contact[] = {
        {u"ZAQ/Contact/Message", kContact, u"Wyślij wiadomość\tCtrl+M", 0, 3000, u"Image/Message", MessageProc},
        {u"ZAQ/Contact/Chat", kContact, u"Rozpocznij rozmowę\tEnter", 0, 2999, u"Image/Chat", ChatProc},
        {u"ZAQ/Contact/Add", kContact, u"Dodaj kontakt...", 0, 2998, nullptr, AddProc},
        {u"ZAQ/Contact/Edit", kContact, u"Edytuj\tCtrl+E", 0, 1997, nullptr, EditProc},
        {u"ZAQ/Contact/Delete", kContact, u"Usuń\tDel", 0, 1996, nullptr, DeleteProc},
        {u"ZAQ/Contact/SendFile", kContact, u"Wyślij plik...", 0, 994, u"Image/SendFile", SendFileProc},
        {u"ZAQ/Contact/Archive", kContact, u"Archiwum...", 0, 990, u"Image/Archive", ContactArchiveProc},
        {u"ZAQ/Contact/SendPicture", kContact, u"Wyślij obrazek...", 0, 993, u"Image/SendPicture", SendPictureProc},
        {u"ZAQ/Contact/SendPictureIH", kContact, u"Wyślij obrazek (Imageshack)...", 0, 992, nullptr, NothingProc},
        {u"ZAQ/Contact/CopyDesc", kContact, u"Kopiuj opis", 0, -990, nullptr, CopyDescriptionProc},
        {u"ZAQ/Contact/FollowLink", kContact, u"Przejdź do linku", 0, -993, nullptr, FollowLinkProc},
        {u"ZAQ/Menu/Tab/Close", kTab, u"&Zamknij aktywną zakładkę\tCtrl+W", 0, 1000, nullptr, CloseSelectedTabProc},
        {u"SPT/0", kTab, nullptr, S, 2000, nullptr, nullptr},
        {u"ZAQ/Menu/Tab/CloseOther", kTab, u"&Zamknij inne zakładki", 0, 3500, nullptr, CloseOtherTabsProc},
        {u"ZAQ/Menu/Tab/CloseThis", kTab, u"&Zamknij tę zakładkę", 0, 4000, nullptr, CloseMenuTabProc},
        {u"ZAQ/Contact/Message", kMContact, u"Wyślij wiadomość\tCtrl+M", 0, 3000, u"Image/Message", MessageProc},
        {u"ZAQ/Contact/Chat", kMContact, u"Rozpocznij rozmowę\tEnter", 0, 2999, u"Image/Chat", ChatProc},
        {u"ZAQ/Contact/Edit", kMContact, u"Edytuj\tCtrl+E", 0, 1997, nullptr, EditProc},
        {u"ZAQ/Contact/Delete", kMContact, u"Usuń\tDel", 0, 1996, nullptr, DeleteProc},
        {u"ZAQ/Contact/CopyDesc", kMContact, u"Kopiuj opis", 0, -990, nullptr, CopyDescriptionProc},
    };
    for (const HostItem& item : contact)
        AddItem(menus, item);
}

} // namespace

void AddHostMenus(CMenuManager& menus, HostMenuActions actions)
{
    // The actions are stored before anything is added, since a proc may run as soon as its item
    // exists.
    s_actions = std::move(actions);
    AddStoredMenus(menus);
    AddItems(menus);
    // Without an event manager no hook is made, and RebuildHook never adds the CopyDesc and
    // FollowLink ids.
    if (g_pEventManager != nullptr)
        s_rebuildHook = g_pEventManager->HookEvent(ZAQ_EVENT_MENU_REBUILD, RebuildHook);
}

void RemoveHostMenus()
{
    // s_rebuildHook is cleared even when there is no event manager left to unhook from.
    if (g_pEventManager != nullptr && s_rebuildHook != 0)
        g_pEventManager->UnhookEvent(s_rebuildHook);
    s_rebuildHook = 0;
    s_actions = HostMenuActions{};
}

int32_t StatusOfItemId(const QString& itemId)
{
    // Only the last segment of the id counts: "ZAQ/Status/XA" is looked up as "XA".
    return iconNameToStatus(itemId.section(u'/', -1));
}

QString StatusCaption(int32_t status)
{
    // Statuses 0 to 7 have captions; any other number, negative ones included, gives "Nieznany".
    return status >= 0 && status <= kLastStatus ? statusText(status) : QStringLiteral("Nieznany");
}

bool DescriptionOffersLink(const QString& description)
{
    return description.indexOf(QStringLiteral("://")) >= 2 || description.contains(QStringLiteral("www."));
}

namespace {

bool IsLinkEnd(QChar character)
{
    // Only spaces, CR and LF end a link; tabs and punctuation stay part of it.
    return character == u' ' || character == u'\r' || character == u'\n';
}

} // namespace

QString DescriptionLink(const QString& description)
{
    qsizetype start = -1;
    bool bare = false;
    const qsizetype scheme = description.indexOf(QStringLiteral("://"));
    if (scheme >= 3) {
        start = scheme;
        while (start > 0 && !IsLinkEnd(description[start - 1]))
            --start;
    } else {
        start = description.indexOf(QStringLiteral("www."));
        bare = true;
    }
    if (start < 0)
        return QString();
    qsizetype end = start + 3;
    while (end < description.size() && !IsLinkEnd(description[end]))
        ++end;
    // The checks below run on the built link, so a bare www link is judged with the http scheme
    // put in front.
    const QString link = (bare ? QStringLiteral("http://") : QString()) + description.mid(start, end - start);
    // Only web pages are opened: a description is a peer's text, and any other scheme would hand it to whatever
    // program the desktop has for it.
    const QUrl url(link, QUrl::StrictMode);
    const QString kind = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (kind != u"http" && kind != u"https"))
        return QString();
    return link;
}

QString WebPageAddress(int page)
{
    // The page number goes into the path after ZAQ_LINK_SERVER: page 2 gives that server followed
    // by "/go/2/".
    return QStringLiteral(ZAQ_LINK_SERVER "/go/%1/").arg(page);
}
