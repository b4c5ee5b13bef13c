#pragma once

#include "WndConfHost.h"

#include "BaseManager.h"

#include "zaq/zaqConference.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The conferences of the protocol plug-ins ("ConfMan"): the "ZAQ/Conf/" services and the open conference windows in
// creation order. A handle is looked up in that list before anything follows it, so an unknown or destroyed handle,
// like a null record, string or id, is answered 0 (null from "AddCT") and touches nothing. When a plug-in's library
// is released, the conferences whose procedure lies in it lose the procedure. User-interface thread only.
class CConfManager : public CBaseManager
{
public:
    CConfManager();
    // Destroys the remaining conferences; removes the services while the service registry exists.
    ~CConfManager() override;

    // The service bodies.
    CWndConfHost* Create(const zaqConference* conference);
    int Destroy(const void* handle);
    int DestroyAll(uintptr_t owner);
    int SetTitle(const void* handle, const char16_t* title);
    int AddMessage(const void* handle, const zaqConfMessage* line);
    CMyTreeNode* AddContact(const void* handle, const zaqConfContact* participant);
    int DeleteContact(const void* handle, const char16_t* id);

    // The open conference of a handle, found by comparing addresses only; null for any other value.
    CWndConfHost* Find(const void* handle) const;
    size_t Count() const { return m_conferences.size(); }
    // The open conference at a place in creation order.
    CWndConfHost* At(size_t index) const { return m_conferences.at(index).get(); }
    void ForgetModuleProcedures(const void* module);

private:
    void Remove(size_t index);

    std::vector<std::unique_ptr<CWndConfHost>> m_conferences;
    std::vector<zaqServiceHandle> m_services;
};

extern CConfManager* g_pConfManager;
