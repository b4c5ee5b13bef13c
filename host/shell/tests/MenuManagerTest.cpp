/*
 * Exercises CMenuManager on top of RegistryFixture, whose event and function managers carry the
 * hooks and services the tests call. Each test starts with one stored menu at kStored, while
 * kBuilt is only assembled by BuildMenu. BuildMenu fires a rebuild event that RebuildHook answers
 * with the ids in hooks.idsToShow, then a completed event. Hooks and procedures are plain
 * functions, so they report through g_hooks and g_call, which SetUp points at the fixture's
 * members and TearDown clears once the manager is gone. Items are added through ItemRecord and
 * read back as captions with MenuTexts.
 */
#include "MenuManager.h"
#include "MenuTestSupport.h"
#include "RegistryFixture.h"

#include "sys/Module.h"
#include "zaq/zaqServiceNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

const QString kStored = QStringLiteral("Test/Stored");
const QString kBuilt = QStringLiteral("Test/Built");

// What the hooks of a test name and see; hooks are plain functions, so they reach it globally.
struct HookState
{
    QStringList idsToShow;
    int rebuilds = 0;
    int completions = 0;
    QString path;
    QString location;
    std::vector<QString> contactIds;
    CUIMenu* completedMenu = nullptr;
};
// Valid only between SetUp and TearDown.
HookState* g_hooks = nullptr;

int32_t RebuildHook(zaqWParam wParam, zaqLParam, void*)
{
    // The rebuild event carries its payload in wParam; only its context, its list and the list's
    // add operation are used.
    const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
    ++g_hooks->rebuilds;
    g_hooks->path = QString::fromUtf16(rebuild->context->menuPath);
    g_hooks->location = QString::fromUtf16(rebuild->context->location);
    g_hooks->contactIds.clear();
    for (int32_t index = 0; index < rebuild->context->count; ++index) {
        const char16_t* id = rebuild->context->contacts[index].contactId;
        // A null contact id, as from a null selection entry, is recorded as "<empty>" so tests can
        // see where it fell.
        g_hooks->contactIds.push_back(id != nullptr ? QString::fromUtf16(id) : QStringLiteral("<empty>"));
    }
    // The ids answered here decide which items the built menu shows; duplicates and ids of other
    // menus are passed on as given and left to the manager to drop.
    for (const QString& id : g_hooks->idsToShow)
        rebuild->ops.stringListAdd(rebuild->list, reinterpret_cast<const char16_t*>(id.utf16()));
    return 0;
}

int32_t CompletedHook(zaqWParam, zaqLParam lParam, void*)
{
    ++g_hooks->completions;
    // The completed event hands over the finished menu in lParam.
    g_hooks->completedMenu = reinterpret_cast<CUIMenu*>(lParam);
    return 0;
}

// What the last procedure call saw.
struct ProcCall
{
    int calls = 0;
    // Copied whole so tests can check size, flags, order, userData and the pointer fields as the
    // procedure received them.
    zaqMenuItem item{};
    QString itemId;
    QString caption;
    QString menuPath;
    QString location;
    std::vector<QString> contactIds;
    int32_t count = -1;
    // Run inside the procedure call, so a test can change the manager while its command is being
    // processed.
    std::function<void()> during;
};
ProcCall* g_call = nullptr;

int32_t RecordingProc(const zaqMenuItem* item, const zaqMenuContext* context, void*)
{
    ++g_call->calls;
    g_call->item = *item;
    g_call->itemId = QString::fromUtf16(item->itemId);
    g_call->caption = QString::fromUtf16(item->caption);
    g_call->menuPath = QString::fromUtf16(context->menuPath);
    g_call->location = QString::fromUtf16(context->location);
    g_call->count = context->count;
    g_call->contactIds.clear();
    for (int32_t index = 0; index < context->count; ++index) {
        const char16_t* id = context->contacts[index].contactId;
        g_call->contactIds.push_back(id != nullptr ? QString::fromUtf16(id) : QStringLiteral("<empty>"));
    }
    if (g_call->during)
        g_call->during();
    return 0;
}

