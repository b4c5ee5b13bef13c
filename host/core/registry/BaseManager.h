#pragma once

// The base of the host's long-lived managers, so that the manager registry can delete any of them.
class CBaseManager
{
public:
    CBaseManager() = default;
    virtual ~CBaseManager() = default;

    CBaseManager(const CBaseManager&) = delete;
    CBaseManager& operator=(const CBaseManager&) = delete;
};
