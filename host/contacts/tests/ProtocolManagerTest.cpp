/*
 * Tests the protocol (account) manager through its registered services and its own methods.
 * Covered are netId assignment per class, the entry copied from a zaqProtocol record, display
 * names, add and remove events with their log lines, the phase rules of protocol hooks, the
 * overall status, SetStatusAll with the states mapper, null and out-of-range input, raw traffic to
 * the console, sounds, combo filling, service lifetime and forwarding to the router. The hooks are
 * free functions, so SetUp points g_observed at the fixture's Observed, and each hook either calls
 * the std::function a test stored there or records into its vectors. The manager exists only
 * between SetUp and TearDown and is reset before g_observed goes null.
 */
#include "ComboBox.h"
#include "ProtocolManager.h"
#include "RecordingRouter.h"
#include "RegistryFixture.h"
#include "StatesMapper.h"
#include "Wnd.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the hooks and protocol functions of a test do and saw; hooks are plain functions, so they reach it globally.
struct Observed
{
    // The hook's answer for every protocol event. When it is empty, the hook answers 0.
    std::function<int32_t(const zaqProtocolEvent&)> onProtocolEvent;
    std::function<void(const zaqProtocol&)> onProtocolAdd;
    std::function<void(const QString&, int32_t)> onProtocolDel;
    // The kind and the contact pointer of each sound event, kept in parallel and in arrival order.
    std::vector<int32_t> soundKinds;
    std::vector<zaqContactId*> soundContacts;
    struct StatusCall
    {
        QString service;
        int32_t status;
        QString description;
        uint32_t flags;
        int64_t time;
    };
    // One entry per PFStatusSet call. The service name comes from the StatusSet template index.
    std::vector<StatusCall> statusCalls;
    // Runs inside each status-set call after the call is recorded, so a test can change the
    // manager while SetStatusAll is still walking its accounts.
    std::function<void()> duringStatusSet;
};
Observed* g_observed = nullptr;

int32_t ProtocolEventHook(zaqWParam wParam, zaqLParam, void*)
{
    return g_observed->onProtocolEvent ? g_observed->onProtocolEvent(*reinterpret_cast<zaqProtocolEvent*>(wParam)) : 0;
}

int32_t ProtocolAddHook(zaqWParam wParam, zaqLParam, void*)
{
    if (g_observed->onProtocolAdd)
        g_observed->onProtocolAdd(*reinterpret_cast<zaqProtocol*>(wParam));
    return 0;
}

int32_t ProtocolDelHook(zaqWParam wParam, zaqLParam lParam, void*)
{
    // The delete event carries the class string in wParam and the netId in lParam.
    if (g_observed->onProtocolDel)
        g_observed->onProtocolDel(QString::fromUtf16(reinterpret_cast<const char16_t*>(wParam)),
                                  static_cast<int32_t>(lParam));
    return 0;
}

int32_t SoundHook(zaqWParam wParam, zaqLParam, void*)
{
    const auto* sound = reinterpret_cast<zaqSoundEvent*>(wParam);
    // The sound record must declare a size of 24.
    EXPECT_EQ(sound->size, 24u);
    g_observed->soundKinds.push_back(sound->kind);
    g_observed->soundContacts.push_back(sound->contact);
    return 0;
}

// One instance is registered per service, and N picks that service's name from the table. An
// overall status change carries a 64-byte presence record with no contact.
template <int N> zaqResult StatusSet(zaqWParam wParam, zaqLParam, void*)
{
    const auto* presence = reinterpret_cast<const zaqPresence*>(wParam);
    EXPECT_EQ(presence->size, 64u);
    EXPECT_EQ(presence->contact, nullptr);
    static const QString services[] = {QStringLiteral("TLEN/1"), QStringLiteral("TLEN/2"), QStringLiteral("GG/1")};
    g_observed->statusCalls.push_back(
        {services[N], presence->status, QString::fromUtf16(presence->description), presence->flags, presence->time});
    if (g_observed->duringStatusSet)
        g_observed->duringStatusSet();
    return 0;
}