int32_t ThrowingProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    // Lets a test see how ProcessCommand deals with an exception thrown out of a procedure.
    throw std::runtime_error("procedure failed");
}

class MenuManagerTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the event and function managers used below come from
        // it.
        RegistryFixture::SetUp();
        g_hooks = &hooks;
        g_call = &call;
        // The hooks go in before any menu exists, so every BuildMenu in a test is seen.
        g_pEventManager->HookEvent(ZAQ_EVENT_MENU_REBUILD, RebuildHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_MENU_COMPLETED, CompletedHook);
        menus = std::make_unique<CMenuManager>();
        menus->AddMenu(kStored, 1, 0, 1);
    }
    void TearDown() override
    {
        // The manager is destroyed while g_hooks and g_call still point at live members; only then
        // are the globals cleared and the base fixture torn down.
        menus.reset();
        g_hooks = nullptr;
        g_call = nullptr;
        RegistryFixture::TearDown();
    }

    int32_t Add(const QString& path, const QString& id, int32_t order, uint32_t flags = 0,
                const QString& subMenu = QString())
    {
        // The caption is the id itself, so MenuTexts results read as item ids.
        ItemRecord item(path, id, id, order, flags, subMenu);
        return menus->AddItem(item.record);
    }
    HMENU StoredLive() const { return menus->FindMenu(kStored)->GetSafeHmenu(); }
    QStringList Build(const QStringList& shown, const MenuSelection& selection = {})
    {
        hooks.idsToShow = shown;
        CUIMenu* built = menus->BuildMenu(kBuilt, QStringLiteral("ZAQ/Loc/MainWND"), 0, selection);
        return built != nullptr ? MenuTexts(built->GetSafeHmenu()) : QStringList{QStringLiteral("<none>")};
    }

    HookState hooks;
    ProcCall call;
    std::unique_ptr<CMenuManager> menus;
};

TEST_F(MenuManagerTest, CommandIdsCountFrom8701AndAreNeverReused)
{
    // Removing 8701 does not free it: the next item, in another menu, gets 8702.
    EXPECT_EQ(Add(kStored, "a", 0), 8701);
    ItemRecord first(kStored, "a", "a", 0);
    menus->RemoveItem(first.record);
    EXPECT_EQ(Add(kBuilt, "b", 0), 8702);
    EXPECT_EQ(Add(kStored, "c", 0), 8703);
    EXPECT_EQ(menus->GetCommandId(kBuilt, "b"), 8702);
    // a was removed, and it was under kStored anyway; an unknown menu path also answers 0.
    EXPECT_EQ(menus->GetCommandId(kBuilt, "a"), 0);
    EXPECT_EQ(menus->GetCommandId("Unknown", "b"), 0);
}

TEST_F(MenuManagerTest, EqualOrdersKeepTheirAddingOrderAndTheLiveMenuFollowsTheList)
{
    // Higher orders come first; the three items of order 10 keep the order they were added in, so
    // third lands after second even though higher and lower were added in between.
    Add(kStored, "first", 10);
    Add(kStored, "second", 10);
    Add(kStored, "higher", 20);
    Add(kStored, "lower", -5);
    Add(kStored, "third", 10);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"higher", "first", "second", "third", "lower"}));
}

