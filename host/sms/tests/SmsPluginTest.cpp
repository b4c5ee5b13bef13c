/*
 * Runs the scripted test transport plug-in end to end. Each test writes script.txt, then loads and
 * starts the plug-in through CPluginEntry, and reads journal.txt, which lists the calls the
 * plug-in received. SetUp points the plug-in at both files through environment variables, and
 * ZAQ_PLUGIN_TEST_DIR must name the folder of the built plug-in. The tests cover the send thread
 * against the real transport, the configure procedure, removal of transports on stop, and the send
 * window with a real archive.
 */
#include "SmsFixture.h"

#include "ArchiveDatabase.h"
#include "HostTable.h"
#include "PluginEntry.h"
#include "SmsController.h"
#include "SmsSendThread.h"
#include "WndSmsPage1.h"
#include "WndSmsSend.h"

#include "Button.h"
#include "ListBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The scripted test transport, loaded and started as the plug-in manager does it.
class SmsPluginTest : public SmsFixture
{
protected:
    void SetUp() override
    {
        SmsFixture::SetUp();
        qputenv("ZAQ_TEST_SMS_SCRIPT", folder.filePath(QStringLiteral("script.txt")).toUtf8());
        qputenv("ZAQ_TEST_SMS_JOURNAL", folder.filePath(QStringLiteral("journal.txt")).toUtf8());
        // The registry must exist before Start, so that the plug-in's registrations reach it.
        MakeRegistry();
    }
    void TearDown() override
    {
        // The plug-in is stopped while the registry still exists, because stopping removes its
        // transports from the registry.
        entry.reset();
        qunsetenv("ZAQ_TEST_SMS_SCRIPT");
        qunsetenv("ZAQ_TEST_SMS_JOURNAL");
        SmsFixture::TearDown();
    }

