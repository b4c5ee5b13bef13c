/*
 * Tests the contact-list services that protocols call through the function manager: adding,
 * finding and deleting contacts, presence reports, overlays, avatars, enumeration and per-protocol
 * bulk actions. The fixture registers the services over a getter that answers null while
 * `available` is false, so the same calls can be checked with and without a list. Popup captions
 * are collected in `popups`, and sound events reach SoundHook, which records their kinds in
 * g_sounds. Contacts are added through the service itself, so the returned handle is the one later
 * calls pass back.
 */
#include "ContactListFixture.h"
#include "ContactListServices.h"
#include "RecordingRouter.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "ProtocolManager.h"
#include "zaq/zaqContactList.h"

#include <QComboBox>
#include <QDateTime>
#include <QTemporaryDir>

namespace {

std::vector<int32_t> g_sounds;
// Expects a 24-byte event for contact "anna" and records its kind, so tests can assert the order
// of sounds.
int32_t SoundHook(zaqWParam wParam, zaqLParam, void*)
{
    const auto* sound = reinterpret_cast<const zaqSoundEvent*>(wParam);
    EXPECT_EQ(sound->size, 24u);
    EXPECT_EQ(QString::fromUtf16(sound->contact->contactId), QStringLiteral("anna"));
    g_sounds.push_back(sound->kind);
    return 0;
}

class ContactListServicesTest : public ContactListFixture
{
protected:
    void SetUp() override
    {
        ContactListFixture::SetUp();
        // Cleared each run because the sound list is shared by all tests.
        g_sounds.clear();
        // Letting the getter answer null lets the last test check that every service answers 0
        // when there is no list.
        registerContactListServices([this] { return available ? &list : nullptr; });
        SetContactPopupProc(
            [this](const CGraphEntry*, const QString& caption, CTreeNode*, const QString&) { popups << caption; });
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, SoundHook);
    }
    void TearDown() override
    {
        SetContactPopupProc(nullptr);
        unregisterContactListServices();
        ContactListFixture::TearDown();
    }

    zaqResult Call(const char16_t* service, zaqWParam wParam, zaqLParam lParam = 0)
    {
        return g_pFunctionManager->CallService(service, wParam, lParam);
    }

    // Adds the contact with list state 2 and checks that the returned handle equals the one the
    // service wrote into record.item. It then attaches a TEST/Icon slot, which the presence tests
    // read back.
    CTreeNode* AddThroughService(const QString& id, const QString& group = QStringLiteral("Dom"))
    {
        zaqContact record = Record(id, id, group, 2);
        const zaqResult handle = Call(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&record));
        EXPECT_EQ(reinterpret_cast<void*>(handle), record.item);
        auto* item = reinterpret_cast<CTreeNode*>(handle);
        zaqContactIcon icon{};
        icon.size = sizeof(icon);
        icon.iconSet = u"TEST/Icon";
        icon.flags = zaqContactIconValid;
        EXPECT_EQ(Call(ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, handle, reinterpret_cast<zaqLParam>(&icon)), 1);
        return item;
    }

    // Always reports for anna on TEST net 1, whatever item is passed; the item goes in lParam. A
    // null resource name sends no resource, and the description is kept alive by the fixture for
    // the call.
    zaqResult Presence(CTreeNode* item, int32_t status, const char16_t* resourceName, const QString& description = {},
                       uint32_t flags = 0)
    {
        zaqContactId contact{};
        contact.contactId = u"anna";
        contact.netClass = u"TEST";
        contact.netId = 1;
        zaqContactResource resource{};
        resource.size = sizeof(resource);
        resource.name = resourceName;
        zaqPresence presence{};
        presence.size = sizeof(presence);
        presence.contact = &contact;
        presence.status = status;
        presence.description = Keep(description);
        presence.resource = resourceName != nullptr ? &resource : nullptr;
        presence.flags = flags;
        return Call(ZAQ_SERVICE_CTL_SET_CONTACT_STATE, reinterpret_cast<zaqWParam>(&presence),
                    reinterpret_cast<zaqLParam>(item));
    }

    bool available = true;
    QStringList popups;
};

// A null id and modify calls given 1 and 1 all answer 0.
TEST_F(ContactListServicesTest, FndContactAnswersTheHandleThatAddContactWrote)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    zaqContactId id{};
    id.contactId = u"anna";
    id.netClass = u"TEST";
    id.netId = 1;
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&id)), reinterpret_cast<zaqResult>(anna));
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_FND_CONTACT, 0), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_MOD_CONTACT, 1, 1), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_MOD_CONTACT_ICON, 1, 1), 0);
}