// A window standing in for the protocol console: it records the packets "_AddMessage_" brings.
class RecordingConsole : public CWnd
{
public:
    RecordingConsole()
    {
        // The handler copies the packet bytes during the call and keeps each event type beside
        // them.
        OnMessage(RegisterWindowMessage(QStringLiteral("_AddMessage_")), [this](WPARAM wParam, LPARAM lParam) {
            const auto* packet = reinterpret_cast<const zaqRawPacket*>(wParam);
            const auto* event = reinterpret_cast<const zaqProtocolEvent*>(lParam);
            packets.push_back(QByteArray(packet->data, packet->length));
            types.push_back(event->type);
            return LRESULT(0);
        });
    }
    std::vector<QByteArray> packets;
    std::vector<int32_t> types;
};

class ProtocolManagerTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_observed = &observed;
        g_pEventManager->HookEvent(ZAQ_EVENT_PROTOCOL_EVENT, ProtocolEventHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_PROTOCOL_ADD, ProtocolAddHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_PROTOCOL_DEL, ProtocolDelHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, SoundHook);
        // Created after the hooks are attached, so they already see its first events.
        manager = std::make_unique<CProtocolManager>();
    }
    void TearDown() override
    {
        manager.reset();
        g_observed = nullptr;
        RegistryFixture::TearDown();
    }

    // Passes -1 as the netId. The service writes the assigned id back into the record, and that id
    // is returned. The add itself must answer 1.
    int32_t Add(const char16_t* netClass, const char16_t* name = u"Tlen", uint32_t flags = 0,
                const char16_t* uuid = nullptr)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = name;
        protocol.description = u"Protokół";
        protocol.uuid = uuid;
        protocol.flags = flags;
        protocol.netId = -1;
        EXPECT_EQ(Call(ZAQ_SERVICE_PROTOCOL_ADD, reinterpret_cast<zaqWParam>(&protocol)), 1);
        return protocol.netId;
    }
    zaqResult Del(const char16_t* netClass, int32_t netId)
    {
        // The class pointer travels in wParam and the netId in lParam.
        return Call(ZAQ_SERVICE_PROTOCOL_DEL, reinterpret_cast<zaqWParam>(netClass), netId);
    }
    static zaqResult Call(const char16_t* service, zaqWParam wParam = 0, zaqLParam lParam = 0)
    {
        return g_pFunctionManager->CallService(service, wParam, lParam);
    }
    static zaqResult Event(const char16_t* netClass, int32_t netId, int32_t type, int32_t phase, zaqLParam data = 0)
    {
        // The event record goes in wParam, and the event's payload pointer in lParam.
        const zaqProtocolEvent event{sizeof(zaqProtocolEvent), netClass, netId, type, phase, nullptr};
        return Call(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event), data);
    }
    static zaqResult OwnStatus(const char16_t* netClass, int32_t netId, int32_t status, const char16_t* description,
                               int32_t phase = zaqPhaseAfter)
    {
        // Only the status and description are set, so the record carries no contact or time.
        zaqPresence presence{};
        presence.size = sizeof(zaqPresence);
        presence.status = status;
        presence.description = description;
        return Event(netClass, netId, zaqEventOwnStatus, phase, reinterpret_cast<zaqLParam>(&presence));
    }
    static CProtocolEntry* Entry(int index)
    {
        // The service's result is the entry pointer itself, or 0 when there is none.
        return reinterpret_cast<CProtocolEntry*>(Call(ZAQ_SERVICE_GET_ENTRY, static_cast<zaqWParam>(index)));
    }
    QString DisplayName(const QString& netClass, int32_t netId) const
    {
        const CProtocolEntry* entry = manager->Find(netClass, netId);
        return entry != nullptr ? QString::fromUtf16(entry->displayName) : QStringLiteral("<none>");
    }

    Observed observed;
    std::unique_ptr<CProtocolManager> manager;
};

} // namespace

TEST_F(ProtocolManagerTest, NetIdsFollowTheLastAccountOfTheSameClass)
{
    // A new account takes the netId of the last account of its class plus one, or 1 if it is the
    // first. Traced: 1 and 2 are added, 2 is removed and the next add gets 2 again. Then 1 is
    // removed, and the last remaining account is 2, so the next add gets 3.
    EXPECT_EQ(Add(u"TLEN"), 1);
    EXPECT_EQ(Add(u"TLEN"), 2);
    EXPECT_EQ(Del(u"TLEN", 2), 1);
    EXPECT_EQ(Add(u"TLEN"), 2);
    EXPECT_EQ(Del(u"TLEN", 1), 1);
    EXPECT_EQ(Add(u"TLEN"), 3);
    // Classes differ by case.
    EXPECT_EQ(Add(u"tlen"), 1);
    // TLEN 1 is already gone and TLEN 7 never existed, so both deletes answer 0.
    EXPECT_EQ(Del(u"TLEN", 1), 0);
    EXPECT_EQ(Del(u"TLEN", 7), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_GET_COUNT), 3);
    // Entries keep the order they were added in, minus those removed.
    EXPECT_EQ(manager->Find(QStringLiteral("TLEN"), 2), Entry(0));
    EXPECT_EQ(manager->Find(QStringLiteral("TLEN"), 3), Entry(1));
    EXPECT_EQ(manager->Find(QStringLiteral("tlen"), 1), Entry(2));
}

