/*
 * Exposes the contact list to plug-ins as named services held by the function manager. Each
 * handler fetches the current list through the stored provider and answers 0 when there is no list
 * or no input. Handles from callers are item addresses, used only after IsLiveItem confirms them.
 * registerContactListServices stores the provider, adds the services and keeps their handles,
 * which unregisterContactListServices removes before dropping the provider. SetContactState
 * carries presence: it updates resources, takes the main resource's status, moves the status
 * slot's current image and overlay, and announces a contact coming online with a sound and an
 * optional popup.
 */
#include "ContactListServices.h"
#include "ContactCtrl.h"
#include "ExtendManager.h"
#include "MetaManager.h"
#include "GraphEntry.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "LogSink.h"
#include "MessageRouter.h"
#include "ProtocolManager.h"
#include "zaq/zaqContactList.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImageReader>

#include <vector>

namespace {

// Set by registerContactListServices and cleared by unregisterContactListServices; every handler
// reaches the list only through it.
ContactListProvider g_provider;
ContactPopupProc g_popup;
// Service handles in registration order, kept so they can be removed again.
std::vector<zaqServiceHandle> g_services;

CContactCtrl* List()
{
    return g_provider ? g_provider() : nullptr;
}

// A handle names an item only while that item lives in the list; anything else is answered as no item.
CTreeNode* LiveItem(CContactCtrl* list, zaqWParam handle)
{
    const auto* item = reinterpret_cast<const void*>(handle);
    return list->IsLiveItem(item) ? static_cast<CTreeNode*>(const_cast<void*>(item)) : nullptr;
}

// lParam and wParam are different types, and the services pass item handles in both.
CTreeNode* LiveItem(CContactCtrl* list, zaqLParam handle)
{
    return LiveItem(list, static_cast<zaqWParam>(handle));
}

// The icon set is shown when the account's field for this contact holds at least three characters.
void ShowPhoneIcon(CTreeNode& item, CXmlElement& network, const QString& field, const QString& iconSet)
{
    constexpr qsizetype kShortestPhone = 3;
    if (g_pExtendManager->GetField(network, item.contact.contactId, field, QString()).size() >= kShortestPhone)
        item.AddIcon(iconSet, 0, QString());
}

// The account is looked up once for both numbers; most accounts keep no fields at all.
void ShowPhoneIcons(CTreeNode& item)
{
    if (g_pExtendManager == nullptr || item.contact.contactId.isEmpty())
        return;
    CXmlElement* network = g_pExtendManager->FindNetwork(item.contact.netClass, item.contact.netId);
    if (network == nullptr)
        return;
    ShowPhoneIcon(item, *network, QStringLiteral("cell"), QStringLiteral("IC/Mobile"));
    ShowPhoneIcon(item, *network, QStringLiteral("phone"), QStringLiteral("IC/Phone"));
}

// Answers the new item's address, which later calls pass back as the item handle. The item is
// offered to the meta manager before its phone icons are added.
zaqResult AddContact(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    auto* record = reinterpret_cast<zaqContact*>(wParam);
    if (list == nullptr || record == nullptr)
        return 0;
    CTreeNode* item = list->AddContact(record);
    if (item == nullptr)
        return 0;
    if (g_pMetaManager != nullptr)
        g_pMetaManager->AttachSubcontact(item);
    ShowPhoneIcons(*item);
    return reinterpret_cast<zaqResult>(item);
}

// Always answers 0, whether or not a live item was deleted.
zaqResult DelContact(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    if (list == nullptr)
        return 0;
    if (CTreeNode* item = LiveItem(list, wParam))
        list->DeleteItem(item, true);
    return 0;
}

// Answers the matching item's address, or 0 when no item has the key.
zaqResult FndContact(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    const auto* contact = reinterpret_cast<const zaqContactId*>(wParam);
    if (list == nullptr || contact == nullptr)
        return 0;
    return reinterpret_cast<zaqResult>(list->FindItemByKey(ContactKey(*contact)));
}

// Registered for the modify services, which change nothing and answer 0.
zaqResult NoEffect(zaqWParam, zaqLParam, void*)
{
    return 0;
}

// The caller's callback and user value go to EnumItems unchanged, and its result is the service's
// answer.
zaqResult EnContacts(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    const auto* walk = reinterpret_cast<const zaqContactEnum*>(wParam);
    if (list == nullptr || walk == nullptr || walk->callback == nullptr)
        return 0;
    return list->EnumItems(
        [walk](zaqContact* contact, uintptr_t userValue) { return walk->callback(contact, userValue); },
        walk->userValue);
}

// An icon record without the valid flag is refused. The answer is 1 only when the icon was added
// to a live item.
zaqResult AddContactIcon(zaqWParam wParam, zaqLParam lParam, void*)
{
    CContactCtrl* list = List();
    const auto* icon = reinterpret_cast<const zaqContactIcon*>(lParam);
    if (list == nullptr || icon == nullptr || (icon->flags & zaqContactIconValid) == 0)
        return 0;
    CTreeNode* item = LiveItem(list, wParam);
    if (item == nullptr)
        return 0;
    item->AddIcon(FromUtf16(icon->iconSet), icon->place, FromUtf16(icon->text));
    return 1;
}

// Always answers 0, whether or not an icon was removed.
zaqResult DelContactIcon(zaqWParam wParam, zaqLParam lParam, void*)
{
    CContactCtrl* list = List();
    const auto* icon = reinterpret_cast<const zaqContactIcon*>(lParam);
    if (list == nullptr || icon == nullptr)
        return 0;
    if (CTreeNode* item = LiveItem(list, wParam))
        item->RemoveIcon(FromUtf16(icon->iconSet));
    return 0;
}

// A zero wParam suspends painting so that many changes can be made in a batch. A non-zero one
// resumes it and invalidates the list so that those changes appear.
zaqResult EnableDrawing(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    if (list == nullptr)
        return 0;
    list->setUpdatesEnabled(wParam != 0);
    if (wParam != 0)
        list->Invalidate(TRUE);
    return 0;
}

// wParam is a UTF-16 protocol class and lParam the protocol number; the list's answer is passed
// back.
zaqResult SetAllOffline(zaqWParam wParam, zaqLParam lParam, void*)
{
    CContactCtrl* list = List();
    if (list == nullptr)
        return 0;
    return list->SetProtocolOffline(FromUtf16(reinterpret_cast<const char16_t*>(wParam)), static_cast<int32_t>(lParam));
}

zaqResult DeleteAll(zaqWParam wParam, zaqLParam lParam, void*)
{
    CContactCtrl* list = List();
    if (list == nullptr)
        return 0;
    return list->DeleteProtocolItems(FromUtf16(reinterpret_cast<const char16_t*>(wParam)),
                                     static_cast<int32_t>(lParam));
}

// Keeps the item's resource list in step with one presence report. Reports with the keep-resources
// flag, without a resource or with an empty name change nothing. Names match case-insensitively. A
// status at or above kStatusUnavailable removes the resource. A new name is appended with its
// order and value. An existing one takes the new description, status and value but keeps its
// order.
void UpdateResources(CTreeNode& item, const zaqPresence& presence)
{
    if ((presence.flags & zaqPresenceKeepResources) != 0 || presence.resource == nullptr)
        return;
    const QString name = FromUtf16(presence.resource->name);
    if (name.isEmpty())
        return;
    auto found = std::find_if(item.resources.begin(), item.resources.end(), [&](const ContactResource& resource) {
        return resource.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (presence.status >= CTreeNode::kStatusUnavailable) {
        if (found != item.resources.end())
            item.resources.erase(found);
        return;
    }
    const QString description = FromUtf16(presence.description);
    if (found == item.resources.end()) {
        item.resources.push_back(
            {name, description, presence.status, presence.resource->order, presence.resource->value});
        return;
    }
    found->description = description;
    found->status = presence.status;
    found->value = presence.resource->value;
}

// With no known account this is false, so the popup is allowed. With a login at t and the contact
// arriving at t+8, the 10-second mute applies and the popup is skipped.
bool LoggedInRecently(const CTreeNode& item)
{
    const CProtocolEntry* entry =
        g_pProtocolManager != nullptr ? g_pProtocolManager->Find(item.contact.netClass, item.contact.netId) : nullptr;
    if (entry == nullptr)
        return false;
    return QDateTime::currentSecsSinceEpoch() - entry->loginTime <= kLoginPopupMuteSeconds;
}

// The contact id lives on this stack frame and is valid only during the event call.
void FireSound(CTreeNode& item, int32_t kind)
{
    zaqContactId contact{};
    item.contact.AsContactId(contact);
    zaqSoundEvent sound{sizeof(zaqSoundEvent), kind, &contact, 0};
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_SOUND, reinterpret_cast<zaqWParam>(&sound), 0);
}

// A contact counts as coming online when the new status is neither 6 nor unavailable, the previous
// one was 0, 6 or 7, and the report did not ask for no notice. Every other change plays only the
// state-changed sound. Coming online plays the online sound and shows the popup unless the account
// has just logged in.
void AnnounceState(CTreeNode& item, CIconSet& slot, int32_t status, int32_t previousStatus, uint32_t flags,
                   const QString& description)
{
    const bool cameOnline = status != 6 && status != CTreeNode::kStatusUnavailable &&
                            (previousStatus == 0 || previousStatus == 6 || previousStatus == 7) &&
                            (flags & zaqPresenceNoOnlineNotice) == 0;
    if (!cameOnline) {
        FireSound(item, zaqSoundContactStateChanged);
        return;
    }
    FireSound(item, zaqSoundContactOnline);
    if (g_popup && !LoggedInRecently(item))
        g_popup(slot.ImageForStatus(status), QStringLiteral("%1 (# %2)").arg(item.displayName, item.contact.contactId),
                &item, description);
}

// The item comes from the lParam handle when one is given, else from the contact's key. The answer
// is 1 when an item was updated.
zaqResult SetContactState(zaqWParam wParam, zaqLParam lParam, void*)
{
    CContactCtrl* list = List();
    const auto* presence = reinterpret_cast<const zaqPresence*>(wParam);
    if (list == nullptr || presence == nullptr || presence->contact == nullptr)
        return 0;
    CTreeNode* item = lParam != 0 ? LiveItem(list, lParam) : list->FindItemByKey(ContactKey(*presence->contact));
    if (item == nullptr)
        return 0;
    const QString reported = FromUtf16(presence->description);
    item->description = reported;
    // The slot is taken before the resources change; its maps are read below.
    CIconSet* slot = item->StatusIcon();
    UpdateResources(*item, *presence);
    int32_t status = presence->status;
    QString description = reported;
    // When the item has a main resource, its status and description replace the reported ones for
    // everything below.
    if (const ContactResource* main = item->GetMainResource()) {
        status = main->status;
        description = main->description;
    }
    item->listState = status < CTreeNode::kStatusUnavailable ? 1 : 2;
    if (slot != nullptr) {
        // Only the first map entry equal to the status is used. A status absent from the map
        // leaves the image unchanged and plays no sound.
        for (const auto& [mapped, index] : slot->statusMap) {
            if (mapped != status)
                continue;
            slot->currentStatus = index;
            // item->status still holds the previous status here. Assigning it earlier would make
            // every change look like no change to AnnounceState.
            AnnounceState(*item, *slot, status, item->status, presence->flags, description);
            break;
        }
        // The overlay follows the reported description, not the main resource's. An empty one
        // clears the overlay; a non-empty one selects overlay code 1 if the slot maps it.
        if (reported.isEmpty()) {
            slot->currentOverlay = -1;
        } else {
            for (const auto& [code, index] : slot->overlayMap)
                if (code == 1) {
                    slot->currentOverlay = index;
                    break;
                }
        }
    }
    item->status = status;
    item->description = description;
    list->Invalidate();
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->UpdateChatTitle(item);
    return 1;
}

// wParam is the overlay code and lParam the item handle. An unmapped code, or a missing slot,
// leaves the overlay as it was, yet a live item still gets the answer 1.
zaqResult SetOverlayState(zaqWParam wParam, zaqLParam lParam, void*)
{
    CContactCtrl* list = List();
    if (list == nullptr)
        return 0;
    CTreeNode* item = LiveItem(list, lParam);
    if (item == nullptr)
        return 0;
    if (CIconSet* slot = item->StatusIcon())
        for (const auto& [code, index] : slot->overlayMap)
            if (code == static_cast<int32_t>(wParam)) {
                slot->currentOverlay = index;
                break;
            }
    list->Invalidate();
    return 1;
}

// Avatars come in whatever format the peer sent: PNG, JPEG, GIF, BMP; the content decides.
bool LoadAvatar(const QString& path, CxImage& avatar)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    avatar = CxImage(picture);
    return true;
}

zaqResult SetAvatar(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    const auto* avatar = reinterpret_cast<const zaqAvatar*>(wParam);
    if (list == nullptr || avatar == nullptr)
        return 0;
    CTreeNode* item = nullptr;
    if (avatar->item != nullptr)
        item = LiveItem(list, reinterpret_cast<zaqWParam>(avatar->item));
    else if (avatar->contact != nullptr)
        item = list->FindItemByKey(ContactKey(*avatar->contact));
    if (item == nullptr)
        return 0;
    const QString path = FromUtf16(avatar->file);
    // A repeat of the current file answers 2 without reloading.
    if (path == item->avatarPath)
        return 2;
    // The old picture is dropped before loading. A failed load therefore leaves no avatar and a
    // cleared path, so the same file is tried again next time.
    item->avatar.Destroy();
    if (LoadAvatar(path, item->avatar)) {
        item->avatarPath = path;
    } else {
        item->avatarPath.clear();
        CLogSink::WriteLog(QStringLiteral("ZQAV"), QStringLiteral("WARNING: Avatar file not loaded\r\n") + path, 5);
    }
    list->Invalidate();
    return 1;
}

// Only a combo box of this process that still lives is filled: a handle is a widget's address.
QComboBox* LiveComboBox(zaqWParam handle)
{
    const auto* address = reinterpret_cast<const void*>(handle);
    if (address == nullptr)
        return nullptr;
    // A linear scan over every widget; a widget at that address that is not a combo box gives null
    // through qobject_cast.
    for (QWidget* widget : QApplication::allWidgets())
        if (widget == address)
            return qobject_cast<QComboBox*>(widget);
    return nullptr;
}

zaqResult EnumGroupsHWND(zaqWParam wParam, zaqLParam, void*)
{
    CContactCtrl* list = List();
    QComboBox* combo = LiveComboBox(wParam);
    // A list with no groups answers 0 and leaves the combo box untouched.
    if (list == nullptr || combo == nullptr || list->Root()->firstChild == nullptr)
        return 0;
    list->FillGroupCombo(combo);
    return 1;
}

} // namespace

