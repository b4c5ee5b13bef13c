/*
 * Keeps the meta-contacts, groups of contacts from several accounts shown as one, in an XML store
 * read from and written to the file at m_strPath: a "contact" node carries ucid, name and group
 * attributes, and each "element" child names one member by protocol UUID ("net") and contact id
 * ("id"). The constructor registers the hidden "META" pseudo-protocol, its properties page, two
 * menu hooks and two forwarding services, then loads the store; the destructor saves it before
 * releasing the hooks and services. Changes to the store are mirrored into the serviced contact
 * list: meta-contact nodes are keyed by MetaContactKey and their members are moved under them as
 * child nodes. Chat and message requests on a meta-contact are passed on to the member that
 * CContactCtrl::PickMetaSubcontact chooses.
 */
#include "MetaManager.h"

#include "ContactCtrl.h"
#include "ContactListServices.h"
#include "PropertiesManager.h"
#include "TreeNode.h"
#include "WndMetaProperties.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "LogSink.h"
#include "MessageRouter.h"
#include "PrivateFiles.h"
#include "ProtocolManager.h"
#include "XmlFile.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqServiceNames.h"

#include "Menu.h"

#include <QFileInfo>
#include <QUuid>

// Static callbacks such as OnRemoveContact reach the instance only through this pointer, and they
// do nothing while it is null.
CMetaManager* g_pMetaManager = nullptr;

const QString CMetaManager::kNetClass = QStringLiteral("META");
const QString CMetaManager::kPageId = QStringLiteral("META/1/Properties");

namespace {

const QString kTag = QStringLiteral("META");
const QString kRoot = QStringLiteral("meta");
const QString kContact = QStringLiteral("contact");
const QString kElement = QStringLiteral("element");
const QString kUcid = QStringLiteral("ucid");
const QString kName = QStringLiteral("name");
const QString kGroup = QStringLiteral("group");
const QString kNet = QStringLiteral("net");
const QString kId = QStringLiteral("id");
// SaveMetaContact replaces any identifier shorter than this with a fresh UUID string instead of
// looking it up.
constexpr qsizetype kShortestIdentifier = 6;

// A valid root with no children; it stays in place when Load finds no readable file, so the
// manager starts with no meta-contacts.
CXmlElement EmptyStore()
{
    CXmlElement root;
    root.name = kRoot;
    root.valid = 1;
    return root;
}

void Log(const QString& text, int level)
{
    CLogSink::WriteLog(kTag, text, level);
}

// An empty result, including when there is no protocol manager, is treated by the callers as "no
// account" and stops them from storing or matching a member.
QString UuidOf(const QString& netClass, int32_t netId)
{
    return g_pProtocolManager != nullptr ? g_pProtocolManager->GetUuid(netClass, netId) : QString();
}

// A member is identified by the pair of protocol UUID and contact id; the name check keeps any
// child that is not an "element" from matching.
bool IsMember(const CXmlElement& element, const QString& uuid, const QString& contactId)
{
    return element.name == kElement && element.GetAttribute(kId, QString()) == contactId &&
           element.GetAttribute(kNet, QString()) == uuid;
}

bool HasMember(const CXmlElement& contact, const QString& uuid, const QString& contactId)
{
    return std::any_of(contact.children.begin(), contact.children.end(),
                       [&](const CXmlElement& element) { return IsMember(element, uuid, contactId); });
}

// The owner is the `this` registered with the service in the constructor; wParam carries the
// meta-contact id and lParam its list item, both handed to Forward.
zaqResult InitChat(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    return static_cast<CMetaManager*>(owner)->Forward(reinterpret_cast<zaqContactId*>(wParam), lParam, true);
}

zaqResult InitSendMessage(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    return static_cast<CMetaManager*>(owner)->Forward(reinterpret_cast<zaqContactId*>(wParam), lParam, false);
}

// Gives meta-contacts a network class of their own, hidden and without a status menu; removals of
// META contacts come back through OnRemoveContact.
void RegisterPseudoProtocol()
{
    if (g_pProtocolManager == nullptr)
        return;
    zaqProtocol protocol{};
    protocol.size = sizeof(zaqProtocol);
    protocol.netClass = u"META";
    protocol.name = u"- Metakontakty -";
    protocol.description = u"Psedudoprotokół metakontaktów";
    protocol.flags = zaqProtocolNoStatusMenu | zaqProtocolHidden;
    protocol.removeContact = CMetaManager::OnRemoveContact;
    g_pProtocolManager->AddProtocol(&protocol);
}

// The page id repeats kPageId, and the page is bound to the META class and kNetId so it is offered
// only for meta-contacts.
void AddPropertiesPage()
{
    if (g_pPropertiesManager == nullptr)
        return;
    zaqPropertyPage page{};
    page.size = sizeof(zaqPropertyPage);
    page.pageId = u"META/1/Properties";
    page.caption = u"Właściwości";
    page.kind = 7;
    page.order = -1000;
    page.netClass = u"META";
    page.netId = CMetaManager::kNetId;
    page.proc = CMetaManager::PropertiesPageProc;
    g_pPropertiesManager->AddStaticPage(page);
}

} // namespace