TEST_F(ProtocolManagerTest, EntryIsCopiedFromTheRecordAndItsDisplayNameFollowsTheAccountName)
{
    int32_t value = 0;
    // The fields are positional. The test reads the uuid as "uuid-1", value1 and value2 as 11 and
    // 22, and the reserved and owner-data pointers as &value.
    zaqProtocol protocol{
        sizeof(zaqProtocol), u"TLEN", u"Tlen", u"Sieć Tlen", 0, u"uuid-1", 11, 22, 0, &value, nullptr, nullptr, &value};
    ASSERT_EQ(manager->AddProtocol(&protocol), 1);
    const CProtocolEntry* first = manager->Find(QStringLiteral("TLEN"), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QString::fromUtf16(first->name), QStringLiteral("Tlen"));
    EXPECT_EQ(QString::fromUtf16(first->description), QStringLiteral("Sieć Tlen"));
    EXPECT_EQ(QString::fromUtf16(first->displayName), QStringLiteral("Tlen"));
    EXPECT_EQ(QString::fromUtf16(first->uuid), QStringLiteral("uuid-1"));
    EXPECT_EQ(first->value1, 11);
    EXPECT_EQ(first->value2, 22);
    // A fresh entry starts at status 7 with an empty description, no status window and a login
    // time of 0.
    EXPECT_EQ(first->status, 7);
    EXPECT_EQ(QString::fromUtf16(first->statusDescription), QString());
    EXPECT_EQ(first->statusWindow, nullptr);
    EXPECT_EQ(first->loginTime, 0);
    EXPECT_EQ(first->reserved, &value);
    EXPECT_EQ(first->ownerData, &value);
    EXPECT_EQ(QString::fromUtf16(first->accountName), QString());
    EXPECT_EQ(manager->GetUuid(QStringLiteral("TLEN"), 1), QStringLiteral("uuid-1"));
    EXPECT_EQ(manager->FindByUuid(QStringLiteral("uuid-1")), first);
    // Uuid lookup is case-sensitive.
    EXPECT_EQ(manager->FindByUuid(QStringLiteral("UUID-1")), nullptr);

    ASSERT_EQ(Add(u"TLEN"), 2);
    // The second account of a class with no account name shows its netId in the display name,
    // while the first shows only the name.
    EXPECT_EQ(DisplayName(QStringLiteral("TLEN"), 2), QStringLiteral("Tlen (#2)"));
    EXPECT_EQ(manager->GetUuid(QStringLiteral("TLEN"), 2), QString());

    struct Step
    {
        const char16_t* accountName;
        const char16_t* netClass;
        int32_t netId;
        zaqResult result;
        QString displayName;
    };
    // The name "jan" sets the display name. An empty or null name is accepted with 1 but leaves
    // "(jan)" in place. A wrong netId or a class in the wrong case answers 0 and changes nothing.
    const Step steps[] = {
        {u"jan", u"TLEN", 2, 1, QStringLiteral("Tlen (jan)")},  {u"", u"TLEN", 2, 1, QStringLiteral("Tlen (jan)")},
        {u"ola", u"TLEN", 9, 0, QStringLiteral("Tlen (jan)")},  {u"ola", u"tlen", 2, 0, QStringLiteral("Tlen (jan)")},
        {nullptr, u"TLEN", 2, 1, QStringLiteral("Tlen (jan)")},
    };
    for (const Step& step : steps) {
        const zaqAccountInfo info{sizeof(zaqAccountInfo), step.accountName, u"s1.tlen.pl", step.netClass, step.netId};
        EXPECT_EQ(Call(ZAQ_SERVICE_SET_INFO, reinterpret_cast<zaqWParam>(&info)), step.result);
        EXPECT_EQ(DisplayName(QStringLiteral("TLEN"), 2), step.displayName);
    }
    // The server from the accepted records is stored on the entry.
    EXPECT_EQ(QString::fromUtf16(manager->Find(QStringLiteral("TLEN"), 2)->server), QStringLiteral("s1.tlen.pl"));
    // With no account name, netIds 1 and 0 both give the plain name.
    EXPECT_EQ(formatProtocolName(QStringLiteral("Tlen"), QString(), 1), QStringLiteral("Tlen"));
    EXPECT_EQ(formatProtocolName(QStringLiteral("Tlen"), QString(), 0), QStringLiteral("Tlen"));
}

