/*
 * Each Add takes the next number of a counter starting at 1, so a removed number is not handed out
 * again.
 */
#include "UIImageRegistry.h"

CUIImageRegistry::Handle CUIImageRegistry::Add(const QImage* image)
{
    const Handle handle = m_next++;
    m_images.emplace(handle, image);
    return handle;
}

void CUIImageRegistry::Remove(Handle handle)
{
    m_images.erase(handle);
}

void CUIImageRegistry::Clear()
{
    m_images.clear();
}

const QImage* CUIImageRegistry::Find(Handle handle) const
{
    const auto found = m_images.find(handle);
    return found == m_images.end() ? nullptr : found->second;
}
