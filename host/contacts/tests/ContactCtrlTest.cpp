/*
 * Tests the contact list control through ContactListFixture: contacts are added with Add or Record
 * and AddContact, the tree is read back with Names, and Paint lays rows out so that clicks can
 * find them. The cases cover grouping and updates, insertion and sort order, meta contacts, key
 * lookups, deletion with listeners and conversations, enumeration, combos, mouse and keyboard
 * notification, incremental search and its timer, the network filter, Ctrl+F, and scroll bar and
 * first-paint behaviour. Each test starts from the fixture's list; a test that reuses it in a loop
 * empties the root itself between passes.
 */
#include "ContactListFixture.h"
#include "RecordingRouter.h"
#include "WaitFor.h"

#include "ComboBox.h"
#include "Keys.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

using ContactCtrlTest = ContactListFixture;

// Groups appear in the order they are first needed, so Praca comes before Dom.
TEST_F(ContactCtrlTest, AddingToAMissingGroupCreatesItAndAnUpdateMovesTheItemToTheFrontOfItsNewGroup)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Praca"));
    Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom"));
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(Names(list.Root()), QStringList({QStringLiteral("Praca"), QStringLiteral("Dom")}));
    EXPECT_EQ(anna->parent->kind, IContactListItem::kGroup);

    // An update with the same id returns the existing node and moves it to the front of Dom, ahead
    // of the contact already there.
    CTreeNode* moved = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"), 1, zaqContactUpdate);
    EXPECT_EQ(moved, anna);
    EXPECT_EQ(Names(anna->parent), QStringList({QStringLiteral("Anna"), QStringLiteral("Ewa")}));
    // The group the update emptied is kept and remains the root's first child, now without
    // children.
    EXPECT_EQ(list.Root()->firstChild->firstChild, nullptr);

    // Without the update flag the same id makes a second node.
    CTreeNode* second = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    EXPECT_NE(second, anna);
}

// An update changes the display name but keeps the first description and list state.
TEST_F(ContactCtrlTest, AnUpdateKeepsDescriptionAndListStateUnlessTheStateIsAskedFor)
{
    CTreeNode* anna =
        Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"), 1, 0, QStringLiteral("w pracy"));
    Add(QStringLiteral("anna"), QStringLiteral("Anka"), QStringLiteral("Dom"), 2, zaqContactUpdate,
        QStringLiteral("nowy"));
    EXPECT_EQ(anna->displayName, QStringLiteral("Anka"));
    EXPECT_EQ(anna->description, QStringLiteral("w pracy"));
    EXPECT_EQ(anna->listState, 1);
    // The state becomes 2, the value from the earlier update, not the 0 passed here.
    Add(QStringLiteral("anna"), QStringLiteral("Anka"), QStringLiteral("Dom"), 0,
        zaqContactUpdate | zaqContactTakeState);
    EXPECT_EQ(anna->listState, 2);
}

// Checks that a new item goes last whatever sorting, deleting or moving happened before.
TEST_F(ContactCtrlTest, ANewItemIsAppendedLastAfterSortingMovingAndDeleting)
{
    CTreeNode* b = Add(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("G"));
    CTreeNode* a = Add(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("G"));
    CTreeNode* group = a->parent;
    list.SortItems();
    Add(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("G"));
    EXPECT_EQ(Names(group), QStringList({"A", "B", "C"}));
    list.DeleteItem(group->lastChild, false);
    Add(QStringLiteral("d"), QStringLiteral("D"), QStringLiteral("G"));
    EXPECT_EQ(Names(group), QStringList({"A", "B", "D"}));
    Add(QStringLiteral("d"), QStringLiteral("D"), QStringLiteral("H"), 1, zaqContactUpdate);
    Add(QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("G"));
    EXPECT_EQ(Names(group), QStringList({"A", "B", "E"}));
    // Each move puts the item at the front of H, so moving B and then A gives A, B, D.
    list.MoveItem(b, group, list.FindItemByKey(QStringLiteral("H")));
    list.MoveItem(a, group, list.FindItemByKey(QStringLiteral("H")));
    Add(QStringLiteral("f"), QStringLiteral("F"), QStringLiteral("G"));
    EXPECT_EQ(Names(group), QStringList({"E", "F"}));
    EXPECT_EQ(Names(list.FindItemByKey(QStringLiteral("H"))), QStringList({"A", "B", "D"}));
}