TEST_F(ProtocolManagerTest, AddAndRemoveFireTheirEventsAndLog)
{
    int countDuringAdd = -1;
    int32_t netIdDuringAdd = 0;
    observed.onProtocolAdd = [&](const zaqProtocol& protocol) {
        countDuringAdd = manager->GetCount();
        netIdDuringAdd = protocol.netId;
    };
    ASSERT_EQ(Add(u"TLEN", u"Tlen", 0, u"{5C1D}"), 1);
    // The add event fires before the entry is counted, yet with its netId already filled in.
    EXPECT_EQ(countDuringAdd, 0);
    EXPECT_EQ(netIdDuringAdd, 1);

    int countDuringDel = -1;
    QString deleted;
    observed.onProtocolDel = [&](const QString& netClass, int32_t netId) {
        countDuringDel = manager->GetCount();
        deleted = netClass + u'/' + QString::number(netId);
    };
    EXPECT_EQ(Del(u"TLEN", 1), 1);
    // The delete event fires while the entry is still counted.
    EXPECT_EQ(countDuringDel, 1);
    EXPECT_EQ(deleted, QStringLiteral("TLEN/1"));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PRTL")),
              QStringList({QStringLiteral("Adding transport protocol (I: TLEN, SI: 1)\r\n\t\t{5C1D}"),
                           QStringLiteral("Protocol removed (I: TLEN, SI: 1)")}));
}

