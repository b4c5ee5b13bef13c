/*
 * Tests the SMS transport registry that SmsFixture builds. Transports come in through the register
 * service and leave through unregister, and the enumerate service copies profile fields into a
 * caller's array. Profiles are read from the fixture's profile file when the registry is made and
 * written back when it is deleted. Each test therefore calls WriteProfiles before MakeRegistry, so
 * the file is in place when it is read, and calls DeleteRegistry before ReadProfiles to check what
 * was written. Further tests cover the options list round trip, the wrapper around a transport's
 * configure procedure, and that the services and the SMS options page exist only while the
 * registry does.
 */
#include "SmsFixture.h"

#include "HostOptionPages.h"
#include "HostOptionsPage.h"
#include "SmsProfilesFile.h"

#include "ListCtrl.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

// Three profiles. The second has an escaped ampersand and an empty config, and the third names the
// transport id "zniknal", which no test registers. Config texts are compared exactly as stored.
const QByteArray kThreeProfiles = "<profiles>"
                                  "<profile name=\"Dom\" guid=\"gsm\"><config>QUJD</config></profile>"
                                  "<profile name=\"Praca &amp; dom\" guid=\"web\"><config/></profile>"
                                  "<profile name=\"Stary\" guid=\"zniknal\"><config>eHl6</config></profile>"
                                  "</profiles>";

// Passes the id as wParam. The tests expect 0 when no transport matched and 1 when one was
// removed.
zaqResult Unregister(const char16_t* id)
{
    return g_pFunctionManager->CallService(ZAQ_SERVICE_SMST_UNREGISTER, reinterpret_cast<zaqWParam>(id), 0);
}

// The array goes as wParam and its capacity as lParam. The answer is the profile count, whatever
// the capacity.
zaqResult Enumerate(zaqSmsProfileEntry* entries, zaqLParam capacity)
{
    return g_pFunctionManager->CallService(ZAQ_SERVICE_SMST_ENUMERATE, reinterpret_cast<zaqWParam>(entries), capacity);
}

// Turns null into "<null>", so a field that was never written fails the comparison with a readable
// value instead of matching an empty string.
QString PrintableText(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QStringLiteral("<null>");
}

// Copies of what the editor was handed, checked after the call returns.
zaqSmsProfileConfig s_seen{};
QByteArray s_seenData;

// Records the config and its data, then appends the two bytes "ok" after the current length and
// answers 0. It relies on the caller's buffer having room for two more bytes.
int32_t AppendOk(zaqSmsProfileConfig* config, void*)
{
    s_seen = *config;
    s_seenData = QByteArray(reinterpret_cast<const char*>(config->data), config->length);
    std::memcpy(config->data + config->length, "ok", 2);
    config->length += 2;
    return 0;
}

// Lets the test check that an exception from a plug-in's editor is caught by the registry.
int32_t ThrowingConfigure(zaqSmsProfileConfig*, void*)
{
    throw std::runtime_error("broken editor");
}

} // namespace

using SmsTransportManagerTest = SmsFixture;

// Equal ids are not merged. Unregistering compares ids with case and removes only the earliest
// match, so "t" removes nothing and "T" removes "Pierwszy".
TEST_F(SmsTransportManagerTest, RegisteringTwiceListsBothAndUnregisteringMatchesTheFirstWithCase)
{
    MakeRegistry();
    EXPECT_EQ(RegisterTransport(u"T", u"Pierwszy"), 0);
    EXPECT_EQ(RegisterTransport(u"T", u"Drugi"), 0);
    // A null record answers 0 and adds nothing, as the count of 2 below shows.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_SMST_REGISTER, 0, 0), 0);
    ASSERT_EQ(registry->TransportCount(), 2);

    EXPECT_EQ(Unregister(u"t"), 0);
    EXPECT_EQ(registry->TransportCount(), 2);
    EXPECT_EQ(Unregister(u"T"), 1);
    ASSERT_EQ(registry->TransportCount(), 1);
    EXPECT_EQ(registry->GetTransport(0).name, QStringLiteral("Drugi"));
    EXPECT_EQ(registry->FindTransport(QStringLiteral("T")), &registry->GetTransport(0));
    EXPECT_EQ(registry->FindTransport(QStringLiteral("t")), nullptr);
}