// The group's text is overwritten in place after the add, so any name the list still shows must be
// its own copy.
TEST_F(ContactCtrlTest, AGroupMadeForAContactKeepsItsNameAfterTheCallersTextChanges)
{
    std::u16string groupText = u"Praca";
    zaqContact record = Record(QStringLiteral("anna"), QStringLiteral("Anna"), QString());
    record.group = groupText.c_str();
    CTreeNode* anna = list.AddContact(&record);
    ASSERT_NE(anna, nullptr);
    // Same-length overwrite of the caller's buffer, so a list still pointing at it would show
    // XXXXX.
    groupText.replace(0, groupText.size(), u"XXXXX");

    CTreeNode* group = anna->parent;
    EXPECT_EQ(group->key, QStringLiteral("Praca"));
    EXPECT_EQ(group->displayName, QStringLiteral("Praca"));
    EXPECT_EQ(group->groupName, QStringLiteral("Praca"));
    EXPECT_EQ(anna->groupName, QStringLiteral("Praca"));
    EXPECT_EQ(list.FindItemByKey(QStringLiteral("Praca")), group);
    EXPECT_EQ(Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Praca"))->parent, group);
    // A name that begins with a byte-order mark is found by its decoded text.
    EXPECT_EQ(Add(QStringLiteral("ola"), QStringLiteral("Ola"), QChar(QChar::ByteOrderMark) + QStringLiteral("Praca"))
                  ->parent,
              group);
}

// Empty group names lead to one group, and the root holds nothing else.
TEST_F(ContactCtrlTest, ContactsWithoutAGroupNameShareOneUnnamedGroup)
{
    CTreeNode* first = Add(QStringLiteral("a"), QStringLiteral("A"), QString());
    CTreeNode* second = Add(QStringLiteral("b"), QStringLiteral("B"), QString());
    EXPECT_EQ(first->parent, second->parent);
    EXPECT_EQ(list.Root()->firstChild->next, nullptr);
}

// The first case checks that letter case is ignored; the second, that C sorts before Ć, L before Ł
// and Z before Ź.
TEST_F(ContactCtrlTest, SortingPutsAvailableFirstThenNamesInPolishOrderIgnoringCase)
{
    const struct
    {
        QStringList added;
        QStringList sorted;
    } cases[] = {
        {{QStringLiteral("bob"), QStringLiteral("Alice"), QStringLiteral("Carl")},
         {QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("Carl")}},
        {{QStringLiteral("Ździsław"), QStringLiteral("Łucja"), QStringLiteral("Zenon"), QStringLiteral("Lech"),
          QStringLiteral("ćma"), QStringLiteral("Czesław")},
         {QStringLiteral("Czesław"), QStringLiteral("ćma"), QStringLiteral("Lech"), QStringLiteral("Łucja"),
          QStringLiteral("Zenon"), QStringLiteral("Ździsław")}},
    };
    for (const auto& sample : cases) {
        // Deleting the root empties the tree, and later adds still work.
        list.DeleteItem(list.Root(), false);
        for (const QString& name : sample.added)
            Add(name, name, QStringLiteral("G"));
        list.SortItems();
        EXPECT_EQ(Names(list.Root()->firstChild), sample.sorted);
    }
    // Though alphabetically first, a contact added with 2 in place of the default sorts after all
    // the others.
    Add(QStringLiteral("off"), QStringLiteral("Aaron"), QStringLiteral("G"), 2);
    list.SortItems();
    EXPECT_EQ(Names(list.Root()->firstChild).last(), QStringLiteral("Aaron"));
}

// Renames once through an update and once by writing the name directly; sorting twice before and
// after checks that repeated sorts keep the new order and do not flip it.
TEST_F(ContactCtrlTest, ARenamedItemSortsByItsNewNameAfterAnEarlierSort)
{
    const std::function<void(CTreeNode*)> renames[] = {
        [this](CTreeNode*) {
            Add(QStringLiteral("carl"), QStringLiteral("Aaron"), QStringLiteral("G"), 1, zaqContactUpdate);
        },
        [](CTreeNode* carl) { carl->displayName = QStringLiteral("Aaron"); },
    };
    for (const auto& rename : renames) {
        list.DeleteItem(list.Root(), false);
        Add(QStringLiteral("bob"), QStringLiteral("bob"), QStringLiteral("G"));
        Add(QStringLiteral("alice"), QStringLiteral("Alice"), QStringLiteral("G"));
        CTreeNode* carl = Add(QStringLiteral("carl"), QStringLiteral("Carl"), QStringLiteral("G"));
        list.SortItems();
        list.SortItems();
        rename(carl);
        for (int sort = 0; sort < 2; ++sort) {
            list.SortItems();
            EXPECT_EQ(Names(list.Root()->firstChild), QStringList({"Aaron", "Alice", "bob"}));
        }
    }
}

// Cases: equal status, so the longer description wins; equal lengths, so TLEN wins whether it
// comes first or second; a lower status beats a longer description; status 0 loses even to 5.
TEST_F(ContactCtrlTest, MetaContactPicksLowestStatusThenLongerDescriptionThenTlen)
{
    struct Member
    {
        int32_t status;
        QString description;
        QString netClass;
    };
    const struct
    {
        std::vector<Member> members;
        int chosen;
    } cases[] = {
        {{{2, QStringLiteral("ab"), QStringLiteral("GG")}, {2, QStringLiteral("abc"), QStringLiteral("GG")}}, 1},
        {{{2, QStringLiteral("ab"), QStringLiteral("GG")}, {2, QStringLiteral("cd"), QStringLiteral("TLEN")}}, 1},
        {{{2, QStringLiteral("ab"), QStringLiteral("TLEN")}, {2, QStringLiteral("cd"), QStringLiteral("GG")}}, 0},
        {{{4, QStringLiteral("long one"), QStringLiteral("GG")}, {1, QString(), QStringLiteral("GG")}}, 1},
        {{{0, QString(), QStringLiteral("GG")}, {5, QString(), QStringLiteral("GG")}}, 1},
    };
    for (const auto& sample : cases) {
        CTreeNode meta;
        std::vector<std::unique_ptr<CTreeNode>> members;
        // Members are linked by hand through firstChild and next, and the unique_ptrs own them.
        CTreeNode** link = &meta.firstChild;
        for (const Member& member : sample.members) {
            auto& item = members.emplace_back(std::make_unique<CTreeNode>());
            item->status = member.status;
            item->description = member.description;
            item->contact.netClass = member.netClass;
            *link = item.get();
            link = &item->next;
        }
        EXPECT_EQ(CContactCtrl::PickMetaSubcontact(meta.firstChild), members[static_cast<size_t>(sample.chosen)].get());
        // Members are destroyed before meta, so meta is unlinked first and never points at freed
        // nodes.
        meta.firstChild = nullptr;
    }
    EXPECT_EQ(CContactCtrl::PickMetaSubcontact(nullptr), nullptr);
}

// A paint has to skip a deleted meta contact, leave one re-added as a plain contact alone, and
// copy a live meta contact's chosen subcontact.
TEST_F(ContactCtrlTest, APaintBringsEveryLiveMetaContactUpToDateWithItsChosenSubcontact)
{
    const auto addMeta = [&](const QString& id) {
        zaqContact record = Record(id, id, QStringLiteral("Dom"), 2, 0, QString(), IContactListItem::kMetaContact);
        return list.AddContact(&record);
    };
    CTreeNode* meta = addMeta(QStringLiteral("meta"));
    CTreeNode* gone = addMeta(QStringLiteral("gone"));
    CTreeNode* demoted = addMeta(QStringLiteral("demoted"));
    CTreeNode* sub =
        Add(QStringLiteral("sub"), QStringLiteral("Sub"), QStringLiteral("Dom"), 1, 0, QStringLiteral("w pracy"));
    // Each of the two gets a child, so it has a subcontact to choose from.
    for (CTreeNode* parentItem : {meta, demoted})
        list.MoveItem(Add(QStringLiteral("x") + parentItem->displayName, QStringLiteral("X"), QStringLiteral("Dom")),
                      list.Root()->firstChild, parentItem);
    list.MoveItem(sub, sub->parent, meta);
    sub->status = 1;
    list.DeleteItem(gone, false);
    // Re-adding with the update flag and Record's default kind makes it a plain contact again.
    zaqContact plain =
        Record(QStringLiteral("demoted"), QStringLiteral("demoted"), QStringLiteral("Dom"), 2, zaqContactUpdate);
    list.AddContact(&plain);
    demoted->description = QStringLiteral("own");

    Paint();
    EXPECT_EQ(meta->description, QStringLiteral("w pracy"));
    EXPECT_EQ(meta->listState, 1);
    EXPECT_EQ(demoted->description, QStringLiteral("own"));

    list.DeleteItem(sub, false);
    Paint();
    // Once its only chosen subcontact is gone, the meta contact's description is empty again.
    EXPECT_EQ(meta->description, QString());
}

// Contact keys are id/netId/class and matched case-sensitively; a group's key is its name.
TEST_F(ContactCtrlTest, LookUpsFindByExactKeyAndByContactAndClass)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    EXPECT_EQ(list.FindItemByKey(QStringLiteral("anna/1/TEST")), anna);
    EXPECT_EQ(list.FindItemByKey(QStringLiteral("Anna/1/TEST")), nullptr);
    EXPECT_EQ(list.FindItemByKey(QStringLiteral("Dom")), anna->parent);
    EXPECT_EQ(list.FindItemByKey(QString()), nullptr);
    EXPECT_EQ(list.FindContact(QStringLiteral("anna"), QStringLiteral("TEST")), anna);
    EXPECT_EQ(list.FindContact(QStringLiteral("anna"), QStringLiteral("GG")), nullptr);
    EXPECT_EQ(list.FindContact(QString(), QString()), nullptr);
}