// The list key of a meta-contact, laid out as id/net id/class like the keys IsOrphan builds; for
// identifier "abc" it gives "abc/1/META".
QString MetaContactKey(const QString& identifier)
{
    return QStringLiteral("%1/1/META").arg(identifier);
}

// Protocol and page are registered before Load, and Load runs last; the contact list is not filled
// here, as AddAllToContactList does that separately.
CMetaManager::CMetaManager(const QString& path) : m_strPath(path), m_root(EmptyStore())
{
    RegisterPseudoProtocol();
    AddPropertiesPage();
    if (g_pEventManager != nullptr) {
        m_hooks.push_back(g_pEventManager->HookEvent(ZAQ_EVENT_MENU_REBUILD, [](zaqWParam w, zaqLParam l, void*) {
            return static_cast<int32_t>(OnMenuRebuild(w, l));
        }));
        m_hooks.push_back(g_pEventManager->HookEvent(ZAQ_EVENT_MENU_COMPLETED, [](zaqWParam w, zaqLParam l, void*) {
            return static_cast<int32_t>(OnMenuCompleted(w, l));
        }));
    }
    if (g_pFunctionManager != nullptr) {
        m_services.push_back(g_pFunctionManager->AddServiceWithOwner(u"META/1/PFInitChat", InitChat, this));
        m_services.push_back(
            g_pFunctionManager->AddServiceWithOwner(u"META/1/PFInitSendMessage", InitSendMessage, this));
    }
    Load();
}

// Saving comes first, while the store is still whole; each hook and service handle kept by the
// constructor is then released.
CMetaManager::~CMetaManager()
{
    Save();
    if (g_pEventManager != nullptr)
        for (const zaqHookHandle hook : m_hooks)
            g_pEventManager->UnhookEvent(hook);
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle service : m_services)
            g_pFunctionManager->RemoveService(service);
}

// On an unreadable or invalid file the current root is kept and false is returned.
bool CMetaManager::Load()
{
    CXmlElement loaded = LoadXmlFile(m_strPath, XmlBackup::Keep);
    if (loaded.valid == 0)
        return false;
    m_root = std::move(loaded);
    return true;
}

bool CMetaManager::Save()
{
    // A profile made before its ".db" folder existed gets the folder now rather than losing the file.
    MakePrivateFolder(QFileInfo(m_strPath).absolutePath());
    return SaveXmlFile(m_strPath, m_root, XmlBackup::Keep);
}

// The three u16string locals must live until AddContact returns, because the record holds only raw
// pointers into them.
void CMetaManager::AddToList(const CXmlElement& contact)
{
    CContactCtrl* list = ServicedContactList();
    if (list == nullptr)
        return;
    const std::u16string identifier = contact.GetAttribute(kUcid, QString()).toStdU16String();
    const std::u16string name = contact.GetAttribute(kName, QString()).toStdU16String();
    const std::u16string group = contact.GetAttribute(kGroup, QString()).toStdU16String();
    zaqContact record{};
    record.size = sizeof(zaqContact);
    record.contact.contactId = identifier.c_str();
    record.contact.netClass = u"META";
    record.contact.netId = kNetId;
    record.displayName = name.c_str();
    record.group = group.c_str();
    record.kind = zaqItemMetaContact;
    record.flags = zaqContactUpdate;
    list->AddContact(&record);
}

