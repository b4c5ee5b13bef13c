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
    // A download reads through one handle many thousand times: each thread remembers the handle it found last. The
    // memory holds no reference, so a handle that went is looked up again (and not found), and a closed one is not
    // taken from it.
    thread_local HINTERNET lastKey = nullptr;
    thread_local std::weak_ptr<CInternetHandle> lastHandle;
    if (handle == lastKey)
        if (auto remembered = lastHandle.lock(); remembered && !remembered->IsClosed())
            return remembered;
    std::lock_guard guard(m_lock);
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
        return nullptr;
    lastKey = handle;
    lastHandle = found->second;
    return found->second;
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