// Three items share one key, two in Dom and one in Praca; lookups return the first one in tree
// order.
TEST_F(ContactCtrlTest, ItemsSharingAKeyAreFoundFirstInTheTreeAndEachUntilTheLastIsDeleted)
{
    const QString key = QStringLiteral("anna/1/TEST");
    for (const bool firstDeletedFirst : {true, false}) {
        CTreeNode* home = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
        CTreeNode* work = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Praca"));
        CTreeNode* third = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
        ASSERT_NE(home, work);
        EXPECT_EQ(list.FindItemByKey(key), home);
        CTreeNode* const deleted = firstDeletedFirst ? home : work;
        CTreeNode* const kept = firstDeletedFirst ? work : home;
        list.DeleteItem(deleted, true);
        // With the first Dom item gone the other Dom item comes next; deleting the Praca item
        // leaves the first Dom item found.
        EXPECT_EQ(list.FindItemByKey(key), firstDeletedFirst ? third : home);
        list.DeleteItem(third, true);
        EXPECT_EQ(list.FindItemByKey(key), kept);
        list.DeleteItem(kept, true);
        EXPECT_EQ(list.FindItemByKey(key), nullptr);
        EXPECT_NE(list.FindItemByKey(QStringLiteral("Dom")), nullptr) << "the group keeps its own key";
        // The root is emptied so the second pass starts from an empty tree.
        list.DeleteItem(list.Root(), true);
    }
}

