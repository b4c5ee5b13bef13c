#pragma once

#include "BaseManager.h"
#include "XmlElement.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

// The extended contact fields ("Extend "): free-form named values per contact (a mobile number "cell", a home phone
// "phone", an e-mail address "mail" ...), kept by the account's protocol UUID, so that they outlive the net id of one
// run. Stored in ".db/extended.xml" of the profile, loaded when made and saved when the properties window confirms
// its pages and when deleted; the values are kept in the tree escaped once more than the file escapes them. Offers
// "ZAQ/Extend/GetField", "ZAQ/Extend/SetField" and "ZAQ/Extend/DelField" and reads the fields for the contact
// list's phone icons. User-interface thread only.
class CExtendManager : public CBaseManager
{
public:
    explicit CExtendManager(const QString& path);
    ~CExtendManager() override;

    bool Load();
    bool Save();

    // The "network" element of the account's protocol UUID, or null (also when the UUID is shorter than 3
    // characters); `uuid` receives the UUID.
    CXmlElement* FindNetwork(const QString& netClass, int32_t netId, QString* uuid = nullptr);
    QString GetField(const QString& contactId, const QString& netClass, int32_t netId, const QString& field,
                     const QString& defaultValue);
    // The same within an account's "network" element found before, for reading several fields of its contacts.
    QString GetField(CXmlElement& network, const QString& contactId, const QString& field, const QString& defaultValue);
    // An empty value removes the field. 0 when the account has no protocol UUID, else 1.
    int SetField(const QString& contactId, const QString& netClass, int32_t netId, const QString& field,
                 const QString& value);
    // The first field of that name whose stored text equals `value`: its contact id and the net class of the account
    // that carries its UUID (`netClass` unchanged when no registered account does). 1 found, 0 not.
    int FindContactByField(const QString& field, const QString& value, QString& contactId, QString& netClass);

    const CXmlElement& Root() const { return m_root; }

private:
    QString m_strPath;
    CXmlElement m_root;
    std::vector<zaqServiceHandle> m_services;
};

extern CExtendManager* g_pExtendManager;
