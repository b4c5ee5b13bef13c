#pragma once

#include "ContactListFixture.h"
#include "ContactListServices.h"
#include "ExtendManager.h"
#include "MetaManager.h"
#include "PropertiesManager.h"
#include "ProtocolManager.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

// The contact list of ContactListFixture behind the contact-list services, a protocol registry with the accounts
// "TEST" (UUID "uuid-test") and "TLEN" (UUID "uuid-tlen"), both net id 1, and the properties, meta-contact and
// extended-field managers on files of a temporary profile folder, made in the start-up's order.
class ContactDataFixture : public ContactListFixture
{
protected:
    void SetUp() override
    {
        ContactListFixture::SetUp();
        ASSERT_TRUE(m_profile.isValid());
        ASSERT_TRUE(QDir(m_profile.path()).mkpath(QStringLiteral(".db")));
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        AddAccount(u"TEST", u"uuid-test");
        AddAccount(u"TLEN", u"uuid-tlen");
        registerContactListServices([this] { return &list; });
        StartManagers();
    }

    void TearDown() override
    {
        StopManagers();
        unregisterContactListServices();
        g_pProtocolManager = nullptr;
        protocols.reset();
        ContactListFixture::TearDown();
    }

    void StartManagers()
    {
        properties = std::make_unique<CPropertiesManager>();
        g_pPropertiesManager = properties.get();
        meta = std::make_unique<CMetaManager>(MetaPath());
        g_pMetaManager = meta.get();
        extend = std::make_unique<CExtendManager>(ExtendPath());
        g_pExtendManager = extend.get();
    }

    // As the shutdown does: the stores write their files.
    void StopManagers()
    {
        extend.reset();
        g_pExtendManager = nullptr;
        meta.reset();
        g_pMetaManager = nullptr;
        properties.reset();
        g_pPropertiesManager = nullptr;
    }

    int32_t AddAccount(const char16_t* netClass, const char16_t* uuid)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = netClass;
        protocol.uuid = uuid;
        protocols->AddProtocol(&protocol);
        return protocol.netId;
    }

    // A contact of an account as its protocol adds it through the service.
    CTreeNode* AddThroughService(const QString& id, const QString& group, const QString& netClass = "TEST",
                                 int32_t netId = 1)
    {
        zaqContact record = Record(id, id, group);
        record.contact.netClass = Keep(netClass);
        record.contact.netId = netId;
        return reinterpret_cast<CTreeNode*>(
            g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&record), 0));
    }

    zaqContactId Identity(const QString& id, const QString& netClass = "TEST", int32_t netId = 1)
    {
        zaqContactId identity{};
        identity.size = sizeof(zaqContactId);
        identity.contactId = Keep(id);
        identity.netClass = Keep(netClass);
        identity.netId = netId;
        return identity;
    }

    QString MetaPath() const { return m_profile.filePath(QStringLiteral(".db/metac.xml")); }
    QString ExtendPath() const { return m_profile.filePath(QStringLiteral(".db/extended.xml")); }

    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CPropertiesManager> properties;
    std::unique_ptr<CMetaManager> meta;
    std::unique_ptr<CExtendManager> extend;

private:
    QTemporaryDir m_profile;
};