// The listener hears once per freed node: once for the TEST contact, then for the group and its GG
// contact.
TEST_F(ContactCtrlTest, DeletingAProtocolsItemsLeavesTheOthersAndTellsTheListenerOfEveryItemFreed)
{
    std::vector<CTreeNode*> freed;
    list.SetItemListener([&](CTreeNode* item) { freed.push_back(item); });
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    m_netClass = QStringLiteral("GG");
    CTreeNode* ewa = Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom"));
    // Only the TEST contact with net id 1 goes, and the count 1 is returned.
    EXPECT_EQ(list.DeleteProtocolItems(QStringLiteral("TEST"), 1), 1);
    EXPECT_EQ(freed, std::vector<CTreeNode*>{anna});
    EXPECT_FALSE(list.IsLiveItem(anna));
    EXPECT_TRUE(list.IsLiveItem(ewa));
    list.DeleteItem(ewa->parent, true);
    EXPECT_EQ(freed.size(), 3u);
    EXPECT_EQ(list.Root()->firstChild, nullptr);
}

TEST_F(ContactCtrlTest, ConversationsFollowAddedDeletedAndOfflineItems)
{
    RecordingRouter router;
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    CTreeNode* group = anna->parent;
    EXPECT_EQ(list.SetProtocolOffline(QStringLiteral("TEST"), 1), 1);
    list.DeleteItem(group, true);
    // Four calls for one add, one offline change and one group delete: the last two detach the
    // contact and then its group.
    EXPECT_EQ(router.calls, (QStringList{u"bind anna"_qs, u"title"_qs, u"detach"_qs, u"detach"_qs}));
    EXPECT_EQ(router.items, (std::vector<IContactListItem*>{anna, anna, anna, group}))
        << "an open conversation links to the new item, retitles when it goes offline and lets go of it and its group";
}

