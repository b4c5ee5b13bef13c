/*
 * Runs the built server program as a child process and checks it end to end. The first test reads
 * the port and config lines, expects one refused and then one accepted login through TestClient,
 * and checks the journal file and the answers to commands written to standard input. The second
 * checks the exit code and stated reason for bad arguments.
 */
#include "TestClient.h"

#include "BuildPaths.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The program's standard output until it holds the text.
bool ReadUntil(QProcess& program, QByteArray& output, const QByteArray& text)
{
    // readAllStandardOutput drains what has arrived, so the pieces are appended to output and the
    // whole is searched. qWaitFor processes events while it polls, for up to 10 seconds.
    return QTest::qWaitFor(
        [&] {
            output += program.readAllStandardOutput();
            return output.contains(text);
        },
        10000);
}

QByteArray Journal(const QString& path)
{
    QFile file(path);
    // A missing or unreadable journal reads as empty, so the contains checks fail rather than the
    // test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TlenServerProgram, PrintsItsPortsAndConfigAndRunsCommands)
{
    QTemporaryDir folder;
    const QString journal = folder.filePath(QStringLiteral("journal"));
    QProcess program;
    program.start(QString::fromUtf8(ZAQ_TLENSERVER_PROGRAM),
                  {QStringLiteral("--print-config"), QStringLiteral("--journal"), journal, QStringLiteral("--fault"),
                   QStringLiteral("refuse-login times=1")});
    QByteArray output;
    // bob's line follows alice's in the map's order, so once it is there the whole config has been
    // printed.
    ASSERT_TRUE(ReadUntil(program, output, "#   bob@tlen.pl  haslo\n")) << output.toStdString();
    const QRegularExpressionMatch ports =
        QRegularExpression(QStringLiteral("^tlen 127.0.0.1 (\\d+)\nhttp 127.0.0.1 (\\d+)\n"))
            .match(QString::fromUtf8(output));
    ASSERT_TRUE(ports.hasMatch()) << output.toStdString();
    EXPECT_TRUE(output.contains("[Tlen]\nServer=127.0.0.1\nPort=" + ports.captured(1).toUtf8() +
                                "\nDetectUrl=http://127.0.0.1:" + ports.captured(2).toUtf8() + "/4starters.php\n"));
    EXPECT_TRUE(output.contains("#   alice@tlen.pl  tajne\n"));

    TestClient refused(ports.captured(1).toUShort());
    // With refuse-login times=1 this first login is expected to fail and the next one, connection
    // 2, to succeed, hence "2 login alice".
    EXPECT_FALSE(refused.LogIn("alice", "tajne"));
    TestClient client(ports.captured(1).toUShort());
    ASSERT_TRUE(client.LogIn("alice", "tajne"));
    EXPECT_TRUE(Journal(journal).contains("\n2 login alice\n"));

    // Both commands go in one write. The answers come back in order: the fault's error first, then
    // send's ok.
    program.write("fault explode\nsend alice <m tp='t' f='bob@tlen.pl'/>\n");
    ASSERT_TRUE(ReadUntil(program, output, "error: unknown fault \"explode\"\nok\n"));
    EXPECT_TRUE(client.WaitFor("<m tp='t' f='bob@tlen.pl'/>"));
    program.write("quit\n");
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(TlenServerProgram, BadArgumentsAreRefusedWithTheReason)
{
    QTemporaryDir folder;
    QFile broken(folder.filePath(QStringLiteral("broken.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // An account element that is opened but never closed, so Load must fail and report a line.
    broken.write("<accounts><account user='a'>");
    broken.close();
    const std::pair<QStringList, const char*> cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("70000")}, "--port 70000: not a valid value"},
        {{QStringLiteral("--rsa-bits"), QStringLiteral("100")}, "--rsa-bits 100: not a valid value"},
        {{QStringLiteral("--fault"), QStringLiteral("close at=never")}, "at=never is not"},
        {{QStringLiteral("--accounts"), folder.filePath(QStringLiteral("missing.xml"))}, "missing.xml: "},
        {{QStringLiteral("--accounts"), broken.fileName()}, "broken.xml, line 1: "},
        {{QStringLiteral("--accounts")}, "--accounts needs a value"},
        {{QStringLiteral("--what")}, "--what needs a value, or is unknown"}};
    for (const auto& [arguments, reason] : cases) {
        QProcess program;
        program.start(QString::fromUtf8(ZAQ_TLENSERVER_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains(reason)) << reason;
    }
}

} // namespace