void CMetaManager::AddAllToContactList()
{
    for (const CXmlElement& contact : m_root.children)
        if (contact.name == kContact)
            AddToList(contact);
}

// Only the first meta-contact holding the member is returned, so a member stored in several
// meta-contacts is attached to the earliest one.
CXmlElement* CMetaManager::FindContaining(const QString& uuid, const QString& contactId)
{
    for (CXmlElement& contact : m_root.children)
        if (contact.name == kContact && HasMember(contact, uuid, contactId))
            return &contact;
    return nullptr;
}

// Moves a list item under the node of the meta-contact that lists it and adds it to that
// meta-contact's chat; items whose account has no UUID, or that belong to no meta-contact, stay
// where they are.
void CMetaManager::AttachSubcontact(CTreeNode* item)
{
    CContactCtrl* list = ServicedContactList();
    if (item == nullptr || list == nullptr)
        return;
    const QString uuid = UuidOf(item->contact.netClass, item->contact.netId);
    if (uuid.isEmpty())
        return;
    const CXmlElement* contact = FindContaining(uuid, item->contact.contactId);
    if (contact == nullptr)
        return;
    CTreeNode* meta = list->FindItemByKey(MetaContactKey(contact->GetAttribute(kUcid, QString())));
    // The meta node itself can match when it is passed in; moving it under itself is skipped.
    if (meta == nullptr || meta == item)
        return;
    list->MoveItem(item, item->parent, meta);
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->AddToMetaChat(item->contact, item);
}

// The identifier is in and out: a short one is replaced by a new UUID that the caller sees, and a
// long one that is not found creates a new contact under that identifier.
void CMetaManager::SaveMetaContact(QString& identifier, const QString& name, const QString& group)
{
    CXmlElement* contact = nullptr;
    if (identifier.size() < kShortestIdentifier)
        identifier = QUuid::createUuid().toString();
    else
        contact = FindMetaContact(identifier);
    if (contact == nullptr) {
        CXmlElement added;
        added.name = kContact;
        added.valid = 1;
        m_root.children.push_back(std::move(added));
        // The pointer to the appended node is used right away, before anything else is added to
        // the children.
        contact = &m_root.children.back();
    }
    contact->SetAttribute(kUcid, identifier);
    contact->SetAttribute(kName, name);
    contact->SetAttribute(kGroup, group);
    AddToList(*contact);
}

// Returns 0 for an unknown meta-contact, a member without protocol UUID or a member already
// listed; 1 once the element is stored, even when no list is serviced or either node is missing
// from it.
int CMetaManager::AddSubcontact(const zaqContactId& member, const QString& identifier)
{
    CXmlElement* contact = FindMetaContact(identifier);
    const QString contactId = FromUtf16(member.contactId);
    const QString uuid = UuidOf(FromUtf16(member.netClass), member.netId);
    // A member without protocol UUID would be bound to no account.
    if (contact == nullptr || uuid.isEmpty() || HasMember(*contact, uuid, contactId))
        return 0;
    CXmlElement element;
    element.name = kElement;
    element.valid = 1;
    element.SetAttribute(kNet, uuid);
    element.SetAttribute(kId, contactId);
    contact->children.push_back(std::move(element));
    CContactCtrl* list = ServicedContactList();
    if (list == nullptr)
        return 1;
    CTreeNode* meta = list->FindItemByKey(MetaContactKey(identifier));
    CTreeNode* item = list->FindItemByKey(ContactKey(member));
    if (meta != nullptr && item != nullptr)
        list->MoveItem(item, item->parent, meta);
    return 1;
}

