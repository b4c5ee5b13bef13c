/*
 * Checks what a new start does when a copy of the program may already be running.
 * HandOverToRunningCopy reads a CSharedSection shared by all copies, looks for the main window by
 * class name and reports what it did as an EHandOver. It can show a message box through a callback
 * and end a stale copy after a grace time. The tests start the helper executable in modes (first,
 * second, nowindow, stubborn) and read its stdout line by line: the copy count, then "ready", then
 * the window calls it received. Each fixture gets section and window-class names unique to this
 * process and instance, and TearDown removes what killed helpers may have left behind.
 * OpenCopyOfProgram and EndStaleCopy are tested directly as well.
 */
#include "BuildPaths.h"
#include "SecondStart.h"
#include "SharedSection.h"

#include "sys/Process.h"
#include "sys/RemoteWindow.h"
#include "sys/SharedMemory.h"
#include "sys/WindowClassServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>

#include <signal.h>
#include <unistd.h>

// A failed comparison names the outcome.
static void PrintTo(EHandOver result, std::ostream* out)
{
    // There is no default case, so a value outside the listed outcomes reaches the numeric print
    // below.
    switch (result) {
    case EHandOver::WindowRaised:
        *out << "WindowRaised";
        return;
    case EHandOver::StaleCopyEnded:
        *out << "StaleCopyEnded";
        return;
    case EHandOver::StaleIdIgnored:
        *out << "StaleIdIgnored";
        return;
    case EHandOver::Nothing:
        *out << "Nothing";
        return;
    }
    *out << "EHandOver(" << static_cast<int>(result) << ')';
}

namespace {

const QString kHelper = QString::fromUtf8(ZAQ_STARTUP_HELPER);
// This is the upper bound for every wait on a helper: start, next line and end.
constexpr int kWaitMs = 20000;

// The process id keeps parallel test processes apart, and the atomic counter keeps fixtures apart
// within one process.
QString UniqueSuffix()
{
    static std::atomic<int> next{0};
    return QStringLiteral(".test.%1.%2").arg(GetCurrentProcessId()).arg(next++);
}

// A helper copy of the program, reading what it prints line by line.
class HelperCopy
{
public:
    explicit HelperCopy(const QStringList& arguments,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        // stderr goes to the test's own output, so only stdout is read as the helper's lines.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setProcessEnvironment(environment);
        m_process.start(kHelper, arguments);
        EXPECT_TRUE(m_process.waitForStarted(kWaitMs));
    }
    // A helper still running after a failed expectation is killed, so it stops holding the section
    // and the window class.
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
        // The loop polls in 100 ms steps, so a helper that has ended stops the wait early.
        // readLine then returns whatever is left, which may be nothing.
        while (!m_process.canReadLine() && clock.elapsed() < kWaitMs)
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Every line up to its end.
    QStringList Finish()
    {
        // Output is split on '\n' only after the helper has ended, and empty pieces are dropped.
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
    void TearDown() override
    {
        // A helper that was killed cannot remove the shared memory, so both names are removed
        // here.
        for (const QString& name : {sectionName, otherSection})
            CSharedMemory::Remove(name);
        QFile::remove(WindowClassSocketPath(windowClass)); // left by a copy that was killed
    }

    const QString suffix = UniqueSuffix();
    const QString sectionName = QStringLiteral("/zaq") + suffix;
    const QString otherSection = sectionName + QStringLiteral(".other"); // for a helper that must not join ours
    const QString windowClass = kMainWindowClass + suffix;
};

} // namespace

TEST_F(SecondStart, SecondCopyRaisesTheFirstCopysWindowAndEndsWhateverItsRuntimeFolderOrDisplay)
{
    // Two separate runtime folders let one case give the second copy a runtime folder the first
    // copy never saw.
    QTemporaryDir firstRuntime;
    QTemporaryDir otherRuntime;
    ASSERT_TRUE(firstRuntime.isValid() && otherRuntime.isValid());
    QProcessEnvironment firstEnvironment = QProcessEnvironment::systemEnvironment();
    firstEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), firstRuntime.path());
    firstEnvironment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":7"));
    firstEnvironment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-7"));

    const struct
    {
        const char* what;
        std::function<void(QProcessEnvironment&)> change;
    } cases[] = {
        {"the same environment", [](QProcessEnvironment&) {}},
        {"another runtime folder",
         [&](QProcessEnvironment& environment) {
             environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
         }},
        {"no runtime folder",
         [](QProcessEnvironment& environment) { environment.remove(QStringLiteral("XDG_RUNTIME_DIR")); }},
        {"another display",
         [](QProcessEnvironment& environment) {
             environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":8"));
             environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-8"));
         }},
    };
    // A new section is made on each pass while the previous one has been destroyed, so every case
    // starts with no copies counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The test process maps the section first, so the helpers join it instead of creating
        // their own.
        CSharedSection section(sectionName);
        ASSERT_TRUE(section.IsShared());

        HelperCopy first({QStringLiteral("first"), sectionName, windowClass}, firstEnvironment);
        EXPECT_EQ(first.NextLine(), QStringLiteral("copies 1"));
        ASSERT_EQ(first.NextLine(), QStringLiteral("ready"));
        // The section records the process id of the copy that started first.
        EXPECT_EQ(section.ProcessId(), first.Process().processId());

        QProcessEnvironment secondEnvironment = firstEnvironment;
        c.change(secondEnvironment);
        HelperCopy second({QStringLiteral("second"), sectionName, windowClass}, secondEnvironment);
        // The second copy ends with exit code 0 after raising the first copy's window, in every
        // environment variant.
        EXPECT_EQ(second.Finish(), QStringList({QStringLiteral("copies 2"), QStringLiteral("window raised")}));
        EXPECT_EQ(second.Process().exitCode(), 0);

        // The first copy is shown, restored and brought to the foreground, and then gets the
        // OPENURI message with two zero arguments. After that it ends normally and removes itself
        // from the copy count.
        EXPECT_EQ(first.Finish(),
                  QStringList({QStringLiteral("show"), QStringLiteral("restore"), QStringLiteral("foreground"),
                               QStringLiteral("message ZAQ.OPENURI 0 0")}));
        EXPECT_EQ(first.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.Process().exitCode(), 0);
        EXPECT_EQ(section.RunningCopies(), 0);
    }
}