TEST_F(MenuManagerTest, StoredItemsCarryGrayedDefaultAndSeparatorFlags)
{
    Add(kStored, "plain", 3);
    Add(kStored, "grayed", 2, zaqMenuItemGrayed);
    Add(kStored, "sep", 1, zaqMenuItemSeparator);
    Add(kStored, "default", 0, zaqMenuItemDefault);
    const HMENU live = StoredLive();
    // Positions follow order, so plain (3) is at 0 and default (0) at 3, and each flag shows up as
    // its menu state.
    EXPECT_EQ(GetMenuState(live, 0, MF_BYPOSITION), 0u);
    EXPECT_EQ(GetMenuState(live, 1, MF_BYPOSITION), MF_GRAYED);
    EXPECT_EQ(GetMenuState(live, 2, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(live, 3, MF_BYPOSITION), MF_DEFAULT);
    EXPECT_EQ(GetMenuItemID(live, 3), static_cast<UINT>(menus->GetCommandId(kStored, "default")));
}

TEST_F(MenuManagerTest, PopupWithoutItsSubMenuAnswers0AndLaterItemsStillLandInPlace)
{
    Add(kStored, "top", 30);
    // A popup whose sub-menu path is not a menu answers 0 but still stays in the list.
    EXPECT_EQ(Add(kStored, "orphan", 20, zaqMenuItemPopup, "Test/Missing"), 0);
    Add(kStored, "bottom", 10);
    // middle must land between top and bottom, so its live position has to skip the orphan.
    Add(kStored, "middle", 15);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"top", "middle", "bottom"}));
    ItemRecord middle(kStored, "middle", "", 0);
    menus->RemoveItem(middle.record);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"top", "bottom"}));
    // The orphan is still in the list, so the registry sees it, but the live menu never did.
    EXPECT_NE(menus->GetCommandId(kStored, "orphan"), 0);
}

TEST_F(MenuManagerTest, PopupOfAStoredMenuShowsTheSubMenuWithoutOwningIt)
{
    menus->AddMenu("Test/Sub", 1, 0, 1);
    Add("Test/Sub", "inner", 0);
    // A popup item of a stored menu names its sub-menu path in the last argument; the item's own
    // id is the caption here.
    EXPECT_NE(Add(kStored, "&Sub", 0, zaqMenuItemPopup, "Test/Sub"), 0);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"&Sub>"}));
    // The live popup is the sub-menu's own HMENU, not a copy.
    EXPECT_EQ(GetSubMenu(StoredLive(), 0), menus->FindMenu("Test/Sub")->GetSafeHmenu());

    // The sub-menu goes with its id; the stored menu is left in step and each menu is freed once.
    menus->RemoveItemsById("Test/Sub");
    // Only "after" shows because the popup item went with the sub-menu; adding at -1 also checks
    // that the live positions still agree.
    Add(kStored, "after", -1);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"after"}));
}

TEST_F(MenuManagerTest, StoredMenuWhoseSubMenuGoesUnderAnotherIdStaysInStep)
{
    menus->AddMenu("Test/Sub", 1, 0, 1);
    Add(kStored, "before", 10);
    Add(kStored, "pop", 5, zaqMenuItemPopup, "Test/Sub");
    Add(kStored, "after", 0);
    // Removing the sub-menu takes the popup item out of kStored, and before and after keep their
    // places.
    menus->RemoveItemsById("Test/Sub");
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"before", "after"}));
    // Adding last and then removing after both depend on the live positions matching the list now
    // that pop is gone.
    Add(kStored, "last", -10);
    ItemRecord after(kStored, "after", "", 0);
    menus->RemoveItem(after.record);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"before", "last"}));
}

TEST_F(MenuManagerTest, BuiltMenusPutSeparatorsBetweenGroupsOfShownItems)
{
    struct Case
    {
        std::vector<std::pair<QString, int32_t>> items;
        QStringList expected;
    };
    // Each row lists items with orders from high to low and the captions expected, with "-" for a
    // separator; 3000 and 2999 stay together, and 1000 and 0 or 0 and -2000 get no separator, so
    // the rows pin down where separators go.
    const Case cases[] = {
        {{{"a", 3000}, {"b", 1997}}, {"a", "-", "b"}},
        {{{"a", 1000}, {"b", 0}}, {"a", "b"}},
        {{{"a", 0}, {"b", -2000}}, {"a", "b"}},
        {{{"a", 3000}, {"b", 2999}, {"c", 994}, {"d", -990}}, {"a", "b", "-", "c", "-", "d"}},
    };
    for (const Case& test : cases) {
        // A fresh manager for each case keeps earlier items and command ids out of the next row.
        menus = std::make_unique<CMenuManager>();
        QStringList ids;
        for (const auto& [id, order] : test.items) {
            Add(kBuilt, id, order);
            ids << id;
        }
        // Every added id is named, so the result can differ from the input only by separators.
        EXPECT_EQ(Build(ids), test.expected) << ids.join(',').toStdString();
    }
}