// Groups and their contacts are reported depth-first; the callback sees kind 1 for groups and 3
// for contacts.
TEST_F(ContactCtrlTest, EnumItemsReportsEveryItemAndStopsWhenTheCallbackAsks)
{
    Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Praca"));
    QStringList seen;
    EXPECT_EQ(list.EnumItems(
                  [&](zaqContact* contact, uintptr_t user) {
                      EXPECT_EQ(contact->size, 112u);
                      EXPECT_EQ(user, 7u);
                      seen << QString::fromUtf16(contact->displayName) + u'/' + QString::number(contact->kind);
                      return intptr_t(0);
                  },
                  7),
              0);
    EXPECT_EQ(seen, QStringList({"Dom/1", "Anna/3", "Praca/1", "Ewa/3"}));
    int calls = 0;
    // A non-zero callback answer on the second call stops the walk, and EnumItems then returns -1.
    EXPECT_EQ(list.EnumItems([&](zaqContact*, uintptr_t) { return intptr_t(++calls == 2); }, 0), -1);
    EXPECT_EQ(calls, 2);
}

TEST_F(ContactCtrlTest, CombosListContactsWithTheirIdentityAndGroupsByName)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    QComboBox contacts;
    list.FillContactCombo(&contacts);
    ASSERT_EQ(contacts.count(), 1);
    // A contact entry reads name (id/class::netId), and its data holds the node's address.
    EXPECT_EQ(contacts.itemText(0), QStringLiteral("Anna (anna/TEST::1)"));
    EXPECT_EQ(contacts.itemData(0).value<quintptr>(), reinterpret_cast<quintptr>(anna));
    QComboBox groups;
    list.FillGroupCombo(&groups);
    EXPECT_EQ(groups.itemText(0), QStringLiteral("Dom"));
}

// One notification as the callback received it: the items concerned and the message code.
struct Notice
{
    std::vector<CTreeNode*> items;
    UINT message;
};

// Five mouse calls give five notices in call order, each with its own code; the first names the
// left-clicked item, the last the right-clicked one.
TEST_F(ContactCtrlTest, ClicksNotifyTheOwnerWithTheItemsConcerned)
{
    std::vector<Notice> notices;
    list.SetNotifyCallback([&](std::vector<CTreeNode*>& items, CWnd* owner, UINT message, CIconSet*, WPARAM, LPARAM) {
        EXPECT_EQ(owner, &parent);
        notices.push_back({items, message});
    });
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    CTreeNode* ewa = Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom"));
    Paint();
    // Paint must have laid out the rows, since clicks find items by their row rectangles; x 60
    // lies inside a row.
    const CPoint onAnna(60, anna->itemRect.center().y());
    const CPoint onEwa(60, ewa->itemRect.center().y());
    list.OnLButtonDown(0, onAnna);
    list.OnLButtonUp(0, onAnna);
    list.OnLButtonDblClk(0, onAnna);
    list.OnRButtonDown(0, onEwa);
    list.OnRButtonUp(0, onEwa);
    ASSERT_EQ(notices.size(), 5u);
    const UINT expected[] = {513, 514, 515, 516, 517};
    for (size_t index = 0; index < notices.size(); ++index)
        EXPECT_EQ(notices[index].message, expected[index]);
    EXPECT_EQ(notices[0].items, std::vector<CTreeNode*>{anna});
    EXPECT_EQ(notices[4].items, std::vector<CTreeNode*>{ewa});
    EXPECT_FALSE(anna->selected);
}

