/*
 * Keeps a registry of named menus and their items, fed by plugin services, and turns it into
 * platform menus in two ways. A stored menu owns a live menu that changes as items are added,
 * modified and removed; each item's live position is counted from the items before it that stand
 * in the live menu. A built menu is made on demand by BuildMenu: hooks of the rebuild event list
 * which item ids to show, and those items are copied into a new pop-up menu, with nested pop-ups
 * built the same way and separators between distant order groups. ProcessCommand maps a command id
 * back to its item and calls the item's procedure with a context record. Built menus live until
 * DestroyBuiltMenus.
 */
#include "MenuManager.h"

#include "ContactListItem.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "HostProcTable.h"
#include "LogSink.h"
#include "MenuEdit.h"
#include "PluginEntry.h"
#include "sys/Module.h"
#include "zaq/zaqServiceNames.h"
#include "mortar/TextConvert.h"

#include <QCursor>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

CMenuManager* g_pMenuManager = nullptr;

namespace {

const QString kTag = QStringLiteral("MMSS");
const char16_t* const kStatusMenu = u"ZAQ/Menu/Main/States";
// Neighbouring shown items whose orders lie further apart than this belong to different groups.
constexpr int32_t kGroupDistance = 1000;

// A null icon id or no graph manager means no image.
const QPixmap* ImageNamed(const char16_t* iconId)
{
    if (iconId == nullptr || g_pGraphManager == nullptr)
        return nullptr;
    return g_pGraphManager->GetBitmap(QString::fromUtf16(iconId));
}

// Null for an entry without a live menu.
HMENU Live(const CMenuEntry& menu)
{
    return menu.liveMenu != nullptr ? menu.liveMenu->GetSafeHmenu() : nullptr;
}

// An item belongs to a module either by its recorded module or because its procedure's address
// lies in that module, so items registered with no module still go with their code's module.
bool BelongsToModule(const CMenuItemEntry& item, const void* module)
{
    return item.module == module ||
           (item.proc != nullptr && ModuleFromAddress(reinterpret_cast<const void*>(item.proc)) == module);
}

} // namespace

// The records a hook or a procedure gets: the menu context with the selection turned into contact records, kept
// alive (strings included) until the call has returned.
class CMenuManager::Context
{
public:
    // m_contacts has one record per selection entry, and a null entry keeps a zeroed record in its
    // slot, so indexes in contacts and items stay aligned.
    Context(const QString& path, const QString& location, const MenuSelection& selection, bool warnOnEmpty)
        : m_path(path.toStdU16String()), m_location(location.toStdU16String()), m_contacts(selection.size()),
          m_items(selection.begin(), selection.end())
    {
        for (size_t index = 0; index < selection.size(); ++index) {
            if (selection[index] != nullptr)
                selection[index]->ContactRef().AsContactId(m_contacts[index]);
            else if (warnOnEmpty)
                WarnOfEmptyEntry();
        }
        const QPoint cursor = QCursor::pos();
        m_context.size = sizeof(zaqMenuContext);
        m_context.cursorX = cursor.x();
        m_context.cursorY = cursor.y();
        // These pointers refer to the members, so the record is valid only while this Context
        // lives and the called code must not keep it.
        m_context.menuPath = m_path.c_str();
        m_context.location = m_location.c_str();
        m_context.count = static_cast<int32_t>(selection.size());
        // An empty selection gives null arrays with count 0.
        m_context.contacts = m_contacts.empty() ? nullptr : m_contacts.data();
        m_context.items = m_items.empty() ? nullptr : reinterpret_cast<void**>(m_items.data());
    }

    zaqMenuContext* Record() { return &m_context; }

private:
    static void WarnOfEmptyEntry()
    {
        CLogSink::WriteLog(kTag,
                           QStringLiteral("WARNING: Empty pNode @ CCommandProcessor, this is unexpected and very, "
                                          "very, very bad."),
                           0);
        CLogSink::WriteLog(QString(),
                           QStringLiteral("UWAGA: W funkcji przetwarzania komend wysąpił pusty wskaźnik pNode, to nie "
                                          "powinno mieć miejsca i znaczy, że coś poszło bardzo, bardzo źle."),
                           -2);
    }

    std::u16string m_path;
    std::u16string m_location;
    std::vector<zaqContactId> m_contacts;
    std::vector<IContactListItem*> m_items;
    zaqMenuContext m_context{};
};