// Null id and name pointers become empty strings rather than being refused.
TEST_F(SmsTransportManagerTest, ANullTextOfARecordIsTakenAsEmpty)
{
    MakeRegistry();
    RegisterTransport(nullptr, nullptr);
    ASSERT_EQ(registry->TransportCount(), 1);
    EXPECT_TRUE(registry->GetTransport(0).id.isEmpty());
    EXPECT_TRUE(registry->GetTransport(0).name.isEmpty());
}

// The array's capacity bounds what is written; the answer is the number of profiles in every case.
TEST_F(SmsTransportManagerTest, EnumerateFillsNoMoreThanTheCallersArrayHolds)
{
    WriteProfiles(kThreeProfiles);
    MakeRegistry();
    struct Case
    {
        bool withArray;
        zaqLParam capacity;
        int filled;
    };
    // With a null array nothing is written even at capacity 5, and capacity 0 writes nothing.
    // Capacities 1 to 3 fill that many entries, and 10 fills only 3 because there are three
    // profiles. The fourth entry is never touched.
    const Case cases[] = {{false, 5, 0}, {true, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 3}, {true, 10, 3}};
    for (const Case& c : cases) {
        const char16_t* untouched = u"untouched";
        // Every entry starts with the same sentinel pointer, so a written entry is recognised by
        // its name pointer changing; the check compares pointers, not text.
        std::vector<zaqSmsProfileEntry> entries(4, zaqSmsProfileEntry{nullptr, untouched, untouched, untouched});
        EXPECT_EQ(Enumerate(c.withArray ? entries.data() : nullptr, c.capacity), 3) << c.capacity;
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(entries[index].name != untouched, index < c.filled) << c.capacity << " entry " << index;
    }
    // Zeroed entries. The reserved field must still be null after filling, and "&amp;" comes back
    // unescaped.
    zaqSmsProfileEntry entries[3]{};
    Enumerate(entries, 3);
    EXPECT_EQ(PrintableText(entries[1].name), QStringLiteral("Praca & dom"));
    EXPECT_EQ(PrintableText(entries[1].transportId), QStringLiteral("web"));
    EXPECT_EQ(PrintableText(entries[0].config), QStringLiteral("QUJD"));
    EXPECT_EQ(entries[0].reserved, nullptr);
}

TEST_F(SmsTransportManagerTest, EnumerateWithoutProfilesAnswersZero)
{
    MakeRegistry();
    zaqSmsProfileEntry entry{};
    EXPECT_EQ(Enumerate(nullptr, 0), 0);
    EXPECT_EQ(Enumerate(&entry, 1), 0);
}

// Reads the file directly, with no registry. Any child element name is accepted, and extra
// attributes and children are ignored. An empty config element gives an empty config. A missing
// config element, a missing guid, a missing name or an empty name each drop the profile.
TEST_F(SmsTransportManagerTest, ReadingKeepsEveryChildWithNameGuidAndConfig)
{
    struct Case
    {
        const char* xml;
        std::vector<CSmsProfile> profiles;
    };
    const Case cases[] = {
        {"<profiles><inny name=\"A\" guid=\"g\" extra=\"x\"><config>QQ==</config><more/></inny></profiles>",
         {{"A", "g", "QQ=="}}},
        {"<profiles><profile name=\"A\" guid=\"g\"><config></config></profile></profiles>", {{"A", "g", ""}}},
        {"<profiles><profile name=\"A\" guid=\"g\"/></profiles>", {}},
        {"<profiles><profile guid=\"g\"><config>QQ==</config></profile></profiles>", {}},
        {"<profiles><profile name=\"A\"><config>QQ==</config></profile></profiles>", {}},
        {"<profiles><profile name=\"\" guid=\"g\"><config>QQ==</config></profile></profiles>", {}},
        {"<profiles/>", {}},
    };
    for (const Case& c : cases) {
        WriteProfiles(c.xml);
        EXPECT_EQ(LoadSmsProfiles(ProfilePath()), c.profiles) << c.xml;
    }
}

// Serialising the loaded profiles reproduces the file's exact bytes, and no ".bak" file is left
// beside it.
TEST_F(SmsTransportManagerTest, TheFileIsWrittenBackByteForByte)
{
    WriteProfiles(kThreeProfiles);
    MakeRegistry();
    EXPECT_EQ(registry->GetProfileCount(), 3);
    DeleteRegistry();
    EXPECT_EQ(ReadProfiles(), kThreeProfiles);
    EXPECT_FALSE(QFile::exists(ProfilePath() + QStringLiteral(".bak")));
}