// A right click on an item that is already selected reports every selected item, in tree order.
TEST_F(ContactCtrlTest, RightClickOnASelectedItemKeepsTheSelectionAndReportsAllSelected)
{
    std::vector<Notice> notices;
    list.SetNotifyCallback([&](std::vector<CTreeNode*>& items, CWnd*, UINT message, CIconSet*, WPARAM, LPARAM) {
        notices.push_back({items, message});
    });
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    CTreeNode* ewa = Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom"));
    Paint();
    anna->selected = true;
    ewa->selected = true;
    const CPoint onEwa(60, ewa->itemRect.center().y());
    list.OnRButtonDown(0, onEwa);
    list.OnRButtonUp(0, onEwa);
    EXPECT_EQ(notices.back().items, (std::vector<CTreeNode*>{anna, ewa}));
}

// Without a callback a click on a group icon leaves the group expanded; once a callback is set,
// the same click collapses it and resets the icon's status to 0.
TEST_F(ContactCtrlTest, WithoutACallbackNothingIsNotifiedAndGroupIconsDoNotToggle)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    Paint();
    CTreeNode* group = anna->parent;
    const QPoint icon = group->FindIcon(QStringLiteral("IC/Group"))->area.center();
    list.OnLButtonDown(0, CPoint(icon.x(), icon.y()));
    EXPECT_TRUE(group->expanded);
    list.SetNotifyCallback([](std::vector<CTreeNode*>&, CWnd*, UINT, CIconSet*, WPARAM, LPARAM) {});
    list.OnLButtonDown(0, CPoint(icon.x(), icon.y()));
    EXPECT_FALSE(group->expanded);
    EXPECT_EQ(group->FindIcon(QStringLiteral("IC/Group"))->currentStatus, 0);
}

// Typing e then W selects the contact whose name begins with those letters, whatever their case.
TEST_F(ContactCtrlTest, SearchSelectsTheFirstMatchStopsAt21CharactersAndClearsOnItsTimer)
{
    Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    CTreeNode* ewa = Add(QStringLiteral("ewa"), QStringLiteral("Ewelina"), QStringLiteral("Dom"));
    Paint();
    for (const char c : {'e', 'W'})
        list.OnChar(static_cast<UINT>(c));
    EXPECT_TRUE(ewa->selected);
    EXPECT_TRUE(list.SearchFound());
    // Thirty characters are typed in all, but the text stops at 21 and nothing matches any more.
    for (int typed = 2; typed < 30; ++typed)
        list.OnChar('x');
    EXPECT_EQ(list.SearchText().size(), 21);
    EXPECT_FALSE(list.SearchFound());
    list.OnChar(VK_BACK);
    EXPECT_EQ(list.SearchText().size(), 20);
    // Tab is not added to the search text.
    list.OnChar(VK_TAB);
    EXPECT_EQ(list.SearchText().size(), 20);

    list.SendMessage(WM_TIMER, CContactCtrl::kSearchTimer);
    EXPECT_TRUE(list.SearchText().isEmpty());
}

// The timer restarts at every key: 5 s after the second key (8 s after the first) the text is
// still there, 7.5 s after it the text is gone.
TEST_F(ContactCtrlTest, SearchClearsSevenSecondsAfterTheLastKey)
{
    Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    list.OnChar('a');
    QTest::qWait(3000);
    list.OnChar('n');
    QTest::qWait(5000);
    EXPECT_EQ(list.SearchText(), QStringLiteral("an"));
    QTest::qWait(2500);
    EXPECT_TRUE(list.SearchText().isEmpty());
}

