/*
 * Keeps the registered managers in registration order and releases them last-first. Release
 * deletes a manager and then runs its slot clearer, so a global pointer reads null only once its
 * object is gone.
 */
#include "ModulesManager.h"

#include "LogSink.h"

#include <algorithm>

CModulesManager* g_pModulesManager = nullptr;

namespace {
// Compared exactly, including the two trailing spaces.
const QString kMessageRouterLabel = QStringLiteral("MsgIO  ");
}

CModulesManager::~CModulesManager()
{
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
        Release(*entry);
}

void CModulesManager::Append(CBaseManager* manager, const QString& label, std::function<void()> clearSlot)
{
    m_entries.push_back({manager, label, std::move(clearSlot)});
    // Logged at level 5 with tag "MMMN", giving the address as ten upper-case hex digits.
    CLogSink::WriteLog(QStringLiteral("MMMN"),
                       QString::asprintf("Module \"%s\" instanced at 0x%010llX", label.toUtf8().constData(),
                                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(manager))),
                       5);
}

void CModulesManager::Release(Entry& entry)
{
    delete entry.manager;
    entry.manager = nullptr;
    if (entry.clearSlot)
        entry.clearSlot();
}

void CModulesManager::RemoveMessageRouter()
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [](const Entry& entry) { return entry.label == kMessageRouterLabel; });
    if (found == m_entries.end())
        return;
    Release(*found);
    // Erased after release, so the destructor does not delete it a second time.
    m_entries.erase(found);
}