// A missing file is not an error: there are no profiles, and shutdown writes an empty root.
TEST_F(SmsTransportManagerTest, AMissingFileGivesNoProfilesAndAnEmptyRootAtShutdown)
{
    MakeRegistry();
    EXPECT_EQ(registry->GetProfileCount(), 0);
    DeleteRegistry();
    EXPECT_EQ(ReadProfiles(), QByteArray("<profiles/>"));
}

// The empty list written at shutdown must not replace what could not be read.
TEST_F(SmsTransportManagerTest, AFileThatCannotBeReadOrParsedIsKeptAside)
{
    // Sixty bytes cut the XML off inside an element, so parsing fails and no profile loads. By the
    // time the registry is gone, the damaged bytes sit unchanged in ".damaged".
    const QByteArray truncated = kThreeProfiles.left(60);
    WriteProfiles(truncated);
    MakeRegistry();
    EXPECT_EQ(registry->GetProfileCount(), 0);
    DeleteRegistry();
    QFile aside(ProfilePath() + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), truncated);

    ASSERT_TRUE(QFile::remove(ProfilePath()));
    // Puts a directory where the profile file goes. Because ".damaged" is already taken, it is
    // moved aside as ".damaged.2", and a fresh empty root is written in its place.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("smsProfiles.xml")));
    MakeRegistry();
    DeleteRegistry();
    EXPECT_TRUE(QFileInfo(ProfilePath() + QStringLiteral(".damaged.2")).isDir());
    EXPECT_EQ(ReadProfiles(), QByteArray("<profiles/>"));
}

