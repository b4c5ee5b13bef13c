/*
 * Stores a handle's kind, parent, settings and context, and tracks whether it has been closed.
 */
#include "inet/InternetHandle.h"

#include <utility>

CInternetHandle::CInternetHandle(Kind kind, std::shared_ptr<CInternetHandle> parent, Settings settings,
                                 DWORD_PTR context)
    : m_kind(kind), m_parent(std::move(parent)), m_settings(std::move(settings)), m_context(context)
{
}

CInternetHandle::~CInternetHandle() = default;

bool CInternetHandle::IsClosed() const
{
    // Walks up the parents, so closing a session also ends its connections and requests.
    return m_closed.load() || (m_parent && m_parent->IsClosed());
}

void CInternetHandle::Close()
{
    m_closed = true;
}
