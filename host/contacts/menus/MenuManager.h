#pragma once

#include "AccountMenus.h"
#include "BaseManager.h"
#include "MenuEntry.h"

#include "zaq/zaqMenu.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

class CMenu;
class IContactListItem;

// The selection a menu is built or a command chosen for: contact-list items, entries may be null.
using MenuSelection = std::vector<IContactListItem*>;

// The menu registry ("MenuMan"): every menu of the host, named by path, and their items, named by item id. Stored
// menus keep a live menu in step with their items; built menus are made afresh on each opening from the ids that
// the hooks of "ZAQ/OnMenuRebuild" name. Publishes the six "ZAQ/Menu/" services. User-interface thread only.
class CMenuManager : public CBaseManager, public IAccountMenus
{
public:
    static constexpr int32_t kCommandCounterStart = 8700;

    CMenuManager();
    ~CMenuManager() override;

    // With `create`, a stored menu with a live pop-up menu (`popup` 1) or menu bar (`popup` 0); else a built menu.
    CMenuEntry* AddMenu(const QString& path, int create, int reserved, int popup);
    // The new item's command id; 0 for a pop-up item of a stored menu whose sub-menu does not exist.
    int32_t AddItem(const zaqMenuItem& record);
    // Only the first item with the record's id, in any menu.
    void RemoveItem(const zaqMenuItem& record);
    // 1 when the menu holds the item.
    int ModifyItem(const zaqMenuItem& record);
    // Items the module owns or whose procedure lies in its code, and menus it owns; a null module removes nothing.
    void RemoveModuleItems(const void* module);
    void RemoveItemsById(const QString& itemId);

    CUIMenu* FindMenu(const QString& path) const;
    int32_t GetCommandId(const QString& menuPath, const QString& itemId) const;
    CUIMenu* BuildMenu(const QString& path, const QString& location, int flag, const MenuSelection& selection);
    // 1 when an item has the command id.
    int ProcessCommand(int32_t commandId, int reserved, const QString& location, const MenuSelection& selection);
    void AddJunction(const zaqMenuJunction& junction, CMenu* parent);
    void AddDynamicItem(const zaqMenuItem* item, CMenu* menu);
    void DestroyBuiltMenus();

    // The protocol registry's account pop-ups in "ZAQ/Menu/Main/States", and the tray menu's status image.
    void AddAccountMenu(const QString& path, const QString& caption) override;
    void SetAccountMenuCaption(const QString& path, const QString& caption) override;
    void RemoveAccountMenu(const QString& path) override;
    void SetStatusImage(const QString& imageName) override;

    const std::vector<std::unique_ptr<CMenuEntry>>& Menus() const { return m_menus; }
    size_t BuiltMenuCount() const { return m_builtMenus.size(); }

private:
    class Context;

    CMenuEntry* FindEntry(const QString& path) const;
    static int LivePosition(const CMenuEntry& menu, const CMenuItemEntry& item);
    void PutIntoLiveMenu(CMenuEntry& menu, CMenuItemEntry& item);
    static void TakeOutOfLiveMenu(CMenuEntry& menu, CMenuItemEntry& item);
    void EraseItem(CMenuEntry& menu, size_t index);
    void DestroyMenuEntry(size_t index);
    void FillBuiltMenu(CUIMenu& built, const CMenuEntry& menu, const QStringList& shown, const QString& location,
                       int flag);
    void RegisterServices();

    std::vector<std::unique_ptr<CMenuEntry>> m_menus;
    int32_t m_nCommandCounter = kCommandCounterStart;
    std::vector<std::unique_ptr<CUIMenu>> m_builtMenus;
    // Paths whose build is under way: a pop-up item naming one of them is not built again inside itself.
    std::set<QString> m_pathsBeingBuilt;
    std::vector<zaqServiceHandle> m_services;
};

extern CMenuManager* g_pMenuManager;
