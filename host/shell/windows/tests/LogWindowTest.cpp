/*
 * Tests CWndLogWindow. The static WriteLog sends each line to the window while that window exists.
 * The line's level decides where it goes: levels up to 3 always reach the log, level 4 needs the
 * verbose box ticked, and level 6 needs the constructor's debug flag. Level -2 goes only to the
 * warnings signal, and -1 goes to both the warnings and the log. The tests also cover the line
 * bound, buffering while hidden, the buttons, and the ways to dismiss the window (which only hide
 * it).
 */
#include "WndLogWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

TEST(LogWindow, VerboseBoxAndDebugFlagDecideWhatIsShown)
{
    // With a false debug flag the verbose box starts unticked.
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    EXPECT_FALSE(window.IsVerbose());
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("info"), 3);
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("verbose"), 4);
    window.SetVerbose(true);
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("verbose shown"), 4);
    // Level 6 stays out even with the verbose box ticked, because the debug flag is false.
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("debug"), 6);

    const QString text = window.LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("::TEST] info")));
    // The newline keeps this check from matching the "verbose shown" line.
    EXPECT_FALSE(text.contains(QStringLiteral("] verbose\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("] verbose shown")));
    EXPECT_FALSE(text.contains(QStringLiteral("debug")));
}

TEST(LogWindow, DebugFlagTicksTheBoxAndShowsLevelSix)
{
    CWndLogWindow window(true);
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(window.IsVerbose());
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("debug"), 6);
    EXPECT_TRUE(window.LogText().contains(QStringLiteral("::TEST] debug")));
}

TEST(LogWindow, UserErrorsGoOnlyToWarningsAndUserWarningsToBoth)
{
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    QSignalSpy warnings(&window, &CWndLogWindow::warningAdded);
    // An empty tag at level -2: the signal carries the bare text with no "[...::TAG]" prefix, and
    // the text never reaches the log.
    CWndLogWindow::WriteLog(QString(), QStringLiteral("błąd dla użytkownika"), -2);
    CWndLogWindow::WriteLog(QStringLiteral("WARN"), QStringLiteral("warning"), -1);

    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0][0].toString(), QStringLiteral("błąd dla użytkownika"));
    // At level -1 the signal carries the full formatted line, prefix included.
    EXPECT_TRUE(warnings[1][0].toString().endsWith(QStringLiteral("::WARN] warning")));
    EXPECT_FALSE(window.LogText().contains(QStringLiteral("błąd")));
    EXPECT_TRUE(window.LogText().contains(QStringLiteral("::WARN] warning")));
}

TEST(LogWindow, KeepsABoundedNumberOfLines)
{
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    for (int i = 0; i < CWndLogWindow::kMaxLines + 50; ++i)
        CWndLogWindow::WriteLog(QStringLiteral("TEST"), QString::number(i), 0);
    const QStringList lines = window.LogText().split(QLatin1Char('\n'));
    // Splitting gives exactly kMaxLines pieces, so LogText has no trailing newline.
    EXPECT_EQ(lines.size(), CWndLogWindow::kMaxLines);
    EXPECT_TRUE(lines.last().endsWith(QString::number(CWndLogWindow::kMaxLines + 49)));
}

TEST(LogWindow, LinesWrittenWhileItIsHiddenReachTheTextBoxInTheirOrderWhenItIsShown)
{
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    const auto* box = qobject_cast<QPlainTextEdit*>(window.GetDlgItem(CWndLogWindow::IDC_LOG_TEXT));
    ASSERT_NE(box, nullptr);
    // Reads the text box itself rather than LogText. It keeps only what follows the first "] " on
    // each line, so the variable prefix is ignored.
    const auto boxLines = [box] {
        QStringList tails;
        for (const QString& line : box->toPlainText().split(QLatin1Char('\n')))
            tails << line.section(QStringLiteral("] "), 1);
        return tails;
    };
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("first"), 0);
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("second"), 0);
    // Lines written while hidden appear in order once the window is shown.
    window.ShowWindow(SW_SHOW);
    EXPECT_EQ(boxLines(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("while shown"), 0);
    EXPECT_EQ(boxLines().last(), QStringLiteral("while shown"));
    window.ShowWindow(SW_HIDE);
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("hidden again"), 0);
    window.ShowWindow(SW_SHOW);
    // After hiding and showing again, only the new line is appended, with no earlier line
    // repeated.
    EXPECT_EQ(boxLines(), (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("while shown"),
                                       QStringLiteral("hidden again")}));
}

