#include "inet/InternetHandleTable.h"

CInternetHandleTable& CInternetHandleTable::Instance()
{
    static CInternetHandleTable table;
    return table;
}

HINTERNET CInternetHandleTable::Add(std::shared_ptr<CInternetHandle> handle)
{
    const HINTERNET key = handle.get();
    std::lock_guard guard(m_lock);
    m_handles.emplace(key, std::move(handle));
    return key;
}

std::shared_ptr<CInternetHandle> CInternetHandleTable::Find(HINTERNET handle)
{
    std::lock_guard guard(m_lock);
    const auto found = m_handles.find(handle);
    return found == m_handles.end() ? nullptr : found->second;
}

std::shared_ptr<CInternetHandle> CInternetHandleTable::Remove(HINTERNET handle)
{
    std::lock_guard guard(m_lock);
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
        return nullptr;
    auto removed = std::move(found->second);
    m_handles.erase(found);
    return removed;
}