    void Start(const QString& script)
    {
        QFile file(folder.filePath(QStringLiteral("script.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.close();
        entry = std::make_unique<CPluginEntry>();
        ASSERT_EQ(entry->LoadFrom(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") +
                                  QStringLiteral("/zaq_test_sms_transport.plug")),
                  1);
        ASSERT_EQ(entry->Start(zaqLoadAtStartup, HostTable()), 1);
    }
    QStringList Journal() const
    {
        QFile file(folder.filePath(QStringLiteral("journal.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }

    std::unique_ptr<CPluginEntry> entry;
};

} // namespace

TEST_F(SmsPluginTest, AScriptedTransportAnsweringOneOneZeroIsCalledThriceAndOnlyTheDeliveredAreArchived)
{
    // Judging by the journal, the log and the archive below, the calls answer 1, 1 and 0, and the
    // first and last calls deliver recipients 0 and 2. The "progress" line adds the "Wysyłanie
    // do…" text to the log.
    Start(QStringLiteral("transport gsm Telefon testowy\nsend 1 0\nsend 1\nsend 0 2\nprogress\n"));
    ASSERT_EQ(registry->TransportCount(), 1);
    EXPECT_EQ(registry->GetTransport(0).name, QStringLiteral("Telefon testowy"));
    EXPECT_EQ(registry->GetTransport(0).param3, 160);

    SmsSendRequest request;
    request.recipients = QStringLiteral("600111222;600333444;600555666");
    request.text = QStringLiteral("Hej");
    request.transport = registry->GetTransport(0);
    QStringList lines;
    QStringList archived;
    bool finished = false;
    SmsSendEvents events;
    events.log = [&lines](const QString& text, bool append) {
        if (append && !lines.isEmpty())
            lines.last() += text;
        else
            lines << text;
    };
    events.error = [](const QString&) {};
    events.finished = [&finished](int) { finished = true; };
    QObject receiver;
    CSmsSendThread thread(
        request, &receiver, events, [&archived](const QString& number, const QString&) { archived << number; }, 10);
    thread.Start();
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 5000));

    // Each journal entry carries the recipient count, the pending flags and the text. The second
    // and third calls see the first recipient already delivered.
    EXPECT_EQ(Journal().filter(QStringLiteral("send")),
              QStringList({"send 3 1 1 1 Hej", "send 3 0 1 1 Hej", "send 3 0 1 1 Hej"}));
    // Progress pieces sent with the append flag join the previous line. Each retry notice then
    // starts a new line.
    EXPECT_EQ(lines, QStringList({"Wysyłanie do 3 odbiorców... telefon zajęty", "Wystąpił błąd (1), ponownie za 4s...",
                                  "Wysyłanie do 3 odbiorców... telefon zajęty", "Wystąpił błąd (2), ponownie za 4s...",
                                  "Wysyłanie do 3 odbiorców... wysłano"}));
    EXPECT_EQ(archived, QStringList({"600111222", "600555666"}));
}

TEST_F(SmsPluginTest, TheTransportsEditorEditsTheProfileThroughTheRegistry)
{
    Start(QStringLiteral("transport gsm Telefon testowy\nconfigure xyz\n"));
    // The buffer is one byte larger than the capacity and zero-filled, so the result stays
    // NUL-terminated after configure appends to it.
    std::vector<uint8_t> buffer(CSmsTransportManager::kConfigCapacity + 1, 0);
    std::memcpy(buffer.data(), "ABC", 3);
    // Configure gets the 3 bytes in use and the capacity. It returns 6, the new length after
    // appending the script's "xyz".
    EXPECT_EQ(registry->FindConfigure(QStringLiteral("gsm"))(buffer.data(), 3, CSmsTransportManager::kConfigCapacity),
              6u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data())), QByteArray("ABCxyz"));
    EXPECT_TRUE(Journal().contains(QStringLiteral("configure 3")));
}

TEST_F(SmsPluginTest, StoppingThePluginRemovesItsTransport)
{
    Start(QStringLiteral("transport gsm Telefon testowy\n"));
    ASSERT_EQ(registry->TransportCount(), 1);
    entry->Stop(zaqLoadByUser);
    EXPECT_EQ(registry->TransportCount(), 0);
}

// Its send procedure would be called into a released library.
TEST_F(SmsPluginTest, TransportsLeftBehindByAReleasedLibraryAreRemoved)
{
    // Judging by the expectations below, this script's two transports outlive the plug-in's stop.
    // The host then removes them and logs a single line with their count, while the transport
    // registered by the test itself stays.
    Start(QStringLiteral("transport gsm Telefon testowy\ntransport web Druga bramka\nkeep\n"));
    RegisterTransport(u"host", u"Własna");
    ASSERT_EQ(registry->TransportCount(), 3);
    entry->Stop(zaqLoadByUser);
    ASSERT_EQ(registry->TransportCount(), 1);
    EXPECT_EQ(registry->GetTransport(0).id, QStringLiteral("host"));
    QStringList texts;
    for (const LogLine& line : log.lines)
        texts << line.text;
    EXPECT_EQ(texts.filter(QStringLiteral("left 2 SMS transport(s) behind")).size(), 1)
        << texts.join(u'\n').toStdString();
}

namespace {

// The numbers the archive holds SMS for.
QStringList ArchivedNumbers(CArchiveDatabase& archive)
{
    std::vector<FilterEntry> numbers;
    archive.FillSmsNumbers(numbers);
    QStringList texts;
    for (const FilterEntry& number : numbers)
        texts << number.contactId;
    // Sorting makes the comparison independent of the order the archive returns.
    texts.sort();
    return texts;
}

} // namespace

// Through the window as the user sends, with the real archive and the real four-second wait between the calls.
TEST_F(SmsPluginTest, TheSendWindowLogsTheRetriesAndArchivesOnlyTheDeliveredRecipients)
{
    DeleteRegistry();
    // The profile file is written between DeleteRegistry and MakeRegistry, so the new registry
    // reads the "Dom" profile of transport "gsm".
    WriteProfiles("<profiles><profile name=\"Dom\" guid=\"gsm\"><config>QUJD</config></profile></profiles>");
    MakeRegistry();
    CArchiveDatabase archive;
    archive.Open(folder.filePath(QStringLiteral("database.sq3")));
    // The global archive is set before any send and cleared only after the controller is gone.
    g_pArchive = &archive;
    Start(QStringLiteral("transport gsm Telefon testowy\nsend 1 0\nsend 1\nsend 0 2\n"));
    auto controller = std::make_unique<CSmsController>();
    CWndSmsPage1* page = controller->OpenSendWindow(QStringLiteral("600111222; 600333444; 600555666"))->Page();
    // Unchecking "close after" keeps the window and its page alive once the send ends, so the log
    // can still be read.
    CWnd::FromHandle(page->GetDlgItem(CWndSmsPage1::IDC_CLOSE_AFTER))->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    page->Message()->setPlainText(QStringLiteral("Hej"));
    page->OnSend();
    // qWaitFor runs the event loop, which lets the thread's queued reports reach the page. The 15
    // s limit covers the two real 4 s waits.
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->IsSending(); }, 15000));

    EXPECT_EQ(Journal().filter(QStringLiteral("send")).size(), 3);
    QStringList lines;
    for (int index = 0; index < page->Log()->GetCount(); ++index) {
        QString line;
        page->Log()->GetText(index, line);
        lines << line;
    }
    // This script has no "progress" line, so the page's log holds only the two retry notices.
    EXPECT_EQ(lines, QStringList({"Wystąpił błąd (1), ponownie za 4s...", "Wystąpił błąd (2), ponownie za 4s..."}));
    // The pieces " 600333444" and " 600555666" keep their leading space in the thread. The
    // archived numbers have no space, and the second recipient is missing because it was never
    // delivered.
    EXPECT_EQ(ArchivedNumbers(archive), QStringList({"600111222", "600555666"})) << "the archive drops the blanks";

    // With the archive box unchecked the next send's request is not archived. The fourth journal
    // entry shows that the send still happened.
    CWnd::FromHandle(page->GetDlgItem(CWndSmsPage1::IDC_ARCHIVE))->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    page->Recipients()->setText(QStringLiteral("600777888"));
    page->OnSend();
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->IsSending(); }, 5000));
    EXPECT_EQ(Journal().filter(QStringLiteral("send")).size(), 4);
    EXPECT_EQ(ArchivedNumbers(archive).size(), 2) << "nothing is archived with the box unchecked";

    // The controller and its window are freed before the archive pointer is cleared and the local
    // archive is destroyed.
    controller.reset();
    g_pArchive = nullptr;
}