TEST_F(ProtocolManagerTest, HooksVetoOnlyInPhaseOneExceptLogInWhichAnswersInEveryPhase)
{
    ASSERT_EQ(Add(u"TLEN"), 1);
    ASSERT_EQ(Add(u"HIDE", u"Ukryte", zaqProtocolHidden), 1);
    observed.onProtocolEvent = [](const zaqProtocolEvent&) { return 5; };

    struct Case
    {
        int32_t type;
        int32_t phase;
        zaqResult result;
    };
    // Every hook answers 5. For message events that answer comes back only in phase Before, and
    // the other phases answer 0. LoggedIn returns the hook's answer in every phase.
    const Case cases[] = {
        {zaqEventMessageIn, zaqPhaseBefore, 5},  {zaqEventMessageIn, zaqPhaseAfter, 0},
        {zaqEventMessageIn, zaqPhaseNotice, 0},  {zaqEventMessageOut, zaqPhaseBefore, 5},
        {zaqEventContactList, zaqPhaseAfter, 0}, {zaqEventLoggedIn, zaqPhaseBefore, 5},
        {zaqEventLoggedIn, zaqPhaseAfter, 5},    {zaqEventLoggedIn, zaqPhaseNotice, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Event(u"TLEN", 1, c.type, c.phase), c.result) << c.type << " " << c.phase;

    // The log-in time is noted even in phase 1, and for visible accounts only.
    manager->Find(QStringLiteral("TLEN"), 1)->loginTime = 0;
    const int64_t before = QDateTime::currentSecsSinceEpoch();
    Event(u"TLEN", 1, zaqEventLoggedIn, zaqPhaseBefore);
    // HIDE is a hidden account, so even phase After leaves its login time at 0.
    Event(u"HIDE", 1, zaqEventLoggedIn, zaqPhaseAfter);
    EXPECT_GE(manager->Find(QStringLiteral("TLEN"), 1)->loginTime, before);
    EXPECT_LE(manager->Find(QStringLiteral("TLEN"), 1)->loginTime, QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(manager->Find(QStringLiteral("HIDE"), 1)->loginTime, 0);
}

TEST_F(ProtocolManagerTest, OverallStatusIsTheLowestVisibleStatusAboveZero)
{
    ASSERT_EQ(Add(u"TLEN"), 1);
    ASSERT_EQ(Add(u"GG"), 1);
    ASSERT_EQ(Add(u"META", u"Meta", zaqProtocolHidden | zaqProtocolNoStatusMenu), 1);
    // With every account at its starting 7, the overall status is 7.
    EXPECT_EQ(manager->GetOverallStatus(), 7);

    struct Step
    {
        const char16_t* netClass;
        int32_t status;
        int32_t phase;
        int32_t overall;
        QString icon;
    };
    // Traced: TLEN at 4 gives 4, and GG at 2 in phase Notice gives 2. Hidden META and GG announced
    // in Before change nothing. GG back at 7 gives 4 again, and an unknown class is ignored. GG at
    // 0 is skipped, so TLEN's 4 remains. Once TLEN is also at 0, no visible account is above zero,
    // so the result is 0xF000 with the unknown icon.
    const Step steps[] = {
        {u"TLEN", 4, zaqPhaseAfter, 4, QStringLiteral("ZAQ/Icon/away")},
        {u"GG", 2, zaqPhaseNotice, 2, QStringLiteral("ZAQ/Icon/chat")},
        {u"META", 1, zaqPhaseAfter, 2, QStringLiteral("ZAQ/Icon/chat")}, // hidden accounts never count
        {u"GG", 1, zaqPhaseBefore, 2, QStringLiteral("ZAQ/Icon/chat")},  // announced only
        {u"GG", 7, zaqPhaseAfter, 4, QStringLiteral("ZAQ/Icon/away")},
        {u"NONE", 1, zaqPhaseAfter, 4, QStringLiteral("ZAQ/Icon/away")}, // no such account
        {u"GG", 0, zaqPhaseAfter, 4, QStringLiteral("ZAQ/Icon/away")},
        {u"TLEN", 0, zaqPhaseAfter, 0xF000, QStringLiteral("ZAQ/Icon/unknown")},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(OwnStatus(step.netClass, 1, step.status, u"opis", step.phase), 0);
        EXPECT_EQ(manager->GetOverallStatus(), step.overall) << QString::fromUtf16(step.netClass).toStdString();
        EXPECT_EQ(manager->GetOverallIconName(), step.icon);
    }
    const CProtocolEntry* tlen = manager->Find(QStringLiteral("TLEN"), 1);
    // A status of 0 is still stored on the entry, along with its description, even though the
    // overall status skips it.
    EXPECT_EQ(tlen->status, 0);
    EXPECT_EQ(QString::fromUtf16(tlen->statusDescription), QStringLiteral("opis"));
    // The hidden account's own status was not updated either.
    EXPECT_EQ(manager->Find(QStringLiteral("META"), 1)->status, 7);
}

TEST_F(ProtocolManagerTest, SetStatusAllTranslatesPerAccountAndKeepsTheStatusForZeroOrLess)
{
    QTemporaryDir folder;
    CStatesMapper map(folder.filePath(QStringLiteral("statusMap.xml")));
    g_pStatesMapper = &map;
    // Per the GG uuid, 4 maps to 6 and 0 maps to 3. TLEN has no mapping and keeps the value as
    // given.
    map.SetMapping(QStringLiteral("uuid-gg"), 4, 6);
    map.SetMapping(QStringLiteral("uuid-gg"), 0, 3);

    ASSERT_EQ(Add(u"TLEN", u"Tlen", 0, u"uuid-tlen"), 1);
    // The hidden TLEN/2 gets no status call, which is why only two calls are expected.
    ASSERT_EQ(Add(u"TLEN", u"Tlen", zaqProtocolHidden, u"uuid-hidden"), 2);
    ASSERT_EQ(Add(u"GG", u"Gadu", 0, u"uuid-gg"), 1);
    g_pFunctionManager->AddService(u"TLEN/1/PFStatusSet", StatusSet<0>);
    g_pFunctionManager->AddService(u"TLEN/2/PFStatusSet", StatusSet<1>);
    g_pFunctionManager->AddService(u"GG/1/PFStatusSet", StatusSet<2>);
    // GG reports status 2 so that the "zero or less" case has a status to keep.
    OwnStatus(u"GG", 1, 2, u"");

    const int64_t before = QDateTime::currentSecsSinceEpoch();
    manager->SetStatusAll(4, QStringLiteral("zaraz"), zaqStatusFromMenu);
    ASSERT_EQ(observed.statusCalls.size(), 2u);
    EXPECT_EQ(observed.statusCalls[0].service, QStringLiteral("TLEN/1"));
    EXPECT_EQ(observed.statusCalls[0].status, 4);
    EXPECT_EQ(observed.statusCalls[0].description, QStringLiteral("zaraz"));
    // zaqStatusFromMenu reaches the protocol as flags 1, and the time is stamped when the call is
    // made.
    EXPECT_EQ(observed.statusCalls[0].flags, 1u);
    EXPECT_GE(observed.statusCalls[0].time, before);
    EXPECT_EQ(observed.statusCalls[1].service, QStringLiteral("GG/1"));
    EXPECT_EQ(observed.statusCalls[1].status, 6);
    EXPECT_EQ(manager->GetCurrentDescription(), QStringLiteral("zaraz"));
    // The call sets nothing itself: the accounts' statuses change when the protocols report them.
    EXPECT_EQ(manager->Find(QStringLiteral("TLEN"), 1)->status, 7);

    observed.statusCalls.clear();
    log.lines.clear();
    manager->SetStatusAll(0, QStringLiteral("tylko opis"), zaqStatusAutoConnect);
    ASSERT_EQ(observed.statusCalls.size(), 2u);
    // For a status of zero or less, each account is sent its current status: TLEN keeps 7 and GG
    // keeps 2. Only the description is new.
    EXPECT_EQ(observed.statusCalls[0].status, 7);
    EXPECT_EQ(observed.statusCalls[1].status, 2);
    EXPECT_EQ(observed.statusCalls[1].description, QStringLiteral("tylko opis"));
    // The log shows the mapped value (GG 0 -> 3) and the flags as four hex digits, even though the
    // protocol was sent its kept status.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PRTL")),
              QStringList({QStringLiteral("Setting status (I: TLEN, SI: 1, S: 0 -> 0, F: 0020)"),
                           QStringLiteral("Setting status (I: GG, SI: 1, S: 0 -> 3, F: 0020)")}));

    // An account without "PFStatusSet" is passed over quietly.
    log.lines.clear();
    // SMS registers no PFStatusSet.
    ASSERT_EQ(Add(u"SMS"), 1);
    manager->SetStatusAll(-1, QString(), zaqStatusShutdown);
    // The account is still logged; only the call itself is skipped.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PRTL")).last(),
              QStringLiteral("Setting status (I: SMS, SI: 1, S: -1 -> -1, F: 0010)"));
    // The mapper is a local of this test, so the global pointer must not outlive it.
    g_pStatesMapper = nullptr;
}

