#include "BuildPaths.h"
#include "SecondStart.h"
#include "SharedSection.h"

#include "sys/Process.h"
#include "sys/SharedMemory.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString kHelper = QString::fromUtf8(ZAQ_STARTUP_HELPER);
constexpr int kWaitMs = 20000;

QString UniqueSuffix()
{
    static std::atomic<int> next{0};
    return QStringLiteral(".test.%1.%2").arg(GetCurrentProcessId()).arg(next++);
}

// A helper copy of the program, reading what it prints line by line.
class HelperCopy
{
public:
    explicit HelperCopy(const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(kHelper, arguments);
        EXPECT_TRUE(m_process.waitForStarted(kWaitMs));
    }
    ~HelperCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // The next line it prints, or an empty string when it ends first.
    QString NextLine()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < kWaitMs)
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Every line up to its end.
    QStringList Finish()
    {
        EXPECT_TRUE(m_process.waitForFinished(kWaitMs));
        QStringList lines;
        for (const QByteArray& line : m_process.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line);
        return lines;
    }

    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
};

class SecondStart : public testing::Test
{
protected:
    void TearDown() override { CSharedMemory::Remove(sectionName); }

    const QString suffix = UniqueSuffix();
    const QString sectionName = QStringLiteral("/zaq") + suffix;
    const QString windowClass = kMainWindowClass + suffix;
};

} // namespace

TEST_F(SecondStart, SecondCopyRaisesTheFirstCopysWindowAndEnds)
{
    CSharedSection section(sectionName);
    ASSERT_TRUE(section.IsShared());

    HelperCopy first({QStringLiteral("first"), sectionName, windowClass});
    EXPECT_EQ(first.NextLine(), QStringLiteral("copies 1"));
    ASSERT_EQ(first.NextLine(), QStringLiteral("ready"));
    EXPECT_EQ(section.ProcessId(), first.Process().processId());

    HelperCopy second({QStringLiteral("second"), sectionName, windowClass});
    EXPECT_EQ(second.Finish(), QStringList({QStringLiteral("copies 2"), QStringLiteral("window raised")}));
    EXPECT_EQ(second.Process().exitCode(), 0);

    EXPECT_EQ(first.Finish(), QStringList({QStringLiteral("show"), QStringLiteral("restore"),
                                           QStringLiteral("foreground"), QStringLiteral("message ZAQ.OPENURI 0 0")}));
    EXPECT_EQ(first.Process().exitCode(), 0);
    EXPECT_EQ(section.RunningCopies(), 0);
}

TEST_F(SecondStart, CopyWithoutMainWindowIsEndedAndItsLeftoverCountDoesNotOutliveIt)
{
    {
        CSharedSection section(sectionName);
        HelperCopy hanging({QStringLiteral("nowindow"), sectionName});
        EXPECT_EQ(hanging.NextLine(), QStringLiteral("copies 1"));
        ASSERT_EQ(hanging.NextLine(), QStringLiteral("ready"));

        HelperCopy second({QStringLiteral("second"), sectionName, windowClass});
        EXPECT_EQ(second.Finish(),
                  QStringList({QStringLiteral("copies 2"), QStringLiteral("message box: Błąd instancji"),
                               QStringLiteral("stale copy ended")}));
        EXPECT_TRUE(hanging.Process().waitForFinished(kWaitMs));
        EXPECT_EQ(hanging.Process().exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(section.ProcessId(), 0);
        EXPECT_EQ(section.RunningCopies(), 1) << "the ended copy never took itself off";
    }
    // Once no process maps the section, the next copy finds it new and is the first again.
    HelperCopy next({QStringLiteral("nowindow"), sectionName});
    EXPECT_EQ(next.NextLine(), QStringLiteral("copies 1"));
}

TEST_F(SecondStart, StoredIdOfAnotherProgramIsDroppedAndThatProcessLeftAlone)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    QProcess other;
    other.start(sleep, {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted(kWaitMs));

    CSharedSection section(sectionName);
    section.SetProcessId(static_cast<pid_t>(other.processId()));
    bool messageShown = false;
    const EHandOver result = HandOverToRunningCopy(
        section, kHelper, [&](const QString&, const QString&) { messageShown = true; }, windowClass);

    EXPECT_EQ(result, EHandOver::StaleIdIgnored);
    EXPECT_FALSE(messageShown);
    EXPECT_EQ(section.ProcessId(), 0);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(kWaitMs);
}

TEST_F(SecondStart, OnlyARunningCopyOfTheSameProgramIsEnded)
{
    HelperCopy copy({QStringLiteral("nowindow"), sectionName});
    ASSERT_EQ(copy.NextLine(), QStringLiteral("copies 1"));
    const auto id = static_cast<pid_t>(copy.Process().processId());
    int asked = 0;
    const auto ask = [&asked] { ++asked; };

    EXPECT_FALSE(EndStaleCopy(id, kHelper + QStringLiteral(".other"), ask)) << "another program file";
    EXPECT_FALSE(EndStaleCopy(id, QString(), ask));
    EXPECT_FALSE(EndStaleCopy(0, kHelper, ask));
    EXPECT_FALSE(EndStaleCopy(-1, kHelper, ask));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(copy.Process().state(), QProcess::Running);

    EXPECT_TRUE(EndStaleCopy(id, kHelper, ask));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(copy.Process().waitForFinished(kWaitMs));

    // The id of an ended process names nothing any more.
    EXPECT_FALSE(EndStaleCopy(id, kHelper, ask));
}

TEST_F(SecondStart, NoWindowAndNoStoredIdEndsQuietly)
{
    CSharedSection section(sectionName);
    bool messageShown = false;
    EXPECT_EQ(HandOverToRunningCopy(
                  section, kHelper, [&](const QString&, const QString&) { messageShown = true; }, windowClass),
              EHandOver::Nothing);
    EXPECT_FALSE(messageShown);
}
