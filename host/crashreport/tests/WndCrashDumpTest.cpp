/*
 * Drives the crash dialog the way the reporter's job would. The job's thread sets progress and
 * status, asks for consent through AskConsent, which blocks until answered, and calls Finished
 * when done. The tests check that only OK closes the dialog, and only after Finished. The send and
 * don't-send buttons must appear only while a question is open, and either click must answer it.
 * Enter must pick the default don't-send, a preset answer must let DoModal end by itself, and
 * leaving the event loop must answer an open question no.
 */
#include "WndCrashDump.h"

#include "OtherThread.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace {

// Returns the first push button whose text is exactly text, or null.
QPushButton* Button(const QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QString Status(const CWnd& window)
{
    // The status label is found by its control identifier and read as a QLabel.
    return qobject_cast<QLabel*>(window.GetDlgItem(CWndCrashDump::IDC_STATUS))->text();
}

} // namespace

TEST(WndCrashDump, ShowsTheJobsProgressAndEnablesOkOnlyAtTheEnd)
{
    CWndCrashDump window;
    ASSERT_TRUE(window.Create());
    window.ShowWindow(SW_SHOW);
    EXPECT_EQ(window.GetWindowText(), QStringLiteral("Błąd programu"));
    EXPECT_EQ(Status(window), QStringLiteral("Creating memory dump..."));
    QPushButton* ok = Button(window, QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());

    // The job's calls are made from another thread; the new status and progress value are checked
    // only after this thread processes events.
    FinishOnAnotherThread("the job's reports return while this thread runs no events", [&window] {
        window.SetProgressRange(0, 1000);
        window.SetProgress(400);
        window.SetStatus(QStringLiteral("Memory dump saved, compressing..."));
    });
    QApplication::processEvents();
    EXPECT_EQ(Status(window), QStringLiteral("Memory dump saved, compressing..."));
    EXPECT_EQ(qobject_cast<QProgressBar*>(window.GetDlgItem(CWndCrashDump::IDC_PROGRESS))->value(), 400);

    // Escape, Return and WM_CLOSE are all tried while the work is still running.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Return);
    window.SendMessage(WM_CLOSE);
    EXPECT_TRUE(window.IsWindowVisible()) << "the window stays until the work has ended";
    window.Finished();
    // The effect of Finished is checked only after events are processed.
    QApplication::processEvents();
    EXPECT_TRUE(ok->isEnabled());
    window.SendMessage(WM_CLOSE);
    EXPECT_TRUE(window.IsWindowVisible()) << "only OK ends it";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(window.IsWindowVisible());
}

TEST(WndCrashDump, AsksBeforeSendingAndPassesTheAnswerToTheJob)
{
    for (const bool send : {true, false}) {
        CWndCrashDump window;
        ASSERT_TRUE(window.Create());
        window.ShowWindow(SW_SHOW);
        QPushButton* sendButton = Button(window, QStringLiteral("Wyślij"));
        QPushButton* dontSend = Button(window, QStringLiteral("Nie wysyłaj"));
        ASSERT_NE(sendButton, nullptr);
        ASSERT_NE(dontSend, nullptr);
        // The buttons stay hidden until a question is asked.
        EXPECT_FALSE(sendButton->isVisible()) << "nothing is asked before the dump is ready";

        // AskConsent blocks its thread; 50 ms after the buttons show, it must still be waiting.
        auto answer = OnOtherThread([&window] { return window.AskConsent(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return sendButton->isVisible(); }, 5000));
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        // Either click must release the waiting thread with the matching answer and hide the
        // buttons again.
        QTest::mouseClick(send ? sendButton : dontSend, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Ended(); }, 5000)) << "the click answers the question";
        EXPECT_EQ(answer.get(), send);
        EXPECT_FALSE(sendButton->isVisible());
    }
}

TEST(WndCrashDump, PromisesNoSendingOfItsOwnAndEnterAtTheQuestionSendsNothing)
{
    // Enter where the focus is (the user's way), and Enter to the dialog whatever has the focus.
    for (const bool toFocus : {true, false}) {
        SCOPED_TRACE(toFocus ? "to the focus" : "to the dialog");
        CWndCrashDump window;
        ASSERT_TRUE(window.Create());
        window.ShowWindow(SW_SHOW);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Checks the dialog's wording: no label may contain automatycznie, and the first label
        // must contain zapyta, both searched as written.
        for (const QLabel* label : window.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("automatycznie"))) << label->text().toStdString();
        const QLabel* apology = window.findChildren<QLabel*>().value(0);
        ASSERT_NE(apology, nullptr);
        EXPECT_TRUE(apology->text().contains(QStringLiteral("zapyta"))) << apology->text().toStdString();

        QPushButton* dontSend = Button(window, QStringLiteral("Nie wysyłaj"));
        ASSERT_NE(dontSend, nullptr);
        auto answer = OnOtherThread([&window] { return window.AskConsent(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return dontSend->isVisible(); }, 5000));
        // Don't-send is the default button, so Enter sends nothing whether it goes to the focused
        // widget or to the dialog.
        EXPECT_TRUE(dontSend->isDefault());
        QTest::keyClick(toFocus ? QApplication::focusWidget() : &window, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.Ended(); }, 5000)) << "Enter answers the question";
        EXPECT_FALSE(answer.get());
        // Answering no does not close the dialog.
        EXPECT_TRUE(window.IsWindowVisible()) << "the work goes on";
    }
}

TEST(WndCrashDump, PresetAnswerAnswersItselfAndEndsTheDialogWithOkAtTheEnd)
{
    // A false argument presets the answer: AskConsent returns it without waiting for a click, and
    // once Finished runs, DoModal ends with IDOK with no click at all.
    CWndCrashDump window(false);
    auto job = OnOtherThread([&window] {
        window.SetStatus(QStringLiteral("Memory dump compressed, done."));
        const bool answer = window.AskConsent();
        window.Finished();
        return answer;
    });
    // DoModal runs the event loop on this thread while the job's thread works.
    EXPECT_EQ(window.DoModal(), IDOK);
    EXPECT_FALSE(job.get());
    EXPECT_FALSE(window.IsWindowVisible());
}

// The dialog waits in the program's event loop as zaq-crashreport runs it; the exit ends that loop while the question
// is open: the job hears "no" at once, so its thread ends and the program with it.
TEST(WndCrashDump, TheProgramsExitAnswersAnOpenQuestionNo)
{
    CWndCrashDump window;
    std::optional<OtherThread<bool>> answer;
    QTimer look;
    // Polls every 10 ms: it first waits for the dialog to show, then asks from another thread, and
    // once the send button shows it leaves the loop with 0.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!window.IsWindowVisible())
            return;
        if (!answer) {
            answer.emplace(OnOtherThread([&window] { return window.AskConsent(); }));
            return;
        }
        const QPushButton* send = Button(window, QStringLiteral("Wyślij"));
        if (send != nullptr && send->isVisible())
            QCoreApplication::exit(0);
    });
    look.start(10);
    // DoModal is started from inside the event loop, so the exec below is the loop that the exit
    // ends.
    QTimer::singleShot(0, &window, [&window] { window.DoModal(); });
    // A guard that exits with 1 if the question has not shown within 10 s.
    QTimer::singleShot(10000, &look, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QApplication::exec(), 0) << "the question never showed";
    ASSERT_TRUE(answer.has_value());
    // Leaving the loop must end the blocked AskConsent with false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Ended(); }, 5000)) << "the job still waits for an answer";
    EXPECT_FALSE(answer->get());
}