CMenuManager::CMenuManager()
{
    RegisterServices();
    // Hands the plugin entry class a callback into RemoveModuleItems; the destructor withdraws it
    // before anything else.
    CPluginEntry::SetMenuItemRemover([this](const void* module) { RemoveModuleItems(module); });
}

CMenuManager::~CMenuManager()
{
    CPluginEntry::SetMenuItemRemover(nullptr);
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle handle : m_services)
            g_pFunctionManager->RemoveService(handle);
    // Built menus can hold a stored menu's live handle as a pop-up, because BuildMenu returns the
    // stored menu for a stored path; they are released before the menus.
    m_builtMenus.clear();
    m_menus.clear();
}

void CMenuManager::RegisterServices()
{
    if (g_pFunctionManager == nullptr)
        return;
    // Each handler ignores a null record and answers 0; `owner` is the `this` given at
    // registration.
    const auto add = [](zaqWParam wParam, zaqLParam, void* owner) -> zaqResult {
        if (wParam != 0)
            static_cast<CMenuManager*>(owner)->AddItem(*reinterpret_cast<const zaqMenuItem*>(wParam));
        return 0;
    };
    const auto remove = [](zaqWParam wParam, zaqLParam, void* owner) -> zaqResult {
        if (wParam != 0)
            static_cast<CMenuManager*>(owner)->RemoveItem(*reinterpret_cast<const zaqMenuItem*>(wParam));
        return 0;
    };
    const auto modify = [](zaqWParam wParam, zaqLParam, void* owner) -> zaqResult {
        if (wParam != 0)
            static_cast<CMenuManager*>(owner)->ModifyItem(*reinterpret_cast<const zaqMenuItem*>(wParam));
        return 0;
    };
    // The clear service's wParam is the module itself; RemoveModuleItems ignores a null module.
    const auto clear = [](zaqWParam wParam, zaqLParam, void* owner) -> zaqResult {
        static_cast<CMenuManager*>(owner)->RemoveModuleItems(reinterpret_cast<const void*>(wParam));
        return 0;
    };
    const auto addJunction = [](zaqWParam wParam, zaqLParam lParam, void* owner) -> zaqResult {
        if (wParam != 0)
            static_cast<CMenuManager*>(owner)->AddJunction(*reinterpret_cast<const zaqMenuJunction*>(wParam),
                                                           reinterpret_cast<CMenu*>(lParam));
        return 0;
    };
    const auto addDynamic = [](zaqWParam wParam, zaqLParam lParam, void* owner) -> zaqResult {
        static_cast<CMenuManager*>(owner)->AddDynamicItem(reinterpret_cast<const zaqMenuItem*>(wParam),
                                                          reinterpret_cast<CMenu*>(lParam));
        return 0;
    };
    const std::pair<const char16_t*, zaqServiceProc> services[] = {
        {ZAQ_SERVICE_MENU_ADD, add},
        {ZAQ_SERVICE_MENU_REMOVE, remove},
        {ZAQ_SERVICE_MENU_MODIFY, modify},
        {ZAQ_SERVICE_MENU_CLEAR, clear},
        {ZAQ_SERVICE_MENU_ADD_JUNCTION, addJunction},
        {ZAQ_SERVICE_MENU_ADD_DYNAMIC, addDynamic},
    };
    for (const auto& [name, handler] : services)
        m_services.push_back(g_pFunctionManager->AddServiceWithOwner(name, handler, this));
}

// The third argument is unused. A non-zero `create` makes a stored menu with a live menu, a pop-up
// one when `popup` is non-zero; otherwise the entry only holds items for built menus.
CMenuEntry* CMenuManager::AddMenu(const QString& path, int create, int, int popup)
{
    auto menu = std::make_unique<CMenuEntry>();
    menu->path = path;
    if (create != 0) {
        menu->liveMenu = std::make_unique<CUIMenu>();
        if (popup != 0)
            menu->liveMenu->CreatePopupMenu();
        else
            menu->liveMenu->CreateMenu();
        menu->stored = 1;
    }
    // Entries are held by unique_ptr, so the returned pointer stays valid as m_menus grows.
    m_menus.push_back(std::move(menu));
    return m_menus.back().get();
}

