/*
 * Runs the update user interface under a real QApplication event loop. Modal dialogs block the
 * test thread, so timers started before them inspect and answer the windows from inside the
 * dialogs' own loops. PumpUntil keeps events flowing while worker threads wait on CUpdateUiCalls.
 * The last test goes through the service entry points with a temporary program folder that holds
 * no update-key.pem.
 */
#include "AutoUpdateService.h"
#include "OtherThread.h"
#include "RecordingLogView.h"
#include "SettingsStore.h"
#include "UpdateUiCalls.h"
#include "WndUpdateInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Processes events in 20 ms slices until the condition holds. It returns false after about 10
// seconds, so a hung wait fails the test instead of blocking it.
bool PumpUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(WndUpdateInfo, ShowsTheExplanationAndTheChangeLogReadOnlyAndAnswersOkOrCancel)
{
    // DoModal must return whichever button id was clicked, so the same dialog is tried with both
    // buttons.
    for (const UINT button : {UINT(IDOK), UINT(IDCANCEL)}) {
        CWndUpdateInfo dialog;
        dialog.m_strChangelog = QStringLiteral("0.3.25.319 - Nowe\r\n  Lepsze ikony\r\n");
        // DoModal blocks the test thread, so these checks run from a timer inside the dialog's
        // event loop. The changelog's CRLF pairs must appear as plain newlines.
        QTimer::singleShot(50, [&dialog, button] {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Aktualizacja"));
            auto* changelog = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(CWndUpdateInfo::IDC_CHANGELOG));
            ASSERT_NE(changelog, nullptr);
            EXPECT_TRUE(changelog->isReadOnly());
            EXPECT_EQ(changelog->toPlainText(), QStringLiteral("0.3.25.319 - Nowe\n  Lepsze ikony\n"));
            auto* group = qobject_cast<QGroupBox*>(changelog->parentWidget());
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), QStringLiteral("Szczegóły"));
            const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 1);
            EXPECT_TRUE(labels[0]->text().startsWith(QStringLiteral("System, który dba o to")));
            EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK))->text(), QStringLiteral("&OK"));
            EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDCANCEL))->text(), QStringLiteral("&Anuluj"));
            qobject_cast<QAbstractButton*>(dialog.GetDlgItem(button))->click();
        });
        EXPECT_EQ(dialog.DoModal(), INT_PTR(button));
    }
}

TEST(UpdateUiCalls, RunOnTheUserInterfaceThreadAndACancelReleasesTheWaitingThreadAndClosesItsWindow)
{
    CUpdateUiCalls calls;
    std::atomic<bool> onUiThread{false};
    std::atomic<int> answer{-1};
    auto worker = OnOtherThread([&] {
        // Run passes the function to the user interface thread and blocks the worker until it
        // returns; an answer of 1 means true. The main thread must pump events, or the worker
        // never finishes.
        answer = calls.Run([&](QPointer<QWidget>&) {
            onUiThread = QThread::currentThread() == QApplication::instance()->thread();
            return true;
        });
    });
    ASSERT_TRUE(PumpUntil([&] { return answer != -1; }));
    worker.get();
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(answer, 1);

    // The dialog runs its own event loop inside ours: the cancel comes from another thread once it shows.
    QPointer<QDialog> shown;
    QTimer cancelWhenShown;
    // The cancel is sent from yet another thread, and only once the dialog is visible, so it
    // reaches the window that Run was given through its QPointer argument.
    QObject::connect(&cancelWhenShown, &QTimer::timeout, [&] {
        if (shown && shown->isVisible()) {
            cancelWhenShown.stop();
            std::thread([&] { calls.Cancel(); }).join();
        }
    });
    cancelWhenShown.start(20);
    answer = -1;
    auto cancelled = OnOtherThread([&] {
        answer = calls.Run([&](QPointer<QWidget>& window) {
            QDialog dialog;
            window = &dialog;
            shown = &dialog;
            return dialog.exec() == QDialog::Accepted;
        });
    });
    // Waits for both the false answer and the dialog's destruction, which shows that Cancel closed
    // the window and released the worker.
    ASSERT_TRUE(PumpUntil([&] { return answer != -1 && !shown; }));
    cancelled.get();
    EXPECT_EQ(answer, 0);

    bool called = false;
    // After Cancel, Run returns false without calling the function until Reset() clears that
    // state.
    EXPECT_FALSE(calls.Run([&](QPointer<QWidget>&) { return called = true; })) << "after a cancel nothing shows";
    EXPECT_FALSE(called);
    calls.Reset();
    answer = -1;
    auto afterReset = OnOtherThread([&] { answer = calls.Run([](QPointer<QWidget>&) { return true; }); });
    ASSERT_TRUE(PumpUntil([&] { return answer != -1; }));
    afterReset.get();
    EXPECT_EQ(answer, 1);
}

TEST(AutoUpdateService, WithoutTheKeyACheckTheUserAskedForSaysWhyAndEveryCheckLogsIt)
{
    QTemporaryDir program;
    CSettingsStore settings(program.filePath(QStringLiteral("zaq.config")));
    // The service reads settings through this global, so the test sets it before createAutoUpdater
    // and clears it after destroyAutoUpdater.
    g_pSettingsStore = &settings;
    RecordingLogView log;
    createAutoUpdater(program.path() + u'/', QStringLiteral("machine"));
    QStringList boxes;
    QTimer closer;
    // Accepts any modal message box and records its title and text, so a box shown during
    // startAutoUpdate cannot block the test.
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + u'|' + box->text();
            box->accept();
        }
    });
    closer.start(20);

    // A check the user asked for (1) must explain the missing key in a box, while the automatic
    // check (0) shows nothing. Both log the AUPD line, which gives two log lines and one box.
    startAutoUpdate(1);
    startAutoUpdate(0);

    closer.stop();
    destroyAutoUpdater();
    g_pSettingsStore = nullptr;
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Autoupdate|Nie można sprawdzić uaktualnień: brak klucza "
                                                "(update-key.pem), którym podpisane są uaktualnienia tej wersji "
                                                "programu.")});
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("AUPD")),
              QStringList(2, QStringLiteral("Update check not run: no update-key.pem in the program folder (%1/)")
                                 .arg(program.path())));
}
