/*
 * Exercises the spell checker both as objects opened for one locale and as the single shared
 * checker behind initSpellChecker, startSpellChecker, SpellChecker and shutdownSpellChecker;
 * TearDown shuts the shared one down so no test sees another's checker.
 */
#include "BuildPaths.h"

#include "SpellChecker.h"

#include "SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Folder of the small test dictionaries, fixed at build time.
const QString kFixtures = QString::fromUtf8(ZAQ_DIC_FIXTURES);

class SpellCheckerTest : public testing::Test
{
protected:
    void TearDown() override { shutdownSpellChecker(); }
};

TEST_F(SpellCheckerTest, PolishDictionaryChecksAndSuggestsWithPolishLetters)
{
    const std::unique_ptr<CSpellChecker> checker = CSpellChecker::Open(QStringLiteral("pl_PL"), QString());
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->Encoding(), QByteArray("ISO-8859-2"));
    EXPECT_TRUE(checker->Accepts(QStringLiteral("źdźbło")));
    EXPECT_TRUE(checker->Accepts(QStringLiteral("Żółw")));
    EXPECT_FALSE(checker->Accepts(QStringLiteral("zolw")));
    // A word with characters outside ISO-8859-2 encodes to nothing, so it is rejected rather than
    // looked up.
    EXPECT_FALSE(checker->Accepts(QStringLiteral("日本"))) << "a word the encoding cannot hold";
    EXPECT_TRUE(checker->Suggest(QStringLiteral("zolw")).contains(QStringLiteral("żółw")));
    EXPECT_TRUE(checker->Suggest(QStringLiteral("zdzblo")).contains(QStringLiteral("źdźbło")));
}

TEST_F(SpellCheckerTest, ProgramDictionaryComesFirstInItsOwnEncoding)
{
    const std::unique_ptr<CSpellChecker> checker = CSpellChecker::Open(QStringLiteral("pl_PL"), kFixtures);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->Encoding(), QByteArray("ISO-8859-2"));
    EXPECT_TRUE(checker->Accepts(QStringLiteral("gęś")));
    // The program folder's dictionary is taken before the system one, so a common word missing
    // from the small one fails.
    EXPECT_FALSE(checker->Accepts(QStringLiteral("kot"))) << "the small dictionary, not the system's";
    EXPECT_TRUE(checker->Suggest(QStringLiteral("gęs")).contains(QStringLiteral("gęś")));
    // A locale found in neither place gives no checker.
    EXPECT_EQ(CSpellChecker::Open(QStringLiteral("xx_YY"), kFixtures), nullptr);
}

TEST_F(SpellCheckerTest, SystemLocaleFirstThenUsEnglish)
{
    // An empty locale means the system locale, which this test's environment sets to Polish.
    ASSERT_TRUE(initSpellChecker(QString()));
    ASSERT_NE(SpellChecker(), nullptr);
    EXPECT_TRUE(SpellChecker()->Accepts(QStringLiteral("źdźbło"))) << "LANG is pl_PL in this test";
    shutdownSpellChecker();
    EXPECT_EQ(SpellChecker(), nullptr);

    // An unknown locale falls back to US English, so English words pass and Polish ones fail.
    ASSERT_TRUE(initSpellChecker(QStringLiteral("xx_YY"), QString()));
    EXPECT_TRUE(SpellChecker()->Accepts(QStringLiteral("house")));
    EXPECT_FALSE(SpellChecker()->Accepts(QStringLiteral("źdźbło")));
    shutdownSpellChecker();
    // A second shutdown in a row is expected to do nothing harmful.
    shutdownSpellChecker();
}

TEST_F(SpellCheckerTest, LoadedOnlyWhenNoDicIsZero)
{
    QTemporaryDir folder;
    CSettingsStore settings(folder.filePath(QStringLiteral("zaq.config")));
    // Only a "Main/NoDIC" of 0 starts the checker; the absent setting counts as 1, and 2 does not
    // start it either.
    EXPECT_FALSE(startSpellChecker(settings, kFixtures)) << "absent: the default 1";
    EXPECT_EQ(SpellChecker(), nullptr);
    settings.SetInt(QStringLiteral("Main/NoDIC"), 2);
    EXPECT_FALSE(startSpellChecker(settings, kFixtures));
    settings.SetInt(QStringLiteral("Main/NoDIC"), 0);
    EXPECT_TRUE(startSpellChecker(settings, kFixtures));
    EXPECT_TRUE(SpellChecker()->Accepts(QStringLiteral("gęś")));
}

} // namespace