TEST_F(SecondStart, CopyWithoutMainWindowIsAskedToEndAndKilledOnlyWhenItStays)
{
    // kGraceMs is the time a copy is given to end on request before it is killed.
    constexpr int kGraceMs = 1500;
    const struct
    {
        const char* mode;
        QProcess::ExitStatus exit;
        // A stubborn copy is killed before its shutdown can remove it from the count, so the count
        // stays at 1.
        int32_t copiesLeft; // a copy that ends through its shutdown takes itself off
    } cases[] = {
        {"nowindow", QProcess::NormalExit, 0},
        {"stubborn", QProcess::CrashExit, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            CSharedSection section(sectionName);
            HelperCopy hanging({QString::fromLatin1(c.mode), sectionName});
            EXPECT_EQ(hanging.NextLine(), QStringLiteral("copies 1"));
            ASSERT_EQ(hanging.NextLine(), QStringLiteral("ready"));

            QStringList boxes;
            QElapsedTimer clock;
            clock.start();
            // There is no main window to raise, so one box is shown and the copy stored in the
            // section is ended.
            EXPECT_EQ(HandOverToRunningCopy(
                          section, kHelper, [&](const QString&, const QString& title) { boxes << title; }, windowClass,
                          kGraceMs),
                      EHandOver::StaleCopyEnded);
            EXPECT_EQ(boxes, QStringList({QStringLiteral("Błąd instancji")}));
            ASSERT_TRUE(hanging.Process().waitForFinished(kWaitMs));
            EXPECT_EQ(hanging.Process().exitStatus(), c.exit);
            if (c.exit == QProcess::NormalExit)
                EXPECT_EQ(hanging.Process().exitCode(), 0);
            else
                EXPECT_GE(clock.elapsed(), kGraceMs) << "killed before its time to end was up";
            EXPECT_EQ(section.ProcessId(), 0);
            EXPECT_EQ(section.RunningCopies(), c.copiesLeft);
        }
        // Once no process maps the section, the next copy finds it new and is the first again.
        HelperCopy next({QStringLiteral("nowindow"), sectionName});
        EXPECT_EQ(next.NextLine(), QStringLiteral("copies 1"));
    }
}