// The element is erased before the list is consulted, so a 0 caused by a missing list item still
// leaves the member removed from the store.
int CMetaManager::RemoveSubcontact(const zaqContactId& member, const QString& identifier)
{
    CXmlElement* contact = FindMetaContact(identifier);
    if (contact == nullptr)
        return 0;
    const QString uuid = UuidOf(FromUtf16(member.netClass), member.netId);
    const QString contactId = FromUtf16(member.contactId);
    const auto found = std::find_if(contact->children.begin(), contact->children.end(),
                                    [&](const CXmlElement& element) { return IsMember(element, uuid, contactId); });
    if (found == contact->children.end())
        return 0;
    contact->children.erase(found);
    CContactCtrl* list = ServicedContactList();
    CTreeNode* item = list != nullptr ? list->FindItemByKey(ContactKey(member)) : nullptr;
    if (item == nullptr)
        return 0;
    // The member goes back under the node keyed by its group name when that node exists; otherwise
    // it stays where it is.
    if (CTreeNode* group = list->FindItemByKey(item->groupName))
        list->MoveItem(item, item->parent, group);
    list->Invalidate();
    return 1;
}

// Members are moved out to their groups, creating missing groups, before the meta node is deleted,
// so the deletion does not take the members with it.
void CMetaManager::RemoveMetaContact(const QString& identifier)
{
    const auto found = std::find_if(m_root.children.begin(), m_root.children.end(), [&](const CXmlElement& child) {
        return child.name == kContact && child.GetAttribute(kUcid, QString()) == identifier;
    });
    if (found == m_root.children.end())
        return;
    CContactCtrl* list = ServicedContactList();
    CTreeNode* meta = list != nullptr ? list->FindItemByKey(MetaContactKey(identifier)) : nullptr;
    if (meta != nullptr) {
        // The loop ends only because each MoveItem takes the first child out of the meta node.
        while (CTreeNode* member = meta->firstChild) {
            CTreeNode* group = list->FindItemByKey(member->groupName);
            if (group == nullptr)
                group = list->AddGroup(member->groupName, QString(), member->groupName);
            list->MoveItem(member, meta, group);
        }
        list->DeleteItem(meta, false);
    }
    m_root.children.erase(found);
}

// The contact id of a removed META contact is the meta-contact identifier itself.
void CMetaManager::OnRemoveContact(zaqContactId* contact, int32_t)
{
    if (g_pMetaManager != nullptr && contact != nullptr)
        g_pMetaManager->RemoveMetaContact(FromUtf16(contact->contactId));
}

// The first "contact" child whose ucid equals the identifier, or null.
CXmlElement* CMetaManager::FindMetaContact(const QString& identifier)
{
    return m_root.FindChildByAttribute(kContact, kUcid, identifier);
}

namespace {

// An element is orphaned when its account UUID is unknown, when no list is serviced or the list
// has no item with its key, or when a later element names the same member, so of duplicates only
// the last one survives. For contact "123" on an account with net id 2 and class "ABC" the key is
// "123/2/ABC".
bool IsOrphan(const CXmlElement& contact, size_t index, CContactCtrl* list)
{
    const CXmlElement& element = contact.children[index];
    if (element.name != kElement)
        return false;
    const QString uuid = element.GetAttribute(kNet, QString());
    const QString contactId = element.GetAttribute(kId, QString());
    const CProtocolEntry* account = g_pProtocolManager != nullptr ? g_pProtocolManager->FindByUuid(uuid) : nullptr;
    if (account == nullptr)
        return true;
    const QString key = QStringLiteral("%1/%2/%3").arg(contactId).arg(account->netId).arg(FromUtf16(account->netClass));
    if (list == nullptr || list->FindItemByKey(key) == nullptr)
        return true;
    for (size_t other = index + 1; other < contact.children.size(); ++other)
        if (IsMember(contact.children[other], uuid, contactId))
            return true;
    return false;
}

} // namespace