TEST_F(MenuManagerTest, BuiltMenusShowOnlyNamedItemsOnceAndNeverSeparatorBeforeASeparatorItem)
{
    // hidden is never named, elsewhere is named but lives in kStored, and a is named twice; the
    // sep item stands alone between a and b with no added separator before it, and grayed at 40
    // joins b without one.
    Add(kBuilt, "a", 3000);
    Add(kBuilt, "sep", 1500, zaqMenuItemSeparator);
    Add(kBuilt, "b", 1000);
    Add(kBuilt, "hidden", 50);
    Add(kBuilt, "grayed", 40, zaqMenuItemGrayed | zaqMenuItemDefault);
    Add(kStored, "elsewhere", 0);
    EXPECT_EQ(Build({"a", "a", "sep", "b", "elsewhere", "grayed"}), (QStringList{"a", "-", "b", "grayed"}));
    // Shown items follow their orders, not the order the hook names them in; without the sep item
    // a separator still parts a and b.
    EXPECT_EQ(Build({"b", "a"}), (QStringList{"a", "-", "b"}));
}

TEST_F(MenuManagerTest, BuildFiresBothEventsWithTheSelectionAndKeepsTheMenuUntilDestroyed)
{
    Add(kBuilt, "a", 0);
    FakeListItem alice("alice", "TEST", 1);
    // The null second entry of the selection reaches the hook as a null contact id.
    const QStringList texts = Build({"a"}, {&alice, nullptr});
    EXPECT_EQ(texts, (QStringList{"a"}));
    EXPECT_EQ(hooks.rebuilds, 1);
    EXPECT_EQ(hooks.completions, 1);
    EXPECT_EQ(hooks.path, kBuilt);
    EXPECT_EQ(hooks.location, "ZAQ/Loc/MainWND");
    EXPECT_EQ(hooks.contactIds, (std::vector<QString>{"alice", "<empty>"}));
    // The built menu stays with the manager and is counted until DestroyBuiltMenus frees it.
    EXPECT_EQ(menus->BuiltMenuCount(), 1u);
    menus->DestroyBuiltMenus();
    EXPECT_EQ(menus->BuiltMenuCount(), 0u);
}

TEST_F(MenuManagerTest, BuildingAStoredPathAnswersItsLiveMenuWithoutEventsAndAnUnknownPathNull)
{
    // A stored path returns its live menu as it is and fires no rebuild event.
    EXPECT_EQ(menus->BuildMenu(kStored, "loc", 0, {}), menus->FindMenu(kStored));
    EXPECT_EQ(hooks.rebuilds, 0);
    // An unknown path still fires the rebuild event, but it returns null and fires no completed
    // event.
    EXPECT_EQ(menus->BuildMenu("Test/Unknown", "loc", 0, {}), nullptr);
    EXPECT_EQ(hooks.rebuilds, 1);
    EXPECT_EQ(hooks.completions, 0);
}

TEST_F(MenuManagerTest, PopupItemsOfBuiltMenusNestTheMenuOfTheirIdAndAMenuNeverNestsItself)
{
    // A popup item of a built menu names the menu to nest by its id.
    Add(kBuilt, "Test/Nested", 10, zaqMenuItemPopup);
    Add("Test/Nested", "inner", 0);
    // Popups naming the built menu itself, or a path with nothing in it, are left out of the
    // result.
    Add(kBuilt, kBuilt, 5, zaqMenuItemPopup);
    Add(kBuilt, "Test/Nothing", 4, zaqMenuItemPopup);
    // The hook gives the same list to every rebuild, so inner is named for both menus but shows
    // only in Test/Nested, where it was added.
    hooks.idsToShow = {"Test/Nested", "inner", kBuilt, "Test/Nothing"};
    CUIMenu* built = menus->BuildMenu(kBuilt, "loc", 0, {});
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(MenuTexts(built->GetSafeHmenu()), (QStringList{"Test/Nested>"}));
    EXPECT_EQ(MenuTexts(GetSubMenu(built->GetSafeHmenu(), 0)), (QStringList{"inner"}));
    // Both are in the list of built menus and are freed once each.
    EXPECT_EQ(menus->BuiltMenuCount(), 2u);
    menus->DestroyBuiltMenus();
}