// One presence report asks the router for one retitle, naming anna's item.
TEST_F(ContactListServicesTest, APresenceReportRetitlesTheContactsConversation)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    RecordingRouter router;
    EXPECT_EQ(Presence(anna, 4, nullptr, QStringLiteral("zaraz wracam")), 1);
    EXPECT_EQ(router.calls, QStringList{u"title"_qs});
    EXPECT_EQ(router.items, std::vector<IContactListItem*>{anna});
}

// A and B are reported at 4 and 1, and B's status 1 is shown. The report for "b" at 7 takes B out
// of the choice, so A's status 4 and description show, and the icon's status image is 4 - 1 = 3
// through the set's map.
TEST_F(ContactListServicesTest, ThePreferredResourceDecidesTheShownStatus)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    EXPECT_EQ(Presence(anna, 4, u"A", QStringLiteral("z A")), 1);
    EXPECT_EQ(Presence(anna, 1, u"B", QStringLiteral("z B")), 1);
    EXPECT_EQ(anna->status, 1);
    EXPECT_EQ(Presence(anna, 7, u"b"), 1);
    EXPECT_EQ(anna->status, 4);
    EXPECT_EQ(anna->description, QStringLiteral("z A"));
    EXPECT_EQ(anna->listState, 1);
    EXPECT_EQ(anna->FindIcon(QStringLiteral("TEST/Icon"))->currentStatus, 3);
}

// Going online from offline (state 2 to 2) sounds kind 1 with a popup, and later 1 sounds kind 2
// with none. The no-online-notice flag suppresses the popup, and so does a login at the current
// second, while a login 11 seconds back lets the popup through.
TEST_F(ContactListServicesTest, ComingOnlineSoundsAndPopsUpUnlessJustLoggedInOrAskedNotTo)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    Presence(anna, 2, nullptr);
    EXPECT_EQ(g_sounds, std::vector<int32_t>{1});
    EXPECT_EQ(popups, QStringList{QStringLiteral("anna (# anna)")});
    Presence(anna, 1, nullptr);
    EXPECT_EQ(g_sounds, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(popups.size(), 1);

    Presence(anna, 7, nullptr);
    Presence(anna, 1, nullptr, QString(), zaqPresenceNoOnlineNotice);
    EXPECT_EQ(g_sounds.back(), 2);
    EXPECT_EQ(popups.size(), 1);

    CProtocolManager protocols;
    g_pProtocolManager = &protocols;
    zaqProtocol account{};
    account.size = sizeof(account);
    account.netClass = u"TEST";
    account.name = u"Test";
    protocols.AddProtocol(&account);
    // Finding the account by net class and its assigned net id gives the protocol record whose
    // login time the service reads.
    protocols.Find(QStringLiteral("TEST"), account.netId)->loginTime = QDateTime::currentSecsSinceEpoch();
    Presence(anna, 7, nullptr);
    Presence(anna, 1, nullptr);
    EXPECT_EQ(g_sounds.back(), 1);
    EXPECT_EQ(popups.size(), 1);
    protocols.Find(QStringLiteral("TEST"), account.netId)->loginTime = QDateTime::currentSecsSinceEpoch() - 11;
    Presence(anna, 7, nullptr);
    Presence(anna, 1, nullptr);
    EXPECT_EQ(popups.size(), 2);
    g_pProtocolManager = nullptr;
}

// A description shows overlay 0 and no description clears it to -1. Overlay code 1 maps to index 0
// through the set's table; code 5 has no entry and leaves the overlay at 0; a null item answers 0.
TEST_F(ContactListServicesTest, ADescriptionShowsTheOverlayAndOverlayCodesChooseFromTheSetsTable)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    CIconSet* slot = anna->FindIcon(QStringLiteral("TEST/Icon"));
    Presence(anna, 1, nullptr, QStringLiteral("opis"));
    EXPECT_EQ(slot->currentOverlay, 0);
    Presence(anna, 1, nullptr);
    EXPECT_EQ(slot->currentOverlay, -1);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_OVERLAY_STATE, 1, reinterpret_cast<zaqLParam>(anna)), 1);
    EXPECT_EQ(slot->currentOverlay, 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_OVERLAY_STATE, 5, reinterpret_cast<zaqLParam>(anna)), 1);
    EXPECT_EQ(slot->currentOverlay, 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_OVERLAY_STATE, 1, 0), 0);
}