// Returns how many elements were dropped; with no serviced list every element counts as orphaned,
// so all members are removed.
int CMetaManager::RemoveOrphans()
{
    CContactCtrl* list = ServicedContactList();
    int removed = 0;
    for (CXmlElement& contact : m_root.children) {
        if (contact.name != kContact)
            continue;
        for (size_t index = 0; index < contact.children.size();) {
            if (!IsOrphan(contact, index, list)) {
                ++index;
                continue;
            }
            contact.children.erase(contact.children.begin() + static_cast<ptrdiff_t>(index));
            ++removed;
            // After each erase the scan starts again at 0 rather than going on from the erased
            // position.
            index = 0;
        }
    }
    return removed;
}

// The choice among the meta node's children, starting at first, is left to CContactCtrl.
CTreeNode* CMetaManager::BestMember(CTreeNode* first)
{
    return CContactCtrl::PickMetaSubcontact(first);
}

// Returns 0 in every case. For a chosen member of class "ABC" on net id 2 the service tried is
// "ABC/2/PFInitChat"; when that service does not exist, the message router opens the chat or send
// window directly.
zaqResult CMetaManager::Forward(zaqContactId* meta, zaqLParam item, bool chat)
{
    CContactCtrl* list = ServicedContactList();
    if (list == nullptr)
        return 0;
    auto* metaItem = reinterpret_cast<CTreeNode*>(item);
    // Callers pass the item; without one, or with one the list no longer holds, the key finds it.
    if (!list->IsLiveItem(metaItem))
        metaItem = meta != nullptr ? list->FindItemByKey(MetaContactKey(FromUtf16(meta->contactId))) : nullptr;
    if (metaItem == nullptr) {
        Log(QStringLiteral("Meta-contact not in the contact list, could not open %1.")
                .arg(chat ? QStringLiteral("chat") : QStringLiteral("msg window")),
            1);
        return 0;
    }
    // A meta node without children has no member to forward to, so only a log entry is written.
    if (metaItem->firstChild == nullptr) {
        Log(chat ? QStringLiteral("No subcontacts detected, could not open chat.")
                 : QStringLiteral("No subcontacts detected, could not open msg window."),
            1);
        return 0;
    }
    CTreeNode* member = BestMember(metaItem->firstChild);
    const QString name = QStringLiteral("%1/%2/%3")
                             .arg(member->contact.netClass)
                             .arg(member->contact.netId)
                             .arg(chat ? QStringLiteral("PFInitChat") : QStringLiteral("PFInitSendMessage"));
    zaqContactId identity{};
    member->contact.AsContactId(identity);
    const std::u16string service = name.toStdU16String();
    if (g_pFunctionManager != nullptr && g_pFunctionManager->ServiceExists(service) != 0)
        g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(&identity),
                                        reinterpret_cast<zaqLParam>(member));
    else if (g_pMessageRouter != nullptr && chat)
        g_pMessageRouter->OpenChat(&identity, nullptr);
    else if (g_pMessageRouter != nullptr)
        g_pMessageRouter->OpenSendWindow(&identity);
    return 0;
}

// Adds the four contact item ids to the menu only when the first selected contact is of the META
// class and kNetId; other selections are left untouched, and 0 is returned in every case.
zaqResult CMetaManager::OnMenuRebuild(zaqWParam wParam, zaqLParam)
{
    const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
    if (rebuild == nullptr || rebuild->context == nullptr || rebuild->context->count < 1 ||
        rebuild->context->contacts == nullptr || rebuild->ops.stringListAdd == nullptr)
        return 0;
    const zaqContactId& first = rebuild->context->contacts[0];
    if (FromUtf16(first.netClass) != kNetClass || first.netId != kNetId)
        return 0;
    for (const char16_t* id : {u"ZAQ/Contact/Message", u"ZAQ/Contact/Edit", u"ZAQ/Contact/Chat", u"ZAQ/Contact/Delete"})
        rebuild->ops.stringListAdd(rebuild->list, id);
    return 0;
}

