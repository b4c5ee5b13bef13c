/*
 * Checks the profile-password hashes. Each hash carries its own salt, never shows the password and
 * matches only the exact text. Damaged stored values never match. An old clear-text value in the
 * settings store is accepted once and then replaced by its hash.
 */
#include "ProfilePassword.h"
#include "SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProfilePassword, HashMatchesOnlyTheExactPassword)
{
    const QString stored = ProfilePassword::Hash(QStringLiteral("Tajne hasło"));
    ASSERT_TRUE(ProfilePassword::IsHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Tajne")));
    EXPECT_TRUE(ProfilePassword::Matches(stored, QStringLiteral("Tajne hasło")));
    EXPECT_FALSE(ProfilePassword::Matches(stored, QStringLiteral("tajne hasło"))) << "compared with case";
    EXPECT_FALSE(ProfilePassword::Matches(stored, QString()));
    // Two hashes of one password differ, so stored values must be compared through Matches and
    // never by string equality.
    EXPECT_NE(ProfilePassword::Hash(QStringLiteral("Tajne hasło")), stored) << "every hash has its own salt";
}

TEST(ProfilePassword, DamagedHashesNeverMatch)
{
    // Each stored value is damaged in one field: parts missing, an iteration count of zero, below
    // zero, very large or not a number, or an empty last field. None may match even the empty
    // password.
    const QString cases[] = {
        QStringLiteral("pbkdf2-sha256$"),
        QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"),
        QStringLiteral("pbkdf2-sha256$-5$AAAA$AAAA"),
        QStringLiteral("pbkdf2-sha256$999999999$AAAA$AAAA"),
        QStringLiteral("pbkdf2-sha256$1000$AAAA$"),
        QStringLiteral("pbkdf2-sha256$x$AAAA$AAAA"),
    };
    for (const QString& stored : cases)
        EXPECT_FALSE(ProfilePassword::Matches(stored, QString())) << stored.toStdString();
}

TEST(ProfilePassword, OldClearValueIsAcceptedOnceAndReplacedByItsHash)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zaq.config"));
    {
        CSettingsStore store(path);
        store.SetString(QStringLiteral("Main/Squirrel"), QStringLiteral("stare"));
        store.Save();
    }
    CSettingsStore store(path);
    store.Load();
    // A password that differs only in case is refused and leaves the clear value untouched in the
    // store.
    EXPECT_FALSE(ProfilePassword::Verify(store, QStringLiteral("Stare")));
    QString stored;
    store.GetString(QStringLiteral("Main/Squirrel"), QString(), stored);
    EXPECT_EQ(stored, QStringLiteral("stare")) << "a wrong password changes nothing";

    // The right password is accepted, and the store is saved with its hash in place of the clear
    // value. The copy loaded again from disk then verifies the same password and refuses another.
    EXPECT_TRUE(ProfilePassword::Verify(store, QStringLiteral("stare")));
    CSettingsStore reloaded(path);
    reloaded.Load();
    reloaded.GetString(QStringLiteral("Main/Squirrel"), QString(), stored);
    EXPECT_TRUE(ProfilePassword::IsHash(stored));
    EXPECT_TRUE(ProfilePassword::Verify(reloaded, QStringLiteral("stare")));
    EXPECT_FALSE(ProfilePassword::Verify(reloaded, QStringLiteral("inne")));
}
