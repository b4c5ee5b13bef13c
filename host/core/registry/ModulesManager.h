#pragma once

#include "BaseManager.h"

#include <QString>

#include <functional>
#include <vector>

// Owns the host's long-lived managers and the global pointers through which the rest of the host reaches them.
// Deletes them in the reverse order of registration, clearing each pointer, so a manager's destructor can still use
// every manager registered before it.
class CModulesManager
{
public:
    CModulesManager() = default;
    virtual ~CModulesManager();

    CModulesManager(const CModulesManager&) = delete;
    CModulesManager& operator=(const CModulesManager&) = delete;

    // Takes `manager` (which may be null), logs the registration and stores the manager into `*slot`.
    template <typename Manager> Manager* Register(Manager* manager, const QString& label, Manager** slot = nullptr)
    {
        std::function<void()> clearSlot;
        if (slot != nullptr)
            clearSlot = [slot] { *slot = nullptr; };
        Append(manager, label, std::move(clearSlot));
        if (slot != nullptr)
            *slot = manager;
        return manager;
    }

    // Deletes the message router ("MsgIO  ") before every other manager; nothing happens without one.
    void RemoveMessageRouter();

    size_t Count() const { return m_entries.size(); }

private:
    struct Entry
    {
        CBaseManager* manager;
        QString label;
        std::function<void()> clearSlot;
    };

    void Append(CBaseManager* manager, const QString& label, std::function<void()> clearSlot);
    static void Release(Entry& entry);

    std::vector<Entry> m_entries;
};

extern CModulesManager* g_pModulesManager;