TEST_F(ProtocolManagerTest, AnAccountRemovedWhileItsStatusIsSetDoesNotDisturbTheWalk)
{
    ASSERT_EQ(Add(u"TLEN"), 1);
    ASSERT_EQ(Add(u"TLEN"), 2);
    ASSERT_EQ(Add(u"GG"), 1);
    g_pFunctionManager->AddService(u"TLEN/1/PFStatusSet", StatusSet<0>);
    g_pFunctionManager->AddService(u"TLEN/2/PFStatusSet", StatusSet<1>);
    g_pFunctionManager->AddService(u"GG/1/PFStatusSet", StatusSet<2>);
    // The first protocol goes offline for good and takes its sibling account with it.
    observed.duringStatusSet = [&] {
        // After the first recorded call, both TLEN accounts are deleted from inside that call.
        if (observed.statusCalls.size() == 1) {
            Del(u"TLEN", 1);
            Del(u"TLEN", 2);
        }
    };
    manager->SetStatusAll(7, QString(), zaqStatusShutdown);
    // The walk goes on to GG and never calls the removed TLEN/2.
    ASSERT_EQ(observed.statusCalls.size(), 2u);
    EXPECT_EQ(observed.statusCalls[0].service, QStringLiteral("TLEN/1"));
    EXPECT_EQ(observed.statusCalls[1].service, QStringLiteral("GG/1"));
}