TEST_F(SecondStart, CopyWhoseWindowAnswersOnceTheBoxIsClosedIsNotEnded)
{
    CSharedSection section(sectionName);
    HelperCopy slow({QStringLiteral("nowindow"), sectionName});
    ASSERT_EQ(slow.NextLine(), QStringLiteral("copies 1"));
    ASSERT_EQ(slow.NextLine(), QStringLiteral("ready"));
    std::unique_ptr<HelperCopy> window;

    const EHandOver result = HandOverToRunningCopy(
        section, kHelper,
        [&](const QString&, const QString&) {
            // While the box is open, a helper with a window of the same class starts on another
            // section. The handover looks again once the box is closed and finds that window.
            window = std::make_unique<HelperCopy>(QStringList({QStringLiteral("first"), otherSection, windowClass}));
            // This first line, the copy count, is read and thrown away.
            window->NextLine();
            EXPECT_EQ(window->NextLine(), QStringLiteral("ready"));
        },
        windowClass);

    EXPECT_EQ(result, EHandOver::WindowRaised);
    // The copy with no window must still be running 500 ms later and must still be the id stored
    // in the section.
    EXPECT_FALSE(slow.Process().waitForFinished(500));
    EXPECT_EQ(section.ProcessId(), slow.Process().processId());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Finish().contains(QStringLiteral("message ZAQ.OPENURI 0 0")));
}

