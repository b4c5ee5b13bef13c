/*
 * Tests the meta-contact manager: grouping protocol contacts under one meta entry, forwarding a
 * chat request to the member with the best presence, membership rules, orphan cleanup, the XML
 * store round trip and context menus. SetUp registers two PFInitChat services, one for TEST and
 * one for TLEN, and each appends one line per call to g_called. A test creates a meta with
 * NewMeta, attaches members with AddSubcontact, clears g_called, fires META/1/PFInitChat through
 * InitChat, and then reads which service was called. List items of metas are found with
 * MetaContactKey.
 */
#include "ContactDataFixture.h"
#include "MenuManager.h"
#include "XmlFile.h"

#include "Menu.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Holds lines of the form "<service> <member id> <item's contact id or ->" written by RecordChat.
// SetUp clears it, and tests clear it again just before the call they check.
QStringList g_called;

// Reads the arguments as the forwarded call passes them: wParam points to the chosen member's
// contact id, and lParam is its list item or zero. It returns 0, so InitChat returns 0 whenever
// forwarding happened.
zaqResult RecordChat(const QString& service, zaqWParam wParam, zaqLParam lParam)
{
    const auto* contact = reinterpret_cast<const zaqContactId*>(wParam);
    const auto* item = reinterpret_cast<const CTreeNode*>(lParam);
    g_called << QStringLiteral("%1 %2 %3")
                    .arg(service, FromUtf16(contact->contactId),
                         item != nullptr ? item->contact.contactId : QStringLiteral("-"));
    return 0;
}

class MetaManagerTest : public ContactDataFixture
{
protected:
    void SetUp() override
    {
        ContactDataFixture::SetUp();
        g_called.clear();
        // Both services are registered for every test so that each member class has a PFInitChat
        // to receive the call. The lambdas differ only in the tag they record.
        g_pFunctionManager->AddService(u"TEST/1/PFInitChat",
                                       [](zaqWParam w, zaqLParam l, void*) { return RecordChat("TEST", w, l); });
        g_pFunctionManager->AddService(u"TLEN/1/PFInitChat",
                                       [](zaqWParam w, zaqLParam l, void*) { return RecordChat("TLEN", w, l); });
    }

    // SaveMetaContact fills an empty identifier with a generated one, so callers must use the
    // returned value rather than a name.
    QString NewMeta(const QString& name, const QString& group)
    {
        QString identifier;
        meta->SaveMetaContact(identifier, name, group);
        return identifier;
    }

    // Counts the element children of the meta's XML node, which are its stored members. It returns
    // -1 when there is no such meta, to tell that apart from a meta with no members.
    int MemberElements(const QString& identifier)
    {
        const CXmlElement* contact = meta->FindMetaContact(identifier);
        return contact != nullptr ? static_cast<int>(contact->children.size()) : -1;
    }

    // Calls the meta account's own PFInitChat with netId 1. An item of 0 makes the manager look
    // the list item up itself.
    zaqResult InitChat(const QString& identifier, zaqLParam item)
    {
        zaqContactId contact = Identity(identifier, "META", 1);
        return g_pFunctionManager->CallService(u"META/1/PFInitChat", reinterpret_cast<zaqWParam>(&contact), item);
    }
};

