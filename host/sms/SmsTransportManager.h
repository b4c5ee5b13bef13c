#pragma once

#include "BaseManager.h"
#include "SmsProfile.h"
#include "SmsProfileRegistry.h"
#include "SmsTransportEntry.h"

#include "zaq/zaqSms.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <vector>

// The registry of SMS transports and the keeper of the SMS profiles ("SMSMan "). Transports come from plug-ins
// through "SMST/Register" and go through "SMST/Unregister", or when their plug-in's library is released; the profiles
// are read from "smsProfiles.xml" at construction and written back when the options page hands in its list and at
// destruction. Both lists belong to the user-interface thread; a send works on copies.
class CSmsTransportManager : public CBaseManager, public ISmsProfileRegistry
{
public:
    static constexpr uint32_t kConfigCapacity = 4096;

    // `path` is the profile file, normally the profile folder's "smsProfiles.xml".
    explicit CSmsTransportManager(const QString& path);
    ~CSmsTransportManager() override;

    // The services' bodies.
    void Register(const zaqSmsTransport& record);
    int Unregister(const QString& id);
    int Enumerate(zaqSmsProfileEntry* entries, zaqLParam capacity) const;

    // The first transport of exactly that id, or null.
    const CSmsTransportEntry* FindTransport(const QString& id) const;
    const CSmsTransportEntry& GetTransport(int index) const { return m_transports[static_cast<size_t>(index)]; }
    int GetProfileCount() const { return static_cast<int>(m_profiles.size()); }
    const CSmsProfile& GetProfile(int index) const { return m_profiles[static_cast<size_t>(index)]; }

    // Removes the transports whose procedures lie in the module's code; answers how many went.
    int RemoveModuleTransports(const void* module);

    void FillOptionsList(CListCtrl* list) override;
    void TakeOptionsList(CListCtrl* list) override;
    int TransportCount() const override { return static_cast<int>(m_transports.size()); }
    ConfigureProc FindConfigure(const QString& transportId) override;
    bool AskProfileName(CWnd* parent, QString& name, QString& transportId, QString& transportName) override;

private:
    void RegisterServices();
    void RemoveTransport(size_t index);

    QString m_strPath;
    std::vector<CSmsTransportEntry> m_transports;
    std::vector<CSmsProfile> m_profiles;
    std::vector<zaqServiceHandle> m_services;
};

extern CSmsTransportManager* g_pSmsTransportManager;