TEST(LogWindow, UptimeButtonLogsTheUptimeLine)
{
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    window.LogUptime();
    // The expected "00d 00h" holds only while the measured uptime is under one hour.
    EXPECT_TRUE(window.LogText().contains(QStringLiteral("::TIME] Current UpTime is, ZAQ: 00d 00h")));
}

TEST(LogWindow, IsDialogSixThousandTwoWithItsControlsAndTitle)
{
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    // Create alone leaves the window hidden.
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_TRUE(window.GetWindowText().startsWith(QStringLiteral("Log (ZAQ Compiled On: ")));

    auto* logText = qobject_cast<QPlainTextEdit*>(window.GetDlgItem(CWndLogWindow::IDC_LOG_TEXT));
    ASSERT_NE(logText, nullptr);
    EXPECT_TRUE(logText->isReadOnly());
    auto* verbose = qobject_cast<QCheckBox*>(window.GetDlgItem(CWndLogWindow::IDC_VERBOSE));
    ASSERT_NE(verbose, nullptr);
    EXPECT_EQ(verbose->text(), QStringLiteral("Debug messages"));
    // Each expected button id with its text; streaming the id names the button that is missing
    // when the check fails.
    const struct
    {
        UINT id;
        const char* text;
    } buttons[] = {{IDOK, "&Close"}, {CWndLogWindow::IDC_CLEAR, "&Clear"}, {CWndLogWindow::IDC_UPTIME, "Uptime"}};
    for (const auto& button : buttons) {
        auto* control = qobject_cast<QPushButton*>(window.GetDlgItem(button.id));
        ASSERT_NE(control, nullptr) << button.id;
        EXPECT_EQ(control->text(), QString::fromUtf8(button.text));
    }
}

TEST(LogWindow, ClearButtonEmptiesTheLogAndUptimeButtonLogs)
{
    CWndLogWindow window(false);
    ASSERT_TRUE(window.Create());
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("old line"), 0);
    QTest::mouseClick(qobject_cast<QPushButton*>(window.GetDlgItem(CWndLogWindow::IDC_CLEAR)), Qt::LeftButton);
    // Clear leaves LogText empty rather than an empty line.
    EXPECT_EQ(window.LogText(), QString());
    QTest::mouseClick(qobject_cast<QPushButton*>(window.GetDlgItem(CWndLogWindow::IDC_UPTIME)), Qt::LeftButton);
    EXPECT_TRUE(window.LogText().contains(QStringLiteral("::TIME] Current UpTime is")));
}

TEST(LogWindow, CloseButtonEscapeAndTheCloseBoxOnlyHideIt)
{
    // Three ways to dismiss the window; each runs on a fresh window, and `i` identifies the
    // failing one.
    const std::function<void(CWndLogWindow&)> hides[] = {
        [](CWndLogWindow& window) {
            QTest::mouseClick(qobject_cast<QPushButton*>(window.GetDlgItem(IDOK)), Qt::LeftButton);
        },
        [](CWndLogWindow& window) { QTest::keyClick(window.GetDlgItem(CWndLogWindow::IDC_LOG_TEXT), Qt::Key_Escape); },
        [](CWndLogWindow& window) { window.SendMessage(WM_CLOSE); },
    };
    for (size_t i = 0; i < std::size(hides); ++i) {
        CWndLogWindow window(false);
        ASSERT_TRUE(window.Create());
        window.ShowWindow(SW_SHOW);
        hides[i](window);
        EXPECT_FALSE(window.IsWindowVisible()) << i;
        // The window still exists after hiding, so logging continues into it.
        ASSERT_NE(window.GetSafeHwnd(), nullptr) << i;
        CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("still logged"), 0);
        EXPECT_TRUE(window.LogText().contains(QStringLiteral("still logged"))) << i;
    }
}

// Lines are dropped before Create and after DestroyWindow; only the "during" line is kept. LogText
// stays readable after the window is destroyed.
TEST(LogWindow, LinesReachItOnlyWhileItsWindowExists)
{
    CWndLogWindow window(false);
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("before"), 0);
    ASSERT_TRUE(window.Create());
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("during"), 0);
    ASSERT_NE(window.Warnings()->GetSafeHwnd(), nullptr);
    window.DestroyWindow();
    EXPECT_EQ(window.Warnings()->GetSafeHwnd(), nullptr) << "the warnings window goes with the log window";
    CWndLogWindow::WriteLog(QStringLiteral("TEST"), QStringLiteral("after"), 0);

    EXPECT_FALSE(window.LogText().contains(QStringLiteral("before")));
    EXPECT_TRUE(window.LogText().contains(QStringLiteral("during")));
    EXPECT_FALSE(window.LogText().contains(QStringLiteral("after")));
}