TEST_F(MetaManagerTest, ForwardsToBestMember)
{
    // In each row both members get a status and a description, and the row names the class
    // expected to receive the call. By the rows, the lower status wins, and on equal status the
    // longer description wins. A full tie goes to TLEN. Status 0 loses to any other status: in row
    // five, TEST at 0 with a long description loses to TLEN at 5.
    const struct
    {
        const char* name;
        int32_t testStatus;
        QString testDescription;
        int32_t tlenStatus;
        QString tlenDescription;
        QString expected;
    } cases[] = {
        {"equal status and description length: TLEN", 1, "abc", 1, "xyz", "TLEN"},
        {"longer description wins over TLEN", 1, "abcd", 1, "xyz", "TEST"},
        {"lower status wins", 2, "", 1, "", "TLEN"},
        {"lower status wins over a longer description", 1, "", 4, "long text", "TEST"},
        {"status 0 counts as unavailable", 0, "a long one", 5, "", "TLEN"},
        {"status 0 against unavailable: equal, TLEN", 7, "", 0, "", "TLEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each iteration builds a fresh meta with two members and removes both the meta and the
        // list contents at the end, so no row sees another row's members.
        const QString identifier = NewMeta("Ala", "Przyjaciele");
        CTreeNode* test = AddThroughService("ala-test", "Znajomi", "TEST");
        CTreeNode* tlen = AddThroughService("ala-tlen", "Znajomi", "TLEN");
        ASSERT_EQ(meta->AddSubcontact(Identity("ala-test", "TEST"), identifier), 1);
        ASSERT_EQ(meta->AddSubcontact(Identity("ala-tlen", "TLEN"), identifier), 1);
        test->status = c.testStatus;
        test->description = c.testDescription;
        tlen->status = c.tlenStatus;
        tlen->description = c.tlenDescription;
        // Cleared after setup so that only the forwarded call is counted.
        g_called.clear();
        CTreeNode* metaItem = list.FindItemByKey(MetaContactKey(identifier));
        EXPECT_EQ(InitChat(identifier, reinterpret_cast<zaqLParam>(metaItem)), 0);
        ASSERT_EQ(g_called.size(), 1);
        // The trailing space makes the prefix match the whole class name and not just its
        // beginning.
        EXPECT_TRUE(g_called[0].startsWith(c.expected + ' ')) << g_called[0].toStdString();
        EXPECT_NE(test->status, 0);
        EXPECT_NE(tlen->status, 0);
        meta->RemoveMetaContact(identifier);
        list.DeleteItem(list.Root(), false);
    }
}

// With no item handle, the manager finds the meta's item by key and passes the member's own item
// on. That is why the recorded line ends in the member id rather than "-".
TEST_F(MetaManagerTest, ForwardingWithoutItemHandleFindsTheItemByKey)
{
    const QString identifier = NewMeta("Ala", "Przyjaciele");
    AddThroughService("ala", "Znajomi");
    ASSERT_EQ(meta->AddSubcontact(Identity("ala"), identifier), 1);

    EXPECT_EQ(InitChat(identifier, 0), 0);
    EXPECT_EQ(g_called, QStringList{"TEST ala ala"});

    g_called.clear();
    // An unknown meta forwards nothing and still answers 0, but it writes exactly one META log
    // line.
    EXPECT_EQ(InitChat(QStringLiteral("no-such-meta"), 0), 0);
    EXPECT_TRUE(g_called.isEmpty());
    EXPECT_EQ(log.LinesWithTag("META").size(), 1);
}

TEST_F(MetaManagerTest, ForwardingWithoutMembersLogs)
{
    const QString identifier = NewMeta("Ala", "Przyjaciele");
    zaqContactId contact = Identity(identifier, "META", 1);
    // The meta has no members at all, so the send-message service can only log.
    g_pFunctionManager->CallService(u"META/1/PFInitSendMessage", reinterpret_cast<zaqWParam>(&contact),
                                    reinterpret_cast<zaqLParam>(list.FindItemByKey(MetaContactKey(identifier))));
    EXPECT_EQ(log.LinesWithTag("META"), QStringList{"No subcontacts detected, could not open msg window."});
}

TEST_F(MetaManagerTest, SavingKeepsIdentifiersOfSixCharactersOrMore)
{
    const struct
    {
        QString given;
        bool kept;
    } cases[] = {{"", false}, {"abcde", false}, {"abcdef", true}};
    for (const auto& c : cases) {
        QString identifier = c.given;
        meta->SaveMetaContact(identifier, "Ala", "Grupa");
        if (c.kept)
            EXPECT_EQ(identifier, c.given);
        else
            EXPECT_GE(identifier.size(), 6) << c.given.toStdString();
        EXPECT_NE(identifier, c.given.isEmpty() ? QStringLiteral("x") : QString()) << c.given.toStdString();
        ASSERT_NE(meta->FindMetaContact(identifier), nullptr);
        CTreeNode* item = list.FindItemByKey(MetaContactKey(identifier));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->kind, IContactListItem::kMetaContact);
        EXPECT_EQ(item->groupName, "Grupa");
    }
    // Three saves with distinct identifiers produced three meta nodes.
    EXPECT_EQ(meta->Root().children.size(), 3u);
    QString again = QStringLiteral("abcdef");
    // Saving under an identifier that already exists updates that node's name and group instead of
    // adding a fourth node.
    meta->SaveMetaContact(again, "Ola", "Inna");
    EXPECT_EQ(meta->Root().children.size(), 3u);
    EXPECT_EQ(meta->FindMetaContact("abcdef")->GetAttribute("name", QString()), "Ola");
}