CMenuEntry* CMenuManager::FindEntry(const QString& path) const
{
    for (const auto& menu : m_menus)
        if (menu->path == path)
            return menu.get();
    return nullptr;
}

CUIMenu* CMenuManager::FindMenu(const QString& path) const
{
    const CMenuEntry* menu = FindEntry(path);
    return menu != nullptr ? menu->liveMenu.get() : nullptr;
}

// 0 for an unknown menu or item id.
int32_t CMenuManager::GetCommandId(const QString& menuPath, const QString& itemId) const
{
    const CMenuEntry* menu = FindEntry(menuPath);
    if (menu == nullptr)
        return 0;
    for (const auto& item : menu->items)
        if (item->itemId == itemId)
            return item->commandId;
    return 0;
}

int32_t CMenuManager::AddItem(const zaqMenuItem& record)
{
    const QString menuPath = FromUtf16(record.menuPath);
    CMenuEntry* menu = FindEntry(menuPath);
    if (menu == nullptr)
        menu = AddMenu(menuPath, 0, 0, 0);

    auto item = std::make_unique<CMenuItemEntry>();
    // Each added item gets a fresh command id, one above the last, even when the live menu later
    // refuses it.
    item->commandId = ++m_nCommandCounter;
    item->caption = FromUtf16(record.caption);
    item->itemId = FromUtf16(record.itemId);
    item->menuPath = menuPath;
    item->subMenuPath = FromUtf16(record.subMenuPath);
    item->flags = record.flags;
    item->order = record.order;
    item->image = ImageNamed(record.iconId);
    item->reserved = record.reserved;
    item->module = record.module;
    item->proc = record.proc;
    item->userData = record.userData;

    // Inserts before the first item of lower order, keeping higher orders first and equal orders
    // in arrival order. With orders 300, 200, 200, 100, a new 200 lands at index 3, before the
    // 100.
    const auto place = std::find_if(menu->items.begin(), menu->items.end(),
                                    [order = item->order](const auto& other) { return other->order < order; });
    CMenuItemEntry& added = **menu->items.insert(place, std::move(item));
    if (menu->stored == 0)
        return added.commandId;
    PutIntoLiveMenu(*menu, added);
    // In a stored menu, 0 means the item stays in the list but not in the live menu, as when its
    // pop-up's sub-menu does not exist.
    return added.inLiveMenu ? added.commandId : 0;
}

// Counts the items before `item` that stand in the live menu. With items A (live), B (not live)
// and C, the position of C is 1.
int CMenuManager::LivePosition(const CMenuEntry& menu, const CMenuItemEntry& item)
{
    int position = 0;
    for (const auto& other : menu.items) {
        if (other.get() == &item)
            break;
        if (other->inLiveMenu)
            ++position;
    }
    return position;
}

void CMenuManager::PutIntoLiveMenu(CMenuEntry& menu, CMenuItemEntry& item)
{
    HMENU live = Live(menu);
    const UINT position = static_cast<UINT>(LivePosition(menu, item));
    if (item.flags & zaqMenuItemPopup) {
        const CUIMenu* subMenu = FindMenu(item.subMenuPath);
        // A pop-up needs a stored sub-menu other than this menu itself; otherwise the item is left
        // out and inLiveMenu stays false.
        if (subMenu == nullptr || subMenu->GetSafeHmenu() == live)
            return;
        InsertMenu(live, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(subMenu->GetSafeHmenu()),
                   item.caption);
    } else if (item.flags & zaqMenuItemSeparator) {
        InsertMenu(live, position, MF_BYPOSITION | MF_SEPARATOR, 0);
    } else {
        const UINT grayed = (item.flags & zaqMenuItemGrayed) ? MF_GRAYED : MF_ENABLED;
        InsertMenu(live, position, MF_BYPOSITION | MF_STRING | grayed, static_cast<UINT_PTR>(item.commandId),
                   item.caption);
        if (item.flags & zaqMenuItemDefault)
            SetMenuDefaultItem(live, position, TRUE);
    }
    SetMenuItemBitmap(live, position, item.image);
    // Set only after insertion, so LivePosition for later items counts this one only once it
    // really stands in the live menu.
    item.inLiveMenu = true;
}

