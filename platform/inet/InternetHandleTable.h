#pragma once

#include "inet/InternetHandle.h"

#include <memory>
#include <mutex>
#include <unordered_map>

// The process's open handles. A call looks its handle up and keeps it alive while it runs, so that a close from
// another thread only marks it closed; the object goes when the last call using it returns.
class CInternetHandleTable
{
public:
    static CInternetHandleTable& Instance();

    HINTERNET Add(std::shared_ptr<CInternetHandle> handle);
    std::shared_ptr<CInternetHandle> Find(HINTERNET handle);
    std::shared_ptr<CInternetHandle> Remove(HINTERNET handle);

private:
    std::mutex m_lock;
    std::unordered_map<HINTERNET, std::shared_ptr<CInternetHandle>> m_handles;
};