TEST_F(ProtocolManagerTest, EntryIndexOutsideTheListAndNullRecordsAnswerZero)
{
    ASSERT_EQ(Add(u"TLEN"), 1);
    EXPECT_NE(Entry(0), nullptr);
    // Valid indexes are 0 to count-1, and anything else, negative included, gives null.
    EXPECT_EQ(Entry(1), nullptr);
    EXPECT_EQ(Entry(-1), nullptr);
    // Shifting an all-ones value right by one gives the largest positive wParam, an index far
    // beyond any list.
    EXPECT_EQ(Call(ZAQ_SERVICE_GET_ENTRY, ~zaqWParam(0) >> 1), 0);
    EXPECT_EQ(manager->GetAt(5), nullptr);

    // Each service answers 0 when handed a null record.
    EXPECT_EQ(Call(ZAQ_SERVICE_PROTOCOL_ADD, 0), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, 0, 0), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SET_INFO, 0), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_PROTOCOL_DEL, 0, 1), 0);
    // A null presence in an own-status event is ignored and answers 0.
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventOwnStatus, zaqPhaseAfter, 0), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_GET_COUNT), 1);
    // None of the null calls above changed the account's status or the overall status.
    EXPECT_EQ(manager->Find(QStringLiteral("TLEN"), 1)->status, 7);
    EXPECT_EQ(manager->GetOverallStatus(), 7);

    // A record whose strings are all null registers an account of empty texts.
    zaqProtocol blank{};
    blank.size = sizeof(zaqProtocol);
    ASSERT_EQ(manager->AddProtocol(&blank), 1);
    // The empty class has no accounts yet, so it gets netId 1.
    EXPECT_EQ(blank.netId, 1);
    const CProtocolEntry* entry = manager->Find(QString(), 1);
    ASSERT_NE(entry, nullptr);
    // Every string field exists and is empty, so readers need no null check.
    for (const char16_t* text : {entry->netClass, entry->name, entry->description, entry->displayName, entry->uuid,
                                 entry->statusDescription, entry->accountName, entry->server}) {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text[0], u'\0');
    }
    // A null class matches the account whose class is empty.
    EXPECT_EQ(Del(nullptr, 1), 1);
}

TEST_F(ProtocolManagerTest, RawTrafficReachesTheConsoleBeforeTheHooksInPhaseOneOnly)
{
    ASSERT_EQ(Add(u"TLEN"), 1);
    auto console = std::make_unique<RecordingConsole>();
    manager->SetConsole(console.get());
    size_t packetsSeenByHook = 0;
    observed.onProtocolEvent = [&](const zaqProtocolEvent&) {
        // The hook reads the console count at the moment it runs. After the reset it reads 0
        // without touching the console.
        packetsSeenByHook = console != nullptr ? console->packets.size() : 0;
        return 1;
    };
    const QByteArray data("<message/>");
    const zaqRawPacket packet{sizeof(zaqRawPacket), data.constData(), static_cast<int32_t>(data.size()), zaqPacketText};
    const auto raw = reinterpret_cast<zaqLParam>(&packet);

    EXPECT_EQ(Event(u"TLEN", 1, zaqEventDataSent, zaqPhaseBefore, raw), 1);
    // The packet reached the console before the hook was asked.
    EXPECT_EQ(packetsSeenByHook, 1u);
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventDataReceived, zaqPhaseBefore, raw), 1);
    // Phase After answers 0 and is not sent to the console.
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventDataReceived, zaqPhaseAfter, raw), 0);
    // MessageIn in phase Before returns the hook's answer but sends nothing to the console, so
    // only the two data events appear there.
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventMessageIn, zaqPhaseBefore, raw), 1);
    EXPECT_EQ(console->types, std::vector<int32_t>({zaqEventDataSent, zaqEventDataReceived}));
    EXPECT_EQ(console->packets[0], data);

    // A console that is gone is not written to.
    console.reset();
    // With the console gone, the event still returns the hook's answer.
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventDataReceived, zaqPhaseBefore, raw), 1);
}

TEST_F(ProtocolManagerTest, DisconnectionPlaysItsSoundAfterTheEventOnly)
{
    ASSERT_EQ(Add(u"TLEN"), 1);
    zaqContactId contact{sizeof(zaqContactId), nullptr, u"anna", u"TLEN", 1, 0, 0, nullptr};
    const auto data = reinterpret_cast<zaqLParam>(&contact);
    Event(u"TLEN", 1, zaqEventDisconnected, zaqPhaseBefore, data);
    // Phase Before plays nothing.
    EXPECT_TRUE(observed.soundKinds.empty());
    Event(u"TLEN", 1, zaqEventDisconnected, zaqPhaseAfter, data);
    Event(u"TLEN", 1, zaqEventDisconnected, zaqPhaseNotice, 0);
    // Phases After and Notice each play sound kind 5. The contact pointer is passed on as given,
    // and as null when the event has no payload.
    EXPECT_EQ(observed.soundKinds, std::vector<int32_t>({5, 5}));
    EXPECT_EQ(observed.soundContacts, std::vector<zaqContactId*>({&contact, nullptr}));
}