// The first load answers 1 and takes the 20-pixel width, and loading the same file again answers
// 2. A missing file answers 1 each time, logs one ZQAV line per attempt and leaves no avatar.
TEST_F(ContactListServicesTest, SetAvatarLoadsOnceAndLogsFilesThatDoNotLoad)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/a.png");
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    const std::u16string file = path.toStdU16String();
    zaqAvatar avatar{};
    avatar.size = sizeof(avatar);
    avatar.file = file.c_str();
    avatar.item = anna;
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar)), 1);
    EXPECT_EQ(anna->avatar.GetWidth(), 20);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar)), 2);

    const std::u16string missing = (folder.path() + QStringLiteral("/none.png")).toStdU16String();
    avatar.file = missing.c_str();
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar)), 1);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("ZQAV")).size(), 2);
    EXPECT_FALSE(anna->avatar.IsValid());
}

// The callback fails the test if called, so the check shows an empty list is walked without any
// call.
TEST_F(ContactListServicesTest, EnContactsOnAnEmptyListCallsNothingAndAnswersZero)
{
    zaqContactEnum walk{sizeof(zaqContactEnum),
                        [](zaqContact*, uintptr_t) -> intptr_t {
                            ADD_FAILURE();
                            return 0;
                        },
                        0};
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_EN_CONTACTS, reinterpret_cast<zaqWParam>(&walk)), 0);
}

// Deleting answers 0 yet removes the item. Every later call given the old handle, including a
// second delete, a presence report and an avatar, is answered 0.
TEST_F(ContactListServicesTest, StaleHandlesAreAnsweredAsNoItem)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    const auto handle = reinterpret_cast<zaqWParam>(anna);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_DEL_CONTACT, handle), 0);
    EXPECT_FALSE(list.IsLiveItem(anna));
    zaqContactIcon icon{};
    icon.size = sizeof(icon);
    icon.iconSet = u"TEST/Icon";
    icon.flags = zaqContactIconValid;
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, handle, reinterpret_cast<zaqLParam>(&icon)), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_DEL_CONTACT_ICON, handle, reinterpret_cast<zaqLParam>(&icon)), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_DEL_CONTACT, handle), 0);
    EXPECT_EQ(Presence(anna, 1, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_OVERLAY_STATE, 1, static_cast<zaqLParam>(handle)), 0);
    zaqAvatar avatar{};
    avatar.size = sizeof(avatar);
    avatar.file = u"/nowhere.png";
    avatar.item = anna;
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar)), 0);
}

// The combo gets both groups in order, "Praca" second. A destroyed combo's old pointer and a
// widget that is not a combo box both answer 0.
TEST_F(ContactListServicesTest, EnumGroupsFillsOnlyALiveComboBox)
{
    AddThroughService(QStringLiteral("anna"), QStringLiteral("Dom"));
    AddThroughService(QStringLiteral("ewa"), QStringLiteral("Praca"));
    auto combo = std::make_unique<QComboBox>();
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_ENUM_GROUPS_HWND, reinterpret_cast<zaqWParam>(combo.get())), 1);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Praca"));
    const auto stale = reinterpret_cast<zaqWParam>(combo.get());
    combo.reset();
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_ENUM_GROUPS_HWND, stale), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_ENUM_GROUPS_HWND, reinterpret_cast<zaqWParam>(&list)), 0);
}

// Setting TEST net 1 offline sets status 7, clears the description and resources, and sets the
// icon to image 6. Deleting for another net class leaves anna alone, while deleting for TEST
// removes her.
TEST_F(ContactListServicesTest, OffAndDeleteActOnOneProtocolAndNoListAnswersZero)
{
    CTreeNode* anna = AddThroughService(QStringLiteral("anna"));
    Presence(anna, 1, u"A", QStringLiteral("opis"));
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_ALL_OFFLINE, reinterpret_cast<zaqWParam>(u"TEST"), 1), 1);
    EXPECT_EQ(anna->status, 7);
    EXPECT_TRUE(anna->description.isEmpty());
    EXPECT_TRUE(anna->resources.empty());
    EXPECT_EQ(anna->FindIcon(QStringLiteral("TEST/Icon"))->currentStatus, 6);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_DELETE_ALL, reinterpret_cast<zaqWParam>(u"OTHER"), 1), 1);
    EXPECT_TRUE(list.IsLiveItem(anna));
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_DELETE_ALL, reinterpret_cast<zaqWParam>(u"TEST"), 1), 1);
    EXPECT_FALSE(list.IsLiveItem(anna));

    // With no list behind the getter, adding and setting offline answer 0.
    available = false;
    zaqContact record = Record(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("G"));
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&record)), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CTL_SET_ALL_OFFLINE, reinterpret_cast<zaqWParam>(u"TEST"), 1), 0);
}

} // namespace