void CMenuManager::TakeOutOfLiveMenu(CMenuEntry& menu, CMenuItemEntry& item)
{
    if (!item.inLiveMenu)
        return;
    // The position is taken while the item still counts as live, then the flag is cleared.
    RemoveMenu(Live(menu), static_cast<UINT>(LivePosition(menu, item)), MF_BYPOSITION);
    item.inLiveMenu = false;
}

void CMenuManager::EraseItem(CMenuEntry& menu, size_t index)
{
    // Taken out of the live menu before erasing, since LivePosition needs the item still in the
    // list.
    TakeOutOfLiveMenu(menu, *menu.items[index]);
    menu.items.erase(menu.items.begin() + static_cast<std::ptrdiff_t>(index));
}

// A stored menu shown as a pop-up elsewhere leaves those menus with it; the items that showed it stay in their
// lists, out of the live menus, so that every later position still counts right.
void CMenuManager::DestroyMenuEntry(size_t index)
{
    const HMENU live = Live(*m_menus[index]);
    // Each live pop-up item is matched by asking the platform which sub-menu sits at its live
    // position.
    if (live != nullptr)
        for (const auto& menu : m_menus)
            for (const auto& item : menu->items)
                if ((item->flags & zaqMenuItemPopup) && item->inLiveMenu &&
                    GetSubMenu(Live(*menu), LivePosition(*menu, *item)) == live)
                    TakeOutOfLiveMenu(*menu, *item);
    m_menus.erase(m_menus.begin() + static_cast<std::ptrdiff_t>(index));
}

void CMenuManager::RemoveItem(const zaqMenuItem& record)
{
    const QString itemId = FromUtf16(record.itemId);
    // Searches every menu, not only record.menuPath, and removes only the first item with that id.
    for (const auto& menu : m_menus)
        for (size_t index = 0; index < menu->items.size(); ++index)
            if (menu->items[index]->itemId == itemId) {
                EraseItem(*menu, index);
                return;
            }
}

int CMenuManager::ModifyItem(const zaqMenuItem& record)
{
    const QString menuPath = FromUtf16(record.menuPath);
    const QString itemId = FromUtf16(record.itemId);
    // Unlike RemoveItem, the menu path must match too. Returns 1 once the item is found, even if
    // the flags ask for no change.
    for (const auto& menu : m_menus) {
        if (menu->path != menuPath)
            continue;
        for (const auto& item : menu->items) {
            if (item->itemId != itemId)
                continue;
            // One position serves both changes, since changing text or image does not move the
            // item.
            const UINT position = static_cast<UINT>(LivePosition(*menu, *item));
            if (record.flags & zaqMenuModifyCaption) {
                item->caption = FromUtf16(record.caption);
                if (item->inLiveMenu)
                    SetMenuItemText(Live(*menu), position, item->caption);
            }
            if (record.flags & zaqMenuModifyImage) {
                item->image = ImageNamed(record.iconId);
                if (item->inLiveMenu)
                    SetMenuItemBitmap(Live(*menu), position, item->image);
            }
            return 1;
        }
    }
    return 0;
}

void CMenuManager::RemoveModuleItems(const void* module)
{
    // Menus the registry creates have a null module, so a null module would match them all; it is
    // refused.
    if (module == nullptr)
        return;
    for (const auto& menu : m_menus)
        for (size_t index = menu->items.size(); index-- > 0;)
            if (BelongsToModule(*menu->items[index], module))
                EraseItem(*menu, index);
    for (size_t index = m_menus.size(); index-- > 0;)
        if (m_menus[index]->module == module)
            DestroyMenuEntry(index);
}

void CMenuManager::RemoveItemsById(const QString& itemId)
{
    for (const auto& menu : m_menus)
        for (size_t index = menu->items.size(); index-- > 0;)
            if (menu->items[index]->itemId == itemId)
                EraseItem(*menu, index);
    // Menus whose path equals the id go too. This matches account menus, whose item id is their
    // own path.
    for (size_t index = m_menus.size(); index-- > 0;)
        if (m_menus[index]->path == itemId)
            DestroyMenuEntry(index);
}

