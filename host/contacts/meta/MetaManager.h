#pragma once

#include "BaseManager.h"
#include "XmlElement.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqProperties.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <vector>

class CContactCtrl;
class CTreeNode;

// The meta-contacts ("MetaMan"): contacts of one person from several accounts joined under one contact-list entry.
// Kept in ".db/metac.xml" of the profile by the members' protocol UUIDs; shown to the rest of the host as the
// pseudo-protocol "META" (net id 1), whose chat and message requests go to the best member. The operations that
// change members act on the store at once and on the list when it holds the items; the store reaches the file when
// the properties page saves and at shutdown. User-interface thread only.
class CMetaManager : public CBaseManager
{
public:
    static const QString kNetClass;
    static constexpr int32_t kNetId = 1;
    static const QString kPageId;

    explicit CMetaManager(const QString& path);
    ~CMetaManager() override;

    bool Load();
    bool Save();

    // Puts every meta-contact of the store into the list, in file order.
    void AddAllToContactList();
    // An item that was added or updated goes under the first meta-contact in file order that lists it as a member,
    // when that meta-contact is in the list.
    void AttachSubcontact(CTreeNode* item);
    // An identifier shorter than 6 characters is replaced by a new one and a new meta-contact appended; otherwise the
    // meta-contact with that identifier is updated, or appended. Then its list item is added or updated.
    void SaveMetaContact(QString& identifier, const QString& name, const QString& group);
    // 1 added; 0 for an unknown meta-contact, a member without protocol UUID, or one it already has.
    int AddSubcontact(const zaqContactId& member, const QString& identifier);
    // 1 when the member was removed and its list item went back under its group; else 0.
    int RemoveSubcontact(const zaqContactId& member, const QString& identifier);
    // Members' items go back to their groups (created when missing), the meta-contact's item and element go.
    void RemoveMetaContact(const QString& identifier);
    // Removes members of unregistered accounts, members absent from the list and repeated members (the last of equal
    // ones stays); answers how many went. Does not save.
    int RemoveOrphans();
    CXmlElement* FindMetaContact(const QString& identifier);

    // "META/1/PFInitChat" and "META/1/PFInitSendMessage": the request goes to the best member's protocol, or to the
    // host's own window when the protocol has no such function.
    zaqResult Forward(zaqContactId* meta, zaqLParam item, bool chat);
    // The member that receives a forwarded request: the lowest status (0 counts as 7 and is stored so), then the
    // longer description, then "TLEN"; null without members.
    static CTreeNode* BestMember(CTreeNode* first);

    // The properties page "META/1/Properties".
    static int32_t PropertiesPageProc(zaqPropertyPageCall* call, intptr_t reserved);
    // The pseudo-protocol's remove-contact callback.
    static void OnRemoveContact(zaqContactId* contact, int32_t reserved);

    const CXmlElement& Root() const { return m_root; }

private:
    static zaqResult OnMenuRebuild(zaqWParam wParam, zaqLParam lParam);
    static zaqResult OnMenuCompleted(zaqWParam wParam, zaqLParam lParam);
    void AddToList(const CXmlElement& contact);
    CXmlElement* FindContaining(const QString& uuid, const QString& contactId);

    QString m_strPath;
    CXmlElement m_root;
    std::vector<zaqServiceHandle> m_services;
    std::vector<zaqHookHandle> m_hooks;
};

extern CMetaManager* g_pMetaManager;

// The key of a meta-contact's list item: "identifier/1/META".
QString MetaContactKey(const QString& identifier);