// From no selection, Down lands on the first contact rather than its group; once Dom is collapsed,
// Down skips its hidden contacts and goes to Praca.
TEST_F(ContactCtrlTest, ArrowsWalkTheVisibleTree)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    CTreeNode* ewa = Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom"));
    CTreeNode* jan = Add(QStringLiteral("jan"), QStringLiteral("Jan"), QStringLiteral("Praca"));
    CTreeNode* dom = anna->parent;
    CTreeNode* praca = jan->parent;
    Paint();
    auto selectedAfter = [&](UINT key) {
        list.OnKeyDown(key, 1, 0);
        std::vector<CTreeNode*> selected;
        list.GetSelectedItems(selected);
        return selected.size() == 1 ? selected.front() : nullptr;
    };
    EXPECT_EQ(selectedAfter(VK_DOWN), anna);
    EXPECT_EQ(selectedAfter(VK_DOWN), ewa);
    EXPECT_EQ(selectedAfter(VK_DOWN), praca);
    EXPECT_EQ(selectedAfter(VK_UP), ewa);
    EXPECT_EQ(selectedAfter(VK_UP), anna);
    EXPECT_EQ(selectedAfter(VK_UP), dom);
    EXPECT_EQ(selectedAfter(VK_LEFT), dom);
    EXPECT_FALSE(dom->expanded);
    EXPECT_EQ(selectedAfter(VK_DOWN), praca);
    EXPECT_EQ(selectedAfter(VK_UP), dom);
    EXPECT_EQ(selectedAfter(VK_RIGHT), dom);
    EXPECT_TRUE(dom->expanded);
    // Expanding also sets the group icon's status to 1.
    EXPECT_EQ(dom->FindIcon(QStringLiteral("IC/Group"))->currentStatus, 1);
}

TEST_F(ContactCtrlTest, EnterActsAsADoubleClickOnTheSelectedItem)
{
    std::vector<Notice> notices;
    list.SetNotifyCallback([&](std::vector<CTreeNode*>& items, CWnd*, UINT message, CIconSet*, WPARAM, LPARAM) {
        notices.push_back({items, message});
    });
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    Paint();
    anna->selected = true;
    list.OnKeyDown(VK_RETURN, 1, 0);
    ASSERT_EQ(notices.size(), 1u);
    // Enter gives the same code the double click gave in the click test above.
    EXPECT_EQ(notices[0].message, 515u);
    EXPECT_EQ(notices[0].items, std::vector<CTreeNode*>{anna});
}

TEST_F(ContactCtrlTest, NetworkFilterLeavesOutContactsOfOtherNetworks)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    m_netClass = QStringLiteral("GG");
    CTreeNode* ewa = Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom"));
    list.ShowFilterBar(true);
    EXPECT_TRUE(list.FilterBarShown());
    auto* networks = dynamic_cast<CComboBox*>(list.GetDlgItem(CContactCtrl::kNetworkCombo));
    ASSERT_NE(networks, nullptr);
    // The filter combo starts with the all-networks entry; the test adds and selects the GG entry
    // itself.
    EXPECT_EQ(networks->itemText(0), QStringLiteral("<Wszystkie>"));
    networks->addItem(QStringLiteral("GG"));
    networks->SetCurSel(networks->count() - 1);
    // Confirming hides the bar and sets the filter, which takes effect at the next paint.
    list.SendMessage(WM_COMMAND, CContactCtrl::kFilterOk);
    EXPECT_FALSE(list.FilterBarShown());
    EXPECT_EQ(list.NetworkFilter(), QStringLiteral("GG"));
    Paint();
    EXPECT_FALSE(anna->visible);
    EXPECT_TRUE(ewa->visible);
}

// Tab keeps focus in the list despite a focusable sibling; typed letters go to the search and
// Escape clears it.
TEST_F(ContactCtrlTest, TheListKeepsTheFocusOnTabAndTypingSearches)
{
    QWidget next(&parent);
    next.setFocusPolicy(Qt::StrongFocus);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_TRUE(list.hasFocus());
    QTest::keyClicks(&list, QStringLiteral("an"));
    EXPECT_EQ(list.SearchText(), QStringLiteral("an"));
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_TRUE(list.SearchText().isEmpty());
}

// Ctrl+A adds nothing to the search; plain F is typed rather than toggling the bar.
TEST_F(ContactCtrlTest, CtrlFTogglesTheFilterBarAndOtherCtrlKeysStayInTheList)
{
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(list.FilterBarShown());
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(list.SearchText().isEmpty());
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(list.FilterBarShown());
    QTest::keyClick(&list, Qt::Key_F);
    EXPECT_FALSE(list.FilterBarShown());
    EXPECT_EQ(list.SearchText(), QStringLiteral("f"));
}