TEST_F(MenuManagerTest, RemoveTakesTheFirstItemOfAnIdAndRemoveItemsByIdTakesThemAll)
{
    Add(kStored, "dup", 2);
    Add(kBuilt, "dup", 1);
    Add(kStored, "keep", 1);
    // With an empty path, the first item with id dup, the one in kStored, is removed and the later
    // kBuilt one stays.
    ItemRecord dup(QString(), "dup", "", 0);
    menus->RemoveItem(dup.record);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"keep"}));
    EXPECT_NE(menus->GetCommandId(kBuilt, "dup"), 0);

    Add(kStored, "dup", 3);
    // A menu whose path equals the id, to show that RemoveItemsById drops menus as well as items.
    menus->AddMenu("dup", 1, 0, 1);
    // Removes every item with id dup in any menu, and the menu at path dup.
    menus->RemoveItemsById("dup");
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"keep"}));
    EXPECT_EQ(menus->GetCommandId(kBuilt, "dup"), 0);
    EXPECT_EQ(menus->FindMenu("dup"), nullptr);
}

TEST_F(MenuManagerTest, ModifyChangesOnlyWhatItsFlagsName)
{
    Add(kStored, "other", 5);
    Add(kStored, "item", 0);
    // Flags 0 change nothing, even with a new caption and order 99 in the record, yet the call
    // answers 1.
    ItemRecord change(kStored, "item", "Changed", 99, 0);
    EXPECT_EQ(menus->ModifyItem(change.record), 1);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"other", "item"}));
    change.record.flags = zaqMenuModifyCaption;
    // With only the caption flag the caption changes, but order 99 is still ignored, so item stays
    // after other.
    EXPECT_EQ(menus->ModifyItem(change.record), 1);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"other", "Changed"}));
    // The item keeps its command id: 8701 went to other and 8702 to item.
    EXPECT_EQ(menus->GetCommandId(kStored, "item"), 8702);
    ItemRecord wrongMenu(kBuilt, "item", "x", 0, zaqMenuModifyCaption);
    // item is not under kBuilt, so nothing matches and the call answers 0.
    EXPECT_EQ(menus->ModifyItem(wrongMenu.record), 0);
}

TEST_F(MenuManagerTest, ClearRemovesTheModulesItemsAndThoseWhoseProcedureLiesInItsCode)
{
    // Its address is both the module of owned and the argument given to the clear service.
    int moduleToken = 0;
    ItemRecord owned(kStored, "owned", "owned", 3);
    owned.record.module = &moduleToken;
    menus->AddItem(owned.record);
    ItemRecord host(kStored, "host", "host", 2);
    menus->AddItem(host.record);
    ItemRecord coded(kBuilt, "coded", "coded", 1);
    coded.record.proc = RecordingProc;
    menus->AddItem(coded.record);

    // A 0 module clears nothing, so both stored items remain.
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_CLEAR, 0, 0);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"owned", "host"}));

    // Clearing by owned's module removes only owned; coded, which has no module, still builds.
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_CLEAR, reinterpret_cast<zaqWParam>(&moduleToken), 0);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"host"}));
    EXPECT_EQ(Build({"coded"}), (QStringList{"coded"}));

    // coded's procedure lies in the module that holds RecordingProc, so it goes; host has no
    // procedure and stays.
    menus->RemoveModuleItems(ModuleFromAddress(reinterpret_cast<const void*>(&RecordingProc)));
    EXPECT_EQ(Build({"coded"}), QStringList{});
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"host"}));
}