// For a single selected meta node with members, appends a separator and one junction per member to
// the finished menu, captioned as display name and contact id, for example "Ann (123)".
zaqResult CMetaManager::OnMenuCompleted(zaqWParam wParam, zaqLParam lParam)
{
    const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
    auto* menu = reinterpret_cast<CMenu*>(lParam);
    if (rebuild == nullptr || rebuild->context == nullptr || menu == nullptr || rebuild->context->count != 1 ||
        rebuild->context->items == nullptr || g_pFunctionManager == nullptr)
        return 0;
    // The selection holds IContactListItem pointers that are tree nodes of the contact list.
    auto* selected = static_cast<CTreeNode*>(static_cast<IContactListItem*>(rebuild->context->items[0]));
    if (selected == nullptr || selected->firstChild == nullptr)
        return 0;
    menu->AppendMenu(MF_SEPARATOR);
    for (CTreeNode* item = selected->firstChild; item != nullptr; item = item->next) {
        const std::u16string caption =
            QStringLiteral("%1 (%2)").arg(item->displayName, item->contact.contactId).toStdU16String();
        // The one-item array lives on the stack, so it is valid only for the CallService call
        // below.
        void* items[] = {static_cast<IContactListItem*>(item)};
        zaqMenuJunction junction{};
        junction.size = sizeof(zaqMenuJunction);
        junction.caption = caption.c_str();
        junction.location = rebuild->context->location;
        junction.path = u"ZAQ/Menu/Contact";
        junction.count = 1;
        junction.items = items;
        g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_ADD_JUNCTION, reinterpret_cast<zaqWParam>(&junction),
                                        reinterpret_cast<zaqLParam>(menu));
    }
    return 0;
}

namespace {

// Copies at most capacity - 1 characters and always terminates; with capacity 5, "Metakontakty"
// becomes "Meta" followed by 0, so capacity must be at least 1.
void CopyText(const QString& text, char16_t* buffer, qsizetype capacity)
{
    const qsizetype length = std::min(text.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, buffer);
    buffer[length] = 0;
}

void Place(CWnd& page, const zaqPropertyPageCall& call)
{
    page.SetWindowPos(nullptr, call.x, call.y, call.cx, call.cy, SWP_NOZORDER);
}

// Title and description are written on every show, but the window is created and filled from the
// event's contact only on the first show; later shows only move and show it.
CWndMetaProperties* ShowMetaPage(zaqPropertyPageCall& call, CWndMetaProperties* page)
{
    CopyText(QStringLiteral("Metakontakty"), call.title, ZAQ_PROPERTY_TITLE_LENGTH);
    CopyText(QStringLiteral("Ustawienia metakontaktu."), call.description, ZAQ_PROPERTY_DESCRIPTION_LENGTH);
    if (page == nullptr) {
        page = new CWndMetaProperties(static_cast<CWnd*>(call.parent));
        page->Create(CWndMetaProperties::IDD, static_cast<CWnd*>(call.parent));
        if (call.event != nullptr && call.event->contact != nullptr)
            page->Fill(FromUtf16(call.event->contact->contactId));
    }
    Place(*page, call);
    page->ShowWindow(SW_SHOW);
    return page;
}

} // namespace

// The page window lives in call->page->data between calls and is written back at the end of each
// call, so creation on show and the null after destroy are remembered; OK, Apply and Add all save
// the page.
int32_t CMetaManager::PropertiesPageProc(zaqPropertyPageCall* call, intptr_t)
{
    if (call == nullptr || call->page == nullptr)
        return 0;
    auto* page = reinterpret_cast<CWndMetaProperties*>(call->page->data);
    switch (call->action) {
    case zaqPropertyShow:
        page = ShowMetaPage(*call, page);
        break;
    case zaqPropertyHide:
        if (page != nullptr)
            page->ShowWindow(SW_HIDE);
        break;
    case zaqPropertyDestroy:
        if (page != nullptr) {
            page->DestroyWindow();
            delete page;
            page = nullptr;
        }
        break;
    case zaqPropertyOk:
    case zaqPropertyApply:
    case zaqPropertyAdd:
        if (page != nullptr)
            page->Save();
        break;
    case zaqPropertyMove:
        if (page != nullptr)
            Place(*page, *call);
        break;
    default:
        break;
    }
    call->page->data = reinterpret_cast<uintptr_t>(page);
    return 0;
}