CUIMenu* CMenuManager::BuildMenu(const QString& path, const QString& location, int flag, const MenuSelection& selection)
{
    // A stored path returns its live menu unchanged; no event fires and nothing is built.
    if (CUIMenu* live = FindMenu(path))
        return live;
    // A path already being filled returns null, which stops a pop-up that leads back to a menu
    // under construction.
    if (m_pathsBeingBuilt.contains(path))
        return nullptr;

    Context context(path, location, selection, false);
    QStringList shown;
    zaqMenuRebuild rebuild{};
    rebuild.size = sizeof(zaqMenuRebuild);
    rebuild.context = context.Record();
    rebuild.list = &shown;
    initStringListOps(&rebuild.ops);
    // Hooks of the rebuild event put the ids of the items to show into `shown` through the string
    // list operations; an item not listed is left out.
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_MENU_REBUILD, reinterpret_cast<zaqWParam>(&rebuild), 0);

    // Checked after the event, so a hook may still create the menu's entry.
    const CMenuEntry* menu = FindEntry(path);
    if (menu == nullptr)
        return nullptr;
    auto built = std::make_unique<CUIMenu>();
    built->CreatePopupMenu();
    // Marked only around the fill, where nested pop-ups call BuildMenu again.
    m_pathsBeingBuilt.insert(path);
    FillBuiltMenu(*built, *menu, shown, location, flag);
    m_pathsBeingBuilt.erase(path);

    // Kept until DestroyBuiltMenus, so the handle stays valid while the menu is shown.
    m_builtMenus.push_back(std::move(built));
    CUIMenu* result = m_builtMenus.back().get();
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_MENU_COMPLETED, reinterpret_cast<zaqWParam>(&rebuild),
                                   reinterpret_cast<zaqLParam>(result));
    return result;
}

void CMenuManager::FillBuiltMenu(CUIMenu& built, const CMenuEntry& menu, const QStringList& shown,
                                 const QString& location, int flag)
{
    const HMENU target = built.GetSafeHmenu();
    int32_t previousOrder = 0;
    // A nested build may add items to this very menu through its hooks, so the walk goes over a copy of the list.
    std::vector<CMenuItemEntry> items;
    for (const auto& item : menu.items)
        if (shown.contains(item->itemId))
            items.push_back(*item);
    for (const CMenuItemEntry& item : items) {
        const bool separator = (item.flags & zaqMenuItemSeparator) != 0;
        // Example: orders 5000 then 3500 differ by 1500 and get a separator between them; 5000
        // then 4200 differ by 800 and do not. A previous order of 0 counts as no previous item.
        if (!separator && previousOrder != 0 && std::abs(item.order - previousOrder) > kGroupDistance)
            AppendMenu(target, MF_SEPARATOR, 0);
        if (item.flags & zaqMenuItemPopup) {
            // A pop-up's sub-menu is the menu whose path is the item id, built with an empty
            // selection. If none can be built, the item is left out but its order still counts for
            // grouping.
            if (CUIMenu* subMenu = BuildMenu(item.itemId, location, flag, {})) {
                InsertMenu(target, static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP,
                           reinterpret_cast<UINT_PTR>(subMenu->GetSafeHmenu()), item.caption);
                // The item was placed at the end, so its position is the count minus 1.
                SetMenuItemBitmap(target, static_cast<UINT>(GetMenuItemCount(target) - 1), item.image);
            }
        } else if (separator) {
            AppendMenu(target, MF_SEPARATOR, 0);
        } else {
            AppendMenu(target, MF_STRING, static_cast<UINT_PTR>(item.commandId), item.caption);
            SetMenuItemBitmap(target, static_cast<UINT>(GetMenuItemCount(target) - 1), item.image);
        }
        previousOrder = item.order;
    }
}

// The second argument is unused.
int CMenuManager::ProcessCommand(int32_t commandId, int, const QString& location, const MenuSelection& selection)
{
    const CMenuEntry* holder = nullptr;
    const CMenuItemEntry* found = nullptr;
    for (const auto& menu : m_menus) {
        // The first item found with the command id wins.
        for (const auto& item : menu->items)
            if (item->commandId == commandId) {
                holder = menu.get();
                found = item.get();
                break;
            }
        if (found != nullptr)
            break;
    }
    if (found == nullptr)
        return 0;
    // An item without a procedure still counts as handled.
    if (found->proc == nullptr)
        return 1;

    // The procedure may change the menus, so it gets copies that outlive the stored item.
    const std::u16string itemId = found->itemId.toStdU16String();
    const std::u16string caption = found->caption.toStdU16String();
    zaqMenuItem record{};
    record.size = sizeof(zaqMenuItem);
    record.itemId = itemId.c_str();
    record.caption = caption.c_str();
    record.flags = found->flags;
    record.order = found->order;
    record.proc = found->proc;
    record.module = found->module;
    record.userData = found->userData;
    // Built with warnings on, so a null selection entry is logged here, unlike in BuildMenu.
    Context context(holder->path, location, selection, true);
    try {
        record.proc(&record, context.Record(), nullptr);
    } catch (...) {
        CLogSink::WriteLog(kTag,
                           QStringLiteral("WARNING: Menu command %1 (%2) threw an exception")
                               .arg(commandId)
                               .arg(QString::fromStdU16String(itemId)),
                           0);
    }
    return 1;
}