TEST_F(MenuManagerTest, ProcessCommandHandsTheProcedureTheItemAndItsContext)
{
    ItemRecord item(kStored, "run", "&Run", 7, zaqMenuItemGrayed);
    item.record.proc = RecordingProc;
    item.record.userData = &call;
    // Set on the record, yet the procedure sees a null iconId, as checked below.
    item.record.iconId = u"Unknown/Image";
    const int32_t command = menus->AddItem(item.record);
    ItemRecord plain(kStored, "plain", "plain", 0);
    const int32_t plainCommand = menus->AddItem(plain.record);

    FakeListItem alice("alice", "TEST", 1);
    // Answers 1 when the command is handled; the selection becomes the context's contacts.
    EXPECT_EQ(menus->ProcessCommand(command, 0, "ZAQ/Loc/Tab", {&alice}), 1);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.item.size, 88u);
    EXPECT_EQ(call.itemId, "run");
    EXPECT_EQ(call.caption, "&Run");
    EXPECT_EQ(call.item.flags, static_cast<uint32_t>(zaqMenuItemGrayed));
    EXPECT_EQ(call.item.order, 7);
    EXPECT_EQ(call.item.userData, &call);
    // The item copy given to the procedure carries null menuPath and iconId; the path arrives
    // through the context instead.
    EXPECT_EQ(call.item.menuPath, nullptr);
    EXPECT_EQ(call.item.iconId, nullptr);
    EXPECT_EQ(call.menuPath, kStored);
    EXPECT_EQ(call.location, "ZAQ/Loc/Tab");
    EXPECT_EQ(call.contactIds, (std::vector<QString>{"alice"}));

    // An item without a procedure still counts as handled, while an unknown command id answers 0,
    // and neither one reaches the procedure.
    EXPECT_EQ(menus->ProcessCommand(plainCommand, 0, "loc", {}), 1);
    EXPECT_EQ(menus->ProcessCommand(1, 0, "loc", {}), 0);
    EXPECT_EQ(call.calls, 1);
}

TEST_F(MenuManagerTest, ProcessCommandWarnsOfAnEmptySelectionEntry)
{
    ItemRecord item(kStored, "run", "run", 0);
    item.record.proc = RecordingProc;
    const int32_t command = menus->AddItem(item.record);
    // A null selection entry is still passed on as a null contact id, and the command is handled.
    EXPECT_EQ(menus->ProcessCommand(command, 0, "loc", {nullptr}), 1);
    EXPECT_EQ(call.contactIds, (std::vector<QString>{"<empty>"}));
    EXPECT_EQ(log.LinesWithTag("MMSS"),
              QStringList{"WARNING: Empty pNode @ CCommandProcessor, this is unexpected and very, very, very bad."});
    ASSERT_EQ(log.LinesWithTag(QString()).size(), 1);
}

TEST_F(MenuManagerTest, AThrowingProcedureIsCaughtLoggedAndCountsAsHandled)
{
    ItemRecord item(kStored, "boom", "boom", 0);
    item.record.proc = ThrowingProc;
    const int32_t command = menus->AddItem(item.record);
    // The exception does not escape: ProcessCommand answers 1 and logs a single MMSS line naming
    // the item, at level 0.
    EXPECT_EQ(menus->ProcessCommand(command, 0, "loc", {}), 1);
    ASSERT_EQ(log.LinesWithTag("MMSS").size(), 1);
    EXPECT_TRUE(log.LinesWithTag("MMSS").front().contains("boom"));
    EXPECT_EQ(log.lines.back().level, 0);
}

TEST_F(MenuManagerTest, AProcedureMayRemoveItsOwnItem)
{
    ItemRecord item(kStored, "self", "self", 0);
    item.record.proc = RecordingProc;
    const int32_t command = menus->AddItem(item.record);
    // The procedure removes its own item while ProcessCommand is still running it.
    call.during = [this] { menus->RemoveItemsById("self"); };
    EXPECT_EQ(menus->ProcessCommand(command, 0, "loc", {}), 1);
    // The call saw the item whole, and afterwards the stored menu is empty.
    EXPECT_EQ(call.itemId, "self");
    EXPECT_EQ(MenuTexts(StoredLive()), QStringList{});
}

