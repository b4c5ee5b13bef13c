#include "WndCrashDump.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

QPushButton* Button(const QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QString Status(const QWidget& window)
{
    return window.findChild<QLabel*>(QString::number(CWndCrashDump::kStatusId))->text();
}

} // namespace

TEST(WndCrashDump, ShowsTheJobsProgressAndEnablesOkOnlyAtTheEnd)
{
    CWndCrashDump window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Błąd programu"));
    EXPECT_EQ(Status(window), QStringLiteral("Creating memory dump..."));
    QPushButton* ok = Button(window, QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());

    std::thread job([&window] {
        window.SetProgressRange(0, 1000);
        window.SetProgress(400);
        window.SetStatus(QStringLiteral("Memory dump saved, compressing..."));
    });
    job.join();
    QApplication::processEvents();
    EXPECT_EQ(Status(window), QStringLiteral("Memory dump saved, compressing..."));
    EXPECT_EQ(window.findChild<QProgressBar*>(QString::number(CWndCrashDump::kProgressId))->value(), 400);

    window.reject();
    EXPECT_TRUE(window.isVisible()) << "the window stays until the work has ended";
    window.Finished();
    QApplication::processEvents();
    EXPECT_TRUE(ok->isEnabled());
    QSignalSpy accepted(&window, &QDialog::accepted);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
}

TEST(WndCrashDump, AsksBeforeSendingAndPassesTheAnswerToTheJob)
{
    for (const bool send : {true, false}) {
        CWndCrashDump window;
        window.show();
        QPushButton* sendButton = Button(window, QStringLiteral("Wyślij"));
        QPushButton* dontSend = Button(window, QStringLiteral("Nie wysyłaj"));
        ASSERT_NE(sendButton, nullptr);
        ASSERT_NE(dontSend, nullptr);
        EXPECT_FALSE(sendButton->isVisible()) << "nothing is asked before the dump is ready";

        auto answer = std::async(std::launch::async, [&window] { return window.AskConsent(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return sendButton->isVisible(); }, 5000));
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        QTest::mouseClick(send ? sendButton : dontSend, Qt::LeftButton);
        EXPECT_EQ(answer.get(), send);
        EXPECT_FALSE(sendButton->isVisible());
    }
}

TEST(WndCrashDump, PromisesNoSendingOfItsOwnAndEnterAtTheQuestionSendsNothing)
{
    CWndCrashDump window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const QLabel* label : window.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("automatycznie"))) << label->text().toStdString();
    const QLabel* apology = window.findChildren<QLabel*>().value(0);
    ASSERT_NE(apology, nullptr);
    EXPECT_TRUE(apology->text().contains(QStringLiteral("zapyta"))) << apology->text().toStdString();

    QPushButton* dontSend = Button(window, QStringLiteral("Nie wysyłaj"));
    ASSERT_NE(dontSend, nullptr);
    auto answer = std::async(std::launch::async, [&window] { return window.AskConsent(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return dontSend->isVisible(); }, 5000));
    EXPECT_TRUE(dontSend->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "Enter answers the question";
    EXPECT_FALSE(answer.get());
}

TEST(WndCrashDump, PresetAnswerAnswersItselfAndClosesAtTheEnd)
{
    CWndCrashDump window(false);
    window.show();
    auto answer = std::async(std::launch::async, [&window] { return window.AskConsent(); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
    EXPECT_FALSE(answer.get());
    window.Finished();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}