// A quick hand (or xdotool) lets go of Ctrl before F: the key-up still completes the Ctrl+F its key-down began.
TEST_F(ContactCtrlTest, CtrlFTogglesTheFilterBarAlsoWhenCtrlGoesUpBeforeF)
{
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    list.setFocus();
    QTest::keyPress(&list, Qt::Key_F, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, &list, Qt::Key_Control, QString(), Qt::ControlModifier);
    QTest::keyRelease(&list, Qt::Key_F);
    EXPECT_TRUE(list.FilterBarShown());
    EXPECT_TRUE(list.SearchText().isEmpty());
    QTest::keyClick(&list, Qt::Key_F);
    EXPECT_TRUE(list.FilterBarShown()) << "F alone afterwards is typing";
}

// Counts the paint events of the widget it watches and runs `onFirstPaint` when the first arrives, before the widget
// paints.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    std::function<void()> onFirstPaint;

protected:
    // Returning false lets the watched widget handle the paint as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ++paints == 1 && onFirstPaint)
            onFirstPaint();
        return false;
    }
};

// Forty rows overflow the list, so the first paint has to show the scroll bar and keep rows left
// of it, in a single paint.
TEST_F(ContactCtrlTest, ALongListIsPaintedOnceBesideItsScrollBarWhichGoesWhenTheListGetsShort)
{
    std::vector<CTreeNode*> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(Add(QStringLiteral("c%1").arg(i), QStringLiteral("Contact %1").arg(i), QStringLiteral("Dom")));
    PaintCounter counter;
    list.installEventFilter(&counter);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::qWait(50);
    auto* bar = list.findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(counter.paints, 1);
    const CTreeNode* group = list.Root()->firstChild;
    EXPECT_LT(group->itemRect.right(), bar->geometry().left());

    // Only two contacts stay, which is too few for the bar to be needed.
    for (size_t i = 2; i < items.size(); ++i)
        list.DeleteItem(items[i], true);
    // The rows take the bar's room at the next paint, which a slow machine may not reach within a fixed wait.
    EXPECT_TRUE(WaitFor([&] { return !bar->isVisible() && group->itemRect.right() > bar->geometry().left(); }, 30000))
        << group->itemRect.right() << " vs " << bar->geometry().left();
}

// The A names are added from 30 down to 1, zero-padded so that text order matches number order;
// only the visible group A is sorted by the first paint.
TEST_F(ContactCtrlTest, TheFirstPaintSortsTheGroupsItShowsAndTheOthersRightAfter)
{
    // Thirty rows of "A" fill the list's 500 pixels, so "B" begins below them.
    for (int i = 30; i > 0; --i)
        Add(QStringLiteral("a%1").arg(i), QStringLiteral("A %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("A"));
    for (const char* name : {"Ewa", "Bob", "Ada"})
        Add(QString::fromLatin1(name), QString::fromLatin1(name), QStringLiteral("B"));
    CTreeNode* a = list.Root()->firstChild;
    CTreeNode* b = a->next;
    QStringList firstA;
    QStringList firstB;
    PaintCounter counter;
    list.installEventFilter(&counter);
    // Posted as the first paint begins, so it runs before whatever that paint posts.
    counter.onFirstPaint = [&] {
        QMetaObject::invokeMethod(
            &parent,
            [&] {
                firstA = Names(a);
                firstB = Names(b);
            },
            Qt::QueuedConnection);
    };
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::qWait(50);

    EXPECT_EQ(firstA.first(), QStringLiteral("A 01"));
    // When the first paint starts, group B still holds its insertion order.
    EXPECT_EQ(firstB, QStringList({QStringLiteral("Ewa"), QStringLiteral("Bob"), QStringLiteral("Ada")}));
    EXPECT_EQ(Names(b), QStringList({QStringLiteral("Ada"), QStringLiteral("Bob"), QStringLiteral("Ewa")}));
    // The second paint follows once the groups out of view have been sorted.
    EXPECT_EQ(counter.paints, 2);
    // B's first contact lies below B's own row, so the group was laid out after sorting.
    EXPECT_GT(b->firstChild->itemRect.top(), b->itemRect.top());
}

} // namespace
