/*
 * Unit checks of the server's parts taken alone: the password hash and login digest, the
 * ISO-8859-2 and URL encoding of free text, fault descriptions and how they are handed out per
 * connection and per request, and the accounts file. Each test builds its own objects, so no state
 * passes from one to another.
 */
#include "FaultPlan.h"
#include "TlenAccounts.h"
#include "TlenWire.h"

#include <gtest/gtest.h>

namespace {

TEST(TlenWire, PasswordHashAndDigest)
{
    // The empty password must give TestClient's PasswordHash start values, 0x50305735 and
    // 0x12345671, in hex. The third pair must hash like "test" because blanks and tabs count for
    // nothing.
    const std::pair<QByteArray, QByteArray> hashes[] = {{"test", "378b243e220ca493"},
                                                        {"\xe6", "606779dd66655f4e"},
                                                        {" t\te s t ", "378b243e220ca493"},
                                                        {"", "5030573512345671"}};
    for (const auto& [password, hash] : hashes)
        EXPECT_EQ(TlenPasswordHash(password), hash) << password.toStdString();
    EXPECT_EQ(TlenLoginDigest("abcd1234", "test"), "c6be43195166a48c1bbd6447f1ecdf79cddeccf5");
}

TEST(TlenWire, FreeTextIsIso88592UrlEncoded)
{
    // Polish letters map to single ISO-8859-2 bytes, and the euro sign, which that charset lacks,
    // becomes '?'.
    EXPECT_EQ(ToIso88592(QStringLiteral("Żółć ą€")), QByteArray("\xaf\xf3\xb3\xe6 \xb1?"));
    // Blanks become '+'. '&' and '%' become %26 and %25, and each non-ASCII byte becomes %XX in
    // capitals. '_', '-' and '.' pass as they are.
    EXPECT_EQ(EncodeWireText(QStringLiteral("Zosia Żółć & 100%_a-b.c")),
              QStringLiteral("Zosia+%AF%F3%B3%E6+%26+100%25_a-b.c"));
}

TEST(FaultPlan, DescriptionsThatAreNoFaultSayWhy)
{
    // Each description must be refused with a reason: empty, an unknown kind, an unknown stage, an
    // option its kind refuses, a zero or non-numeric count, an unknown answer and a negative gap.
    const char* cases[] = {"",
                           "explode",
                           "close at=never",
                           "close bytes=3",
                           "split bytes=0",
                           "flood bytes=x",
                           "nul-padding times=0",
                           "detect answer=maybe",
                           "split gap=-1"};
    for (const char* description : cases) {
        FaultPlan plan;
        QString error;
        EXPECT_FALSE(plan.Add(QString::fromLatin1(description), &error)) << description;
        EXPECT_FALSE(error.isEmpty()) << description;
    }
}

TEST(FaultPlan, EachConnectionTakesTheFaultsStillCounted)
{
    FaultPlan plan;
    // Close is counted for two connections. Split has no count and so stays for every connection.
    // The detect fault is taken by requests only.
    ASSERT_TRUE(plan.Add(QStringLiteral("close at=key times=2"), nullptr));
    ASSERT_TRUE(plan.Add(QStringLiteral("split bytes=3 gap=1"), nullptr));
    ASSERT_TRUE(plan.Add(QStringLiteral("detect answer=short times=1"), nullptr));
    for (int connection = 0; connection < 3; ++connection) {
        const ConnectionFaults faults = plan.TakeForConnection();
        EXPECT_EQ(faults.closeAt.has_value(), connection < 2);
        EXPECT_EQ(faults.splitBytes, 3);
        EXPECT_EQ(faults.splitGapMs, 1);
    }
    // A request passed false gets Normal and leaves the detect fault in place. The next request
    // passed true takes it, and the one after finds it used up.
    EXPECT_EQ(plan.TakeForRequest(false), HttpAnswer::Normal);
    EXPECT_EQ(plan.TakeForRequest(true), HttpAnswer::Short);
    EXPECT_EQ(plan.TakeForRequest(true), HttpAnswer::Normal);
    // Clear drops even the uncounted split, so a new connection gets zero split bytes.
    plan.Clear();
    EXPECT_EQ(plan.TakeForConnection().splitBytes, 0);
}

TEST(TlenAccounts, TheFileGivesAccountsAndRosters)
{
    TlenAccounts accounts;
    ASSERT_TRUE(accounts.Parse(TlenAccounts::ExampleText(), nullptr));
    const TlenAccounts::Account* alice = accounts.Find(QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->password, QStringLiteral("tajne"));
    ASSERT_EQ(alice->roster.size(), 3u);
    EXPECT_EQ(alice->roster[1].name, QStringLiteral("Zosia Żółć"));
    EXPECT_EQ(alice->roster[0].subscription, QStringLiteral("both"));
    EXPECT_EQ(alice->roster[2].ask, QStringLiteral("subscribe"));
    // Find matches the user name exactly, so a different case finds nothing.
    EXPECT_EQ(accounts.Find(QStringLiteral("Alice")), nullptr);
}

TEST(TlenAccounts, AFaultyFileKeepsNoAccountAndSaysWhere)
{
    const std::pair<QByteArray, const char*> cases[] = {
        {"<accounts><account user='a'/><account user='a'/></accounts>", "line 1: the account \"a\" twice"},
        {"<accounts><account password='x'/></accounts>", "without \"user\""},
        {"<accounts><account user='a'><item name='x'/></account></accounts>", "without \"jid\""},
        {"<users/>", "\"accounts\""},
        {"<accounts><account user='a'>\n<group/></account></accounts>", "line 2: unexpected element"},
        {"<accounts><account user='a'>", "line 1: "}};
    for (const auto& [text, reason] : cases) {
        TlenAccounts accounts;
        // A good file is parsed first, so the check below shows that a failed Parse also drops the
        // accounts it already held.
        ASSERT_TRUE(accounts.Parse("<accounts><account user='z'/></accounts>", nullptr));
        QString error;
        EXPECT_FALSE(accounts.Parse(text, &error)) << text.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
        EXPECT_TRUE(accounts.All().empty());
    }
}

} // namespace