TEST_F(ProtocolManagerTest, CombosListDisplayNamesWithTheListIndexAsItemData)
{
    ASSERT_EQ(Add(u"TLEN", u"Tlen"), 1);
    ASSERT_EQ(Add(u"META", u"Meta", zaqProtocolHidden), 1);
    ASSERT_EQ(Add(u"TLEN", u"Tlen"), 2);
    ASSERT_EQ(Add(u"GG", u"Gadu"), 1);
    CComboBox combo;
    combo.AddString(QStringLiteral("stare"));

    // Passing 1 leaves out the hidden META account but still returns 4. The combo's old entry is
    // cleared, and each item's data is the account's list index, so META's index 1 is missing.
    EXPECT_EQ(manager->FillProtocolCombo(&combo, 1), 4);
    ASSERT_EQ(combo.GetCount(), 3);
    const std::pair<QString, DWORD_PTR> skipped[] = {
        {QStringLiteral("Tlen"), 0}, {QStringLiteral("Tlen (#2)"), 2}, {QStringLiteral("Gadu"), 3}};
    for (int item = 0; item < 3; ++item) {
        QString text;
        combo.GetLBText(item, text);
        EXPECT_EQ(text, skipped[item].first);
        EXPECT_EQ(combo.GetItemData(item), skipped[item].second);
    }
    // Passing 0 lists all four accounts, and META shows up with data 1.
    EXPECT_EQ(manager->FillProtocolCombo(&combo, 0), 4);
    EXPECT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetItemData(1), 1u);

    // Only accounts of the given class are listed. Item data 2 belongs to the second TLEN account.
    EXPECT_EQ(manager->FillAccountCombo(&combo, QStringLiteral("TLEN")), 2);
    ASSERT_EQ(combo.GetCount(), 2);
    EXPECT_EQ(combo.GetItemData(1), 2u);
    // Class matching is case-sensitive. No match clears the combo and returns 0.
    EXPECT_EQ(manager->FillAccountCombo(&combo, QStringLiteral("tlen")), 0);
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(ProtocolManagerTest, ServicesGoWithTheManager)
{
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_PROTOCOL_ADD), 1);
    // Destroying the manager unregisters each of its services.
    manager.reset();
    for (const char16_t* service : {ZAQ_SERVICE_PROTOCOL_ADD, ZAQ_SERVICE_PROTOCOL_DEL, ZAQ_SERVICE_CALL_PROTOCOL_HOOKS,
                                    ZAQ_SERVICE_SET_INFO, ZAQ_SERVICE_GET_COUNT, ZAQ_SERVICE_GET_ENTRY})
        EXPECT_EQ(g_pFunctionManager->ServiceExists(service), 0);
}

TEST_F(ProtocolManagerTest, MessagesTypingOwnStatusAndRemovalReachTheRouter)
{
    RecordingRouter router;
    router.answer = 5;
    Add(u"TLEN");
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.text = u"hej";
    // In phase Before only the hooks are asked, and the router's answer of 5 is not returned.
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventMessageIn, zaqPhaseBefore, reinterpret_cast<zaqLParam>(&message)), 0);
    EXPECT_TRUE(router.calls.isEmpty()) << "phase 1 only asks the hooks";
    // Phase After reaches the router as "show hej", yet the event still answers 0.
    EXPECT_EQ(Event(u"TLEN", 1, zaqEventMessageIn, zaqPhaseAfter, reinterpret_cast<zaqLParam>(&message)), 0);

    zaqContactId peer{};
    peer.contactId = u"ala";
    // The typing notice returns the router's answer directly.
    EXPECT_EQ(Call(ZAQ_SERVICE_TYPING_NOTICE, reinterpret_cast<zaqWParam>(&peer), 1), 5);
    OwnStatus(u"TLEN", 1, 2, u"");
    EXPECT_EQ(Del(u"TLEN", 1), 1);
    // The own-status event reaches the router as a refresh, and the removal as "remove TLEN 1", in
    // that order.
    EXPECT_EQ(router.calls, (QStringList{u"show hej"_qs, u"typing ala 1"_qs, u"refresh"_qs, u"remove TLEN 1"_qs}));
}