TEST_F(MenuManagerTest, JunctionsNestTheBuiltMenuWithItsFirstItemAsData)
{
    Add(kBuilt, "a", 0);
    hooks.idsToShow = {"a"};
    FakeListItem alice("alice", "TEST", 1);
    FakeListItem bob("bob", "TEST", 1);
    void* items[] = {&alice, &bob};
    // A parent popup owned by the test, into which junctions add their item.
    CUIMenu parent;
    parent.CreatePopupMenu();

    zaqMenuJunction junction{};
    junction.size = sizeof(zaqMenuJunction);
    junction.caption = u"Alice";
    junction.location = u"Test/Loc";
    junction.path = u"Test/Built";
    // With no items the junction adds nothing, so the parent stays empty.
    junction.count = 0;
    junction.items = items;
    menus->AddJunction(junction, &parent);
    EXPECT_EQ(parent.GetMenuItemCount(), 0);

    // An unknown path adds nothing, even with items.
    junction.path = u"Test/Unknown";
    junction.count = 2;
    menus->AddJunction(junction, &parent);
    EXPECT_EQ(parent.GetMenuItemCount(), 0);

    junction.path = u"Test/Built";
    // Through the service and with both items, the built menu goes under the caption as a popup.
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_ADD_JUNCTION, reinterpret_cast<zaqWParam>(&junction),
                                    reinterpret_cast<zaqLParam>(&parent));
    EXPECT_EQ(hooks.location, "Test/Loc");
    EXPECT_EQ(hooks.contactIds, (std::vector<QString>{"alice", "bob"}));
    EXPECT_EQ(MenuTexts(parent.GetSafeHmenu()), (QStringList{"Alice>"}));
    // The popup item's data is the first item, not bob.
    EXPECT_EQ(GetMenuItemData(parent.GetSafeHmenu(), 0), reinterpret_cast<UINT_PTR>(&alice));
    MENUINFO parentInfo;
    MENUINFO builtInfo;
    GetMenuInfo(parent.GetSafeHmenu(), &parentInfo);
    GetMenuInfo(GetSubMenu(parent.GetSafeHmenu(), 0), &builtInfo);
    // Both menus get notify-by-position style, and only the built menu carries the first item as
    // its menu data.
    EXPECT_EQ(parentInfo.dwStyle, MNS_NOTIFYBYPOS);
    EXPECT_EQ(parentInfo.dwMenuData, 0u);
    EXPECT_EQ(builtInfo.dwStyle, MNS_NOTIFYBYPOS);
    EXPECT_EQ(builtInfo.dwMenuData, reinterpret_cast<UINT_PTR>(&alice));

    // The parent goes first here: the built menu stays the registry's and is freed once, by it.
    parent.DestroyMenu();
    menus->DestroyBuiltMenus();
}

TEST_F(MenuManagerTest, ServicesAddRemoveModifyAndAppendDynamicSeparators)
{
    ItemRecord item(kStored, "svc", "svc", 0);
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item.record), 0);
    ItemRecord change(kStored, "svc", "renamed", 0, zaqMenuModifyCaption);
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_MODIFY, reinterpret_cast<zaqWParam>(&change.record), 0);
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"renamed"}));
    // Adding dynamically with a record leaves the stored menu's captions unchanged.
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_ADD_DYNAMIC, reinterpret_cast<zaqWParam>(&item.record),
                                    reinterpret_cast<zaqLParam>(menus->FindMenu(kStored)));
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"renamed"}));
    // With no record, the call appends a separator to the given menu.
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_ADD_DYNAMIC, 0,
                                    reinterpret_cast<zaqLParam>(menus->FindMenu(kStored)));
    EXPECT_EQ(MenuTexts(StoredLive()), (QStringList{"renamed", "-"}));
    // Remove takes the item out, so its command id can no longer be found.
    g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_REMOVE, reinterpret_cast<zaqWParam>(&item.record), 0);
    EXPECT_EQ(menus->GetCommandId(kStored, "svc"), 0);
}

} // namespace