TEST_F(SmsTransportManagerTest, AFailedWriteIsLoggedAndLeavesNoHalfFile)
{
    // Built directly on a path inside a folder that does not exist, so the write at destruction
    // fails. The last log line reports it, and no file is left in the test folder.
    registry = std::make_unique<CSmsTransportManager>(folder.filePath(QStringLiteral("gone/smsProfiles.xml")));
    registry.reset();
    ASSERT_FALSE(log.lines.empty());
    EXPECT_TRUE(log.lines.back().text.contains(QStringLiteral("could not be written")));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// Columns are profile name, transport name, transport id and config. A profile whose transport is
// not registered shows "<< BRAK TRANSPORTU >>" in the name column.
TEST_F(SmsTransportManagerTest, TheOptionsListShowsTransportNamesAndGivesTheRowsBack)
{
    WriteProfiles(kThreeProfiles);
    MakeRegistry();
    RegisterTransport(u"gsm", u"Telefon GSM");
    RegisterTransport(u"web", u"Bramka WWW");
    CListCtrl list;
    for (int column = 0; column < 4; ++column)
        list.InsertColumn(column, QString::number(column));
    // A stale row that FillOptionsList must clear, since only the three profile rows remain.
    list.InsertItem(0, QStringLiteral("do usunięcia"));
    registry->FillOptionsList(&list);
    ASSERT_EQ(list.GetItemCount(), 3);
    const QStringList expected[] = {{"Dom", "Telefon GSM", "gsm", "QUJD"},
                                    {"Praca & dom", "Bramka WWW", "web", ""},
                                    {"Stary", "<< BRAK TRANSPORTU >>", "zniknal", "eHl6"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(list.GetItemText(row, column), expected[row][column]) << row << ' ' << column;

    list.DeleteItem(0);
    // Column 1 is for display only: TakeOptionsList rebuilds each profile from columns 0, 2 and 3,
    // so this text is not taken.
    list.SetItemText(0, 1, QStringLiteral("ignored"));
    registry->TakeOptionsList(&list);
    ASSERT_EQ(registry->GetProfileCount(), 2);
    EXPECT_EQ(registry->GetProfile(0), (CSmsProfile{"Praca & dom", "web", ""}));
    EXPECT_EQ(registry->GetProfile(1), (CSmsProfile{"Stary", "zniknal", "eHl6"}));
    // What the page hands in is on the disk at once, not only at shutdown.
    EXPECT_EQ(ReadProfiles(), SmsProfilesToXml({{"Praca & dom", "web", ""}, {"Stary", "zniknal", "eHl6"}}));
}

// FindConfigure gives an empty procedure both for a transport registered without an editor and for
// an unknown id. The wrapper takes data, length and capacity and answers the new length: 3 bytes
// plus "ok" gives 5.
TEST_F(SmsTransportManagerTest, TheEditorGetsTheDecodedProfileAndItsAnswerIsTaken)
{
    MakeRegistry();
    RegisterTransport(u"gsm", u"Telefon GSM", nullptr, AppendOk);
    RegisterTransport(u"bez", u"Bez edytora");
    EXPECT_FALSE(registry->FindConfigure(QStringLiteral("bez")));
    EXPECT_FALSE(registry->FindConfigure(QStringLiteral("nieznany")));
    const ISmsProfileRegistry::ConfigureProc configure = registry->FindConfigure(QStringLiteral("gsm"));
    ASSERT_TRUE(configure);
    // One byte beyond kConfigCapacity.
    std::vector<uint8_t> buffer(CSmsTransportManager::kConfigCapacity + 1, 0);
    std::memcpy(buffer.data(), "ABC", 3);
    EXPECT_EQ(configure(buffer.data(), 3, CSmsTransportManager::kConfigCapacity), 5u);
    EXPECT_EQ(s_seen.size, 24u);
    EXPECT_EQ(s_seen.capacity, 4096u);
    EXPECT_EQ(s_seenData, QByteArray("ABC"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), 5), QByteArray("ABCok"));
}

// The exception does not escape. The wrapper answers a length above kConfigCapacity, which callers
// can tell apart from any valid length, and logs a line naming "configure".
TEST_F(SmsTransportManagerTest, AThrowingEditorIsRefusedAndLogged)
{
    MakeRegistry();
    RegisterTransport(u"gsm", u"Telefon GSM", nullptr, ThrowingConfigure);
    std::vector<uint8_t> buffer(CSmsTransportManager::kConfigCapacity + 1, 0);
    EXPECT_GT(registry->FindConfigure(QStringLiteral("gsm"))(buffer.data(), 0, CSmsTransportManager::kConfigCapacity),
              size_t(CSmsTransportManager::kConfigCapacity));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_TRUE(log.lines.back().text.contains(QStringLiteral("configure")));
}

// The registry's constructor adds all three services and its destruction removes them.
TEST_F(SmsTransportManagerTest, TheServicesGoWithTheRegistry)
{
    MakeRegistry();
    for (const char16_t* name : {ZAQ_SERVICE_SMST_REGISTER, ZAQ_SERVICE_SMST_UNREGISTER, ZAQ_SERVICE_SMST_ENUMERATE})
        EXPECT_EQ(g_pFunctionManager->ServiceExists(name), 1);
    DeleteRegistry();
    for (const char16_t* name : {ZAQ_SERVICE_SMST_REGISTER, ZAQ_SERVICE_SMST_UNREGISTER, ZAQ_SERVICE_SMST_ENUMERATE})
        EXPECT_EQ(g_pFunctionManager->ServiceExists(name), 0);
}

// The factory answers null for the SMS group while no registry exists. The page is freed before
// the registry is deleted.
TEST_F(SmsTransportManagerTest, TheOptionsWindowHasAnSmsPageOnlyWhileTheRegistryExists)
{
    CWnd parent;
    EXPECT_EQ(CreateHostOptionsPage(QStringLiteral("ZAQ/Group/SMS"), &parent), nullptr);
    MakeRegistry();
    std::unique_ptr<CHostOptionsPage> page(CreateHostOptionsPage(QStringLiteral("ZAQ/Group/SMS"), &parent));
    EXPECT_NE(page, nullptr);
    page.reset();
    DeleteRegistry();
    EXPECT_EQ(CreateHostOptionsPage(QStringLiteral("ZAQ/Group/SMS"), &parent), nullptr);
}

// The service registry is deleted first. Destroying the SMS registry afterwards must not call into
// it, yet the profile file is still written.
TEST_F(SmsTransportManagerTest, RegistryDestroyedAfterTheServiceRegistryDoesNotTouchIt)
{
    MakeRegistry();
    DeleteFunctionManager();
    DeleteRegistry();
    CreateFunctionManager();
    EXPECT_EQ(ReadProfiles(), QByteArray("<profiles/>"));
}