TEST_F(MetaManagerTest, MembershipRules)
{
    const QString first = NewMeta("Pierwszy", "G");
    const QString second = NewMeta("Drugi", "G");
    CTreeNode* ala = AddThroughService("ala", "Znajomi");

    // The first add answers 1. A repeat answers 0 and leaves one element, and an unknown meta also
    // answers 0.
    EXPECT_EQ(meta->AddSubcontact(Identity("ala"), first), 1);
    EXPECT_EQ(meta->AddSubcontact(Identity("ala"), first), 0);
    EXPECT_EQ(MemberElements(first), 1);
    EXPECT_EQ(meta->AddSubcontact(Identity("ala"), "unknown-meta"), 0);

    // An account without UUID would leave a member bound to no account.
    AddAccount(u"NOUUID", nullptr);
    EXPECT_EQ(meta->AddSubcontact(Identity("ola", "NOUUID"), first), 0);
    EXPECT_EQ(MemberElements(first), 1);

    // A member of two meta-contacts goes under the first in file order.
    EXPECT_EQ(meta->AddSubcontact(Identity("ala"), second), 1);
    // Deleting the member's item and adding it again re-attaches it under the meta that comes
    // first in the file, even though it belongs to both.
    list.DeleteItem(ala, false);
    ala = AddThroughService("ala", "Znajomi");
    EXPECT_EQ(ala->parent, list.FindItemByKey(MetaContactKey(first)));

    // Removing the member answers 1 and moves the item back under its own group. A second removal
    // finds nothing and answers 0.
    EXPECT_EQ(meta->RemoveSubcontact(Identity("ala"), first), 1);
    EXPECT_EQ(MemberElements(first), 0);
    EXPECT_EQ(ala->parent, list.FindItemByKey("Znajomi"));
    EXPECT_EQ(meta->RemoveSubcontact(Identity("ala"), first), 0);
}

TEST_F(MetaManagerTest, DeletingMetaContactReturnsMembersToTheirGroups)
{
    const QString identifier = NewMeta("Ala", "Przyjaciele");
    CTreeNode* one = AddThroughService("one", "Praca");
    CTreeNode* two = AddThroughService("two", "Dom");
    meta->AddSubcontact(Identity("one"), identifier);
    meta->AddSubcontact(Identity("two"), identifier);
    // Deleting the group and re-adding "two" shows that it lands under the meta. The group is then
    // deleted again, so removing the meta must recreate it.
    list.DeleteItem(list.FindItemByKey("Dom"), false);
    two = AddThroughService("two", "Dom");
    ASSERT_EQ(two->parent, list.FindItemByKey(MetaContactKey(identifier)));
    list.DeleteItem(list.FindItemByKey("Dom"), false);
    ASSERT_EQ(list.FindItemByKey("Dom"), nullptr);

    zaqContactId contact = Identity(identifier, "META", 1);
    CProtocolEntry* account = protocols->Find("META", 1);
    ASSERT_NE(account, nullptr);
    // The meta is removed through the META account's removeContact, as the contact list would
    // remove it.
    account->removeContact(&contact, 0);

    EXPECT_EQ(list.FindItemByKey(MetaContactKey(identifier)), nullptr);
    EXPECT_EQ(meta->FindMetaContact(identifier), nullptr);
    EXPECT_EQ(one->parent, list.FindItemByKey("Praca"));
    ASSERT_NE(list.FindItemByKey("Dom"), nullptr);
    EXPECT_EQ(two->parent, list.FindItemByKey("Dom"));
}