void CMenuManager::AddJunction(const zaqMenuJunction& junction, CMenu* parent)
{
    // Nothing happens without selected items or without a parent that has a platform menu.
    if (junction.count <= 0 || junction.items == nullptr || parent == nullptr || parent->GetSafeHmenu() == nullptr)
        return;
    MenuSelection selection;
    for (int32_t index = 0; index < junction.count; ++index)
        selection.push_back(static_cast<IContactListItem*>(junction.items[index]));
    CUIMenu* built = BuildMenu(FromUtf16(junction.path), FromUtf16(junction.location), 1, selection);
    if (built == nullptr)
        return;
    // The first selected item's pointer tags both the built menu and the new parent item, and both
    // menus are set to notify by position.
    const auto firstItem = reinterpret_cast<UINT_PTR>(junction.items[0]);
    const MENUINFO builtInfo{MNS_NOTIFYBYPOS, firstItem};
    SetMenuInfo(built->GetSafeHmenu(), &builtInfo);
    const MENUINFO parentInfo{MNS_NOTIFYBYPOS, 0};
    const HMENU target = parent->GetSafeHmenu();
    SetMenuInfo(target, &parentInfo);
    InsertMenu(target, static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP,
               reinterpret_cast<UINT_PTR>(built->GetSafeHmenu()), FromUtf16(junction.caption));
    SetMenuItemData(target, static_cast<UINT>(GetMenuItemCount(target) - 1), firstItem);
}

void CMenuManager::AddDynamicItem(const zaqMenuItem* item, CMenu* menu)
{
    // Only a null item with a menu does anything: it appends a separator.
    if (item == nullptr && menu != nullptr)
        menu->AppendMenu(MF_SEPARATOR);
}

void CMenuManager::DestroyBuiltMenus()
{
    m_builtMenus.clear();
}

void CMenuManager::AddAccountMenu(const QString& path, const QString& caption)
{
    // Creates a stored pop-up menu at `path` and hangs it under the status menu by a pop-up item
    // whose id and sub-menu path are both `path`; RemoveAccountMenu relies on that id.
    AddMenu(path, 1, 0, 1);
    const std::u16string id = path.toStdU16String();
    // These strings outlive the AddItem call, which copies what it needs into QStrings.
    const std::u16string text = caption.toStdU16String();
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    item.itemId = id.c_str();
    item.menuPath = kStatusMenu;
    item.caption = text.c_str();
    item.subMenuPath = id.c_str();
    item.flags = zaqMenuItemPopup;
    AddItem(item);
}

void CMenuManager::SetAccountMenuCaption(const QString& path, const QString& caption)
{
    const std::u16string id = path.toStdU16String();
    const std::u16string text = caption.toStdU16String();
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    item.itemId = id.c_str();
    item.menuPath = kStatusMenu;
    item.caption = text.c_str();
    // Only the caption changes; ModifyItem finds the item by `path` within the status menu.
    item.flags = zaqMenuModifyCaption;
    ModifyItem(item);
}

void CMenuManager::RemoveAccountMenu(const QString& path)
{
    RemoveItemsById(path);
}

void CMenuManager::SetStatusImage(const QString& imageName)
{
    const std::u16string image = imageName.toStdU16String();
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    // The tray menu item whose id is the status menu path gets the named image through ImageNamed.
    item.itemId = kStatusMenu;
    item.menuPath = u"ZAQ/Menu/TrayMenu";
    item.iconId = image.c_str();
    item.flags = zaqMenuModifyImage;
    ModifyItem(item);
}
