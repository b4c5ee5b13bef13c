/*
 * Tests CModulesManager, which takes the managers registered with it, logs each registration and
 * can store each pointer in an optional global slot. When it is destroyed, it deletes them newest
 * first and sets every slot to null. NamedManager appends its name to g_deleted when it is
 * destroyed, so the order of that list shows the deletion order, and the fixture clears the list
 * before each test. RemoveMessageRouter deletes the manager labelled "MsgIO  " ahead of the
 * others, and the later teardown skips it.
 */
#include "ModulesManager.h"

#include "RecordingLogView.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList g_deleted;

class NamedManager : public CBaseManager
{
public:
    explicit NamedManager(QString name) : m_name(std::move(name)) {}
    ~NamedManager() override { g_deleted << m_name; }

private:
    QString m_name;
};

NamedManager* g_first = nullptr;
NamedManager* g_router = nullptr;
NamedManager* g_last = nullptr;

class ModulesManagerTest : public testing::Test
{
protected:
    void SetUp() override { g_deleted.clear(); }
    RecordingLogView log;
};

} // namespace

TEST_F(ModulesManagerTest, DeletesInReverseOrderAndClearsEverySlot)
{
    {
        CModulesManager registry;
        registry.Register(new NamedManager(QStringLiteral("PlugMan")), QStringLiteral("PlugMan"), &g_first);
        // Registered with no slot, so only its deletion is observed.
        registry.Register(new NamedManager(QStringLiteral("SMSCntr")), QStringLiteral("SMSCntr"));
        registry.Register(new NamedManager(QStringLiteral("SMSMan ")), QStringLiteral("SMSMan "), &g_last);
        EXPECT_NE(g_first, nullptr);
        EXPECT_NE(g_last, nullptr);
    }
    EXPECT_EQ(g_deleted,
              (QStringList{QStringLiteral("SMSMan "), QStringLiteral("SMSCntr"), QStringLiteral("PlugMan")}));
    EXPECT_EQ(g_first, nullptr);
    EXPECT_EQ(g_last, nullptr);
}

TEST_F(ModulesManagerTest, RegistrationIsLoggedWithLabelAndAddress)
{
    CModulesManager registry;
    auto* manager = registry.Register(new NamedManager(QStringLiteral("a")), QStringLiteral("TimeMan"), &g_first);

    const QStringList lines = log.LinesWithTag(QStringLiteral("MMMN"));
    ASSERT_EQ(lines.size(), 1);
    // The address is written as ten uppercase hex digits after 0x. Level 5 is shown only when the
    // log is verbose.
    EXPECT_EQ(lines[0], QString::asprintf("Module \"TimeMan\" instanced at 0x%010llX",
                                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(manager))));
    EXPECT_EQ(log.lines[0].level, 5);
}

TEST_F(ModulesManagerTest, NullManagerIsRegisteredAndSkipped)
{
    {
        CModulesManager registry;
        // The slot is preset to a non-null value, so the test can see Register write nullptr into
        // it.
        g_first = reinterpret_cast<NamedManager*>(0x1);
        registry.Register(static_cast<NamedManager*>(nullptr), QStringLiteral("GrapMan"), &g_first);
        EXPECT_EQ(g_first, nullptr);
        EXPECT_EQ(log.LinesWithTag(QStringLiteral("MMMN")).value(0),
                  QStringLiteral("Module \"GrapMan\" instanced at 0x0000000000"));
    }
    // A null manager gets a log line but is never deleted.
    EXPECT_TRUE(g_deleted.isEmpty());
}

TEST_F(ModulesManagerTest, MessageRouterIsDeletedFirstAndOnlyOnce)
{
    {
        CModulesManager registry;
        // Calling it before any router is registered is allowed and deletes nothing.
        registry.RemoveMessageRouter();
        registry.Register(new NamedManager(QStringLiteral("first")), QStringLiteral("PlugMan"), &g_first);
        registry.Register(new NamedManager(QStringLiteral("router")), QStringLiteral("MsgIO  "), &g_router);
        registry.Register(new NamedManager(QStringLiteral("last")), QStringLiteral("PropMan"), &g_last);

        registry.RemoveMessageRouter();
        EXPECT_EQ(g_router, nullptr);
        EXPECT_EQ(g_deleted, QStringList{QStringLiteral("router")});
        // Two managers are left, and leaving the scope deletes them newest first without touching
        // the router again.
        EXPECT_EQ(registry.Count(), 2u);
    }
    EXPECT_EQ(g_deleted, (QStringList{QStringLiteral("router"), QStringLiteral("last"), QStringLiteral("first")}));
}