TEST_F(SecondStart, CopyWhoseWindowTakesTheLinkButNeverAnswersIsEndedAfterTheBoxWithinSeconds)
{
    constexpr int kGraceMs = 1500;
    // Two looks at the window, each given up after the first request's time, then the time to end; the rest is slack.
    constexpr int kBoundMs = 2 * CRemoteWindow::kFirstAnswerTimeoutMs + kGraceMs + 3000;
    const struct
    {
        const char* what;
        QStringList busy;                  // how long its window's thread is busy once a request arrives
        std::function<void(pid_t)> freeze; // what makes it hang once it is ready
    } cases[] = {
        {"a stopped copy", {}, [](pid_t copy) { EXPECT_EQ(kill(copy, SIGSTOP), 0); }},
        {"a copy whose window's thread is stuck", {QStringLiteral("600000")}, [](pid_t) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSharedSection section(sectionName);
        // The busy time, when there is one, is passed as an extra argument to the helper.
        HelperCopy hung(QStringList({QStringLiteral("first"), sectionName, windowClass}) + c.busy);
        EXPECT_EQ(hung.NextLine(), QStringLiteral("copies 1"));
        ASSERT_EQ(hung.NextLine(), QStringLiteral("ready"));
        // SIGSTOP freezes the whole process. The other case keeps the process running but leaves
        // its window thread busy.
        c.freeze(static_cast<pid_t>(hung.Process().processId()));

        QStringList boxes;
        QElapsedTimer clock;
        clock.start();
        const EHandOver result = HandOverToRunningCopy(
            section, kHelper, [&](const QString&, const QString& title) { boxes << title; }, windowClass, kGraceMs);
        const qint64 took = clock.elapsed();

        EXPECT_EQ(result, EHandOver::StaleCopyEnded);
        EXPECT_EQ(boxes, QStringList({QStringLiteral("Błąd instancji")}));
        // The call must return within two window timeouts plus the grace time and some slack, not
        // wait on the hung window.
        EXPECT_LT(took, kBoundMs) << "the second start waited on the hung window";
        EXPECT_TRUE(hung.Process().waitForFinished(kWaitMs)) << "the hung copy was not ended";
        EXPECT_EQ(hung.Process().exitStatus(), QProcess::CrashExit) << "it could not run its shutdown, so was killed";
        EXPECT_EQ(section.ProcessId(), 0);
    }
}

TEST_F(SecondStart, CopyWhoseWindowIsBusyButAnswersWithinTheFirstRequestsTimeIsRaisedAndNotEnded)
{
    CSharedSection section(sectionName);
    HelperCopy busy(
        {QStringLiteral("first"), sectionName, windowClass, QString::number(CRemoteWindow::kFirstAnswerTimeoutMs / 2)});
    EXPECT_EQ(busy.NextLine(), QStringLiteral("copies 1"));
    ASSERT_EQ(busy.NextLine(), QStringLiteral("ready"));

    bool messageShown = false;
    EXPECT_EQ(HandOverToRunningCopy(
                  section, kHelper, [&](const QString&, const QString&) { messageShown = true; }, windowClass),
              EHandOver::WindowRaised);
    EXPECT_FALSE(messageShown);
    EXPECT_EQ(busy.Finish(), QStringList({QStringLiteral("show"), QStringLiteral("restore"),
                                          QStringLiteral("foreground"), QStringLiteral("message ZAQ.OPENURI 0 0")}));
    // No box is shown and the copy is raised, not ended.
    EXPECT_EQ(busy.Process().exitStatus(), QProcess::NormalExit) << "a copy that answers is never ended";
    EXPECT_EQ(busy.Process().exitCode(), 0);
}

TEST_F(SecondStart, StoredIdOfAnotherProgramIsDroppedAndThatProcessLeftAlone)
{
    // The sleep process is a running process that is not the helper program.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    QProcess other;
    other.start(sleep, {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted(kWaitMs));

    CSharedSection section(sectionName);
    // The stored id points at that other program. The id is cleared, no box is shown and the
    // process is left running.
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

TEST_F(SecondStart, OnlyAnotherRunningCopyOfTheSameProgramOfThisUserIsTakenForACopy)
{
    // A stubborn copy ignores any request to end, which keeps it running through the lookups
    // below.
    HelperCopy copy({QStringLiteral("stubborn"), sectionName});
    ASSERT_EQ(copy.NextLine(), QStringLiteral("copies 1"));
    const auto id = static_cast<pid_t>(copy.Process().processId());
    // The test executable's real path is needed for the case where the lookup names the current
    // process.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();

    const struct
    {
        const char* what;
        pid_t id;
        QString executable;
    } notCopies[] = {
        {"another program file", id, kHelper + QStringLiteral(".other")},
        {"no program file", id, QString()},
        {"no process", 0, kHelper},
        {"a negative id", -1, kHelper},
        {"this very process", GetCurrentProcessId(), self},
    };
    // Each mismatch must give nullptr: another program path, no program path, id 0, a negative id,
    // or the calling process itself.
    for (const auto& c : notCopies) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenCopyOfProgram(c.id, c.executable), nullptr);
    }
    EXPECT_EQ(copy.Process().state(), QProcess::Running);

    std::unique_ptr<CProcess> opened = OpenCopyOfProgram(id, kHelper);
    ASSERT_NE(opened, nullptr);
    // With a grace time of 0, the copy that refuses to end is ended at once.
    EndStaleCopy(*opened, 0);
    EXPECT_TRUE(copy.Process().waitForFinished(kWaitMs));

    // The id of an ended process names nothing any more.
    EXPECT_EQ(OpenCopyOfProgram(id, kHelper), nullptr);
}

TEST_F(SecondStart, CopyOfTheSameProgramRunByAnotherUserIsNotTakenForACopy)
{
    // Only the superuser can switch the child to another user and group, so other users skip this
    // test.
    if (GetCurrentUserId() != 0)
        GTEST_SKIP() << "only the superuser can start a process as another user";
    QProcess other;
    // The user and group are switched in the child before the helper runs, and exit code 3 marks a
    // failed switch. A line must be read afterwards to prove the helper really started.
    other.setChildProcessModifier([] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
    });
    other.start(kHelper, {QStringLiteral("stubborn"), otherSection});
    ASSERT_TRUE(other.waitForStarted(kWaitMs));
    ASSERT_TRUE(other.waitForReadyRead(kWaitMs)) << "the helper did not start as another user";

    CSharedSection section(sectionName);
    section.SetProcessId(static_cast<pid_t>(other.processId()));
    bool messageShown = false;
    // The same program run by another user is treated like a stored id of another program: it is
    // ignored and left running.
    EXPECT_EQ(HandOverToRunningCopy(
                  section, kHelper, [&](const QString&, const QString&) { messageShown = true; }, windowClass),
              EHandOver::StaleIdIgnored);
    EXPECT_FALSE(messageShown);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(kWaitMs);
}

TEST_F(SecondStart, NoWindowAndNoStoredIdEndsQuietly)
{
    CSharedSection section(sectionName);
    bool messageShown = false;
    // A fresh section holds no id and no window has that class, so the call answers Nothing and
    // shows no box.
    EXPECT_EQ(HandOverToRunningCopy(
                  section, kHelper, [&](const QString&, const QString&) { messageShown = true; }, windowClass),
              EHandOver::Nothing);
    EXPECT_FALSE(messageShown);
}

TEST(SecondStartOutcome, AFailedComparisonNamesTheOutcome)
{
    // PrintToString uses the PrintTo overload above, so failed comparisons show the outcome's
    // name.
    EXPECT_EQ(testing::PrintToString(EHandOver::StaleIdIgnored), "StaleIdIgnored");
}
