/*
 * Tests that a variable set with SetOwnEnvironmentVariable is seen by this process, while a
 * program started with StartDetachedWithUserEnvironment sees the value the user had before, or no
 * variable when the user had none, and gets the rest of the environment unchanged.
 */
#include "sys/OwnEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// What a program started with the user's environment finds in the variable ("unset" when it has none).
QByteArray SeenByChild(const char* name)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("seen"));
    // The child writes to a temporary name and renames it, so the polling below never reads a
    // half-written file; ${name-unset} prints unset only when the variable is absent, keeping an
    // empty value apart from a missing one.
    const QString script = QStringLiteral("printf '%s' \"${%1-unset}\" > \"$1.part\" && mv \"$1.part\" \"$1\"")
                               .arg(QString::fromLatin1(name));
    if (!StartDetachedWithUserEnvironment(QStringLiteral("/bin/sh"),
                                          {QStringLiteral("-c"), script, QStringLiteral("sh"), output}))
        return "<not started>";
    QElapsedTimer clock;
    clock.start();
    // Waits up to ten seconds for the detached child; a file still missing then reads as
    // <nothing>.
    while (!QFile::exists(output) && clock.elapsed() < 10000)
        QThread::msleep(10);
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<nothing>");
}

} // namespace

TEST(OwnEnvironment, AProgramStartedGetsTheVariablesOfTheProgramsOwnAsTheUserHadThem)
{
    const struct
    {
        const char* name;
        const char* user; // null: the user had none
        QByteArray seen;
    } cases[] = {
        {"ZAQ_TEST_OWN_UNSET", nullptr, "unset"},
        {"ZAQ_TEST_OWN_SET", "/home/jan/fonts.conf", "/home/jan/fonts.conf"},
        {"ZAQ_TEST_OWN_EMPTY", "", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.user != nullptr)
            qputenv(entry.name, entry.user);
        // Setting it twice checks that the child still gets the user's value and not the first
        // override.
        SetOwnEnvironmentVariable(entry.name, "/run/user/1000/zaq-fonts-1.conf");
        SetOwnEnvironmentVariable(entry.name, "/run/user/1000/zaq-fonts-2.conf");
        EXPECT_EQ(qgetenv(entry.name), QByteArray("/run/user/1000/zaq-fonts-2.conf")) << "this program sees its own";
        EXPECT_EQ(SeenByChild(entry.name), entry.seen);
    }
    qputenv("ZAQ_TEST_OTHER", "kept");
    EXPECT_EQ(SeenByChild("ZAQ_TEST_OTHER"), QByteArray("kept")) << "the rest of the environment is passed on";
}