// The provider is stored even without a function manager, so ServicedContactList still answers
// then.
void registerContactListServices(ContactListProvider provider)
{
    g_provider = std::move(provider);
    if (g_pFunctionManager == nullptr)
        return;
    // Fifteen names; both modify services map to NoEffect.
    const std::pair<const char16_t*, zaqServiceProc> services[] = {
        {ZAQ_SERVICE_CTL_ADD_CONTACT, AddContact},
        {ZAQ_SERVICE_CTL_DEL_CONTACT, DelContact},
        {ZAQ_SERVICE_CTL_FND_CONTACT, FndContact},
        {ZAQ_SERVICE_CTL_MOD_CONTACT, NoEffect},
        {ZAQ_SERVICE_CTL_EN_CONTACTS, EnContacts},
        {ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, AddContactIcon},
        {ZAQ_SERVICE_CTL_DEL_CONTACT_ICON, DelContactIcon},
        {ZAQ_SERVICE_CTL_MOD_CONTACT_ICON, NoEffect},
        {ZAQ_SERVICE_CTL_ENABLE_DRAWING, EnableDrawing},
        {ZAQ_SERVICE_CTL_SET_ALL_OFFLINE, SetAllOffline},
        {ZAQ_SERVICE_CTL_DELETE_ALL, DeleteAll},
        {ZAQ_SERVICE_CTL_SET_CONTACT_STATE, SetContactState},
        {ZAQ_SERVICE_CTL_SET_OVERLAY_STATE, SetOverlayState},
        {ZAQ_SERVICE_CTL_SET_AVATAR, SetAvatar},
        {ZAQ_SERVICE_CTL_ENUM_GROUPS_HWND, EnumGroupsHWND},
    };
    for (const auto& [name, handler] : services)
        g_services.push_back(g_pFunctionManager->AddService(name, handler));
}

// The provider is cleared even when no function manager is left to remove the services from.
void unregisterContactListServices()
{
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle handle : g_services)
            g_pFunctionManager->RemoveService(handle);
    g_services.clear();
    g_provider = nullptr;
}

CContactCtrl* ServicedContactList()
{
    return List();
}

void SetContactPopupProc(ContactPopupProc popup)
{
    g_popup = std::move(popup);
}