TEST_F(MetaManagerTest, RemoveOrphansCountsWhatGoes)
{
    const QString identifier = NewMeta("Ala", "G");
    AddThroughService("present", "G");
    CXmlElement* contact = meta->FindMetaContact(identifier);
    // Appends a raw member element directly to the XML, bypassing AddSubcontact's checks.
    const auto add = [contact](const QString& net, const QString& id) {
        CXmlElement element;
        element.name = "element";
        element.valid = 1;
        element.SetAttribute("net", net);
        element.SetAttribute("id", id);
        contact->children.push_back(element);
    };
    // Of these four elements, the unknown account, the absent contact and the duplicate go, giving
    // 3. Only the first "present" element stays, and a second pass finds nothing.
    add("uuid-test", "present");
    add("uuid-gone", "present");
    add("uuid-test", "absent");
    add("uuid-test", "present");
    EXPECT_EQ(meta->RemoveOrphans(), 3);
    ASSERT_EQ(MemberElements(identifier), 1);
    EXPECT_EQ(meta->RemoveOrphans(), 0);
}

TEST_F(MetaManagerTest, StoreFileHasTheFormAndReloads)
{
    // The name holds "&" and "<", so the expected file text shows attribute escaping.
    const QString identifier = NewMeta("Ala & <Ola>", "Grupa");
    AddThroughService("ala", "Znajomi");
    meta->AddSubcontact(Identity("ala"), identifier);
    ASSERT_TRUE(meta->Save());
    QFile file(MetaPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><meta><contact ucid=\"%1\" "
                             "name=\"Ala &amp; &lt;Ola&gt;\" group=\"Grupa\"><element net=\"uuid-test\" "
                             "id=\"ala\" /></contact></meta>")
                  .arg(identifier)
                  .toStdString());

    // The list is emptied while the managers are stopped, so the item found afterwards is one that
    // AddAllToContactList rebuilt from the store.
    StopManagers();
    list.DeleteItem(list.Root(), false);
    StartManagers();
    meta->AddAllToContactList();
    CTreeNode* item = list.FindItemByKey(MetaContactKey(identifier));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->displayName, "Ala & <Ola>");
    CTreeNode* ala = AddThroughService("ala", "Znajomi");
    EXPECT_EQ(ala->parent, item);
}

TEST_F(MetaManagerTest, UnwritableStoreIsLogged)
{
    // No folder can be created under /proc, so Save fails and the XML file code logs under XMLF.
    CMetaManager unwritable(QStringLiteral("/proc/no-such-folder/metac.xml"));
    EXPECT_FALSE(unwritable.Save());
    EXPECT_FALSE(log.LinesWithTag("XMLF").isEmpty());
}

TEST_F(MetaManagerTest, MenusOfMetaContactsAndGroups)
{
    CMenuManager menus;
    menus.AddMenu("ZAQ/Menu/Contact", 0, 0, 1);
    const QString identifier = NewMeta("Ala", "G");
    AddThroughService("one", "Praca");
    AddThroughService("two", "Praca");
    AddThroughService("three", "Praca");
    meta->AddSubcontact(Identity("one"), identifier);

    CTreeNode* metaItem = list.FindItemByKey(MetaContactKey(identifier));
    CUIMenu* built = menus.BuildMenu("ZAQ/Menu/Contact", "ZAQ/Loc/MainWND", 0, {metaItem});
    ASSERT_NE(built, nullptr);
    // A separator and one sub-menu for the one member.
    EXPECT_EQ(GetMenuItemCount(built->GetSafeHmenu()), 2);

    CTreeNode* group = list.FindItemByKey("Praca");
    built = menus.BuildMenu("ZAQ/Menu/Contact", "ZAQ/Loc/MainWND", 0, {group});
    ASSERT_NE(built, nullptr);
    // The group item holds three contacts and gets three entries.
    EXPECT_EQ(GetMenuItemCount(built->GetSafeHmenu()), 3);
}

} // namespace
