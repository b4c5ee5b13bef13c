// Pictures sent to a contact through the Tlen server's picture side, through the program's services.
#include "TlenMediaFixture.h"

#include "EventManager.h"
#include "FileDialog.h"

#include "zaq/zaqMessage.h"

#include <QWidget>

namespace {

// One outgoing message as the protocol-event hook saw it. The strings are copied into QStrings so
// the record still holds them after the event's own buffers are gone.
struct SentPicture
{
    int32_t phase;
    QString to;
    QString text;
    uint32_t flags;
};
// Filled by OnProtocolEvent and cleared in SetUp, so each test starts with no recorded sends.
std::vector<SentPicture> g_sent;

// Hook for the program's protocol-event broadcast. It skips every event type except an outgoing
// message and reads the message record from lParam. It returns 0 in every case, so it never vetoes
// an event.
int32_t OnProtocolEvent(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* event = reinterpret_cast<const zaqProtocolEvent*>(wParam);
    if (event->type != zaqEventMessageOut)
        return 0;
    const auto* message = reinterpret_cast<const zaqMessage*>(lParam);
    g_sent.push_back({event->phase, QString::fromUtf16(event->contact->contactId), QString::fromUtf16(message->text),
                      message->flags});
    return 0;
}

class CorvetPictureTest : public TlenMediaTest
{
protected:
    void SetUp() override
    {
        TlenMediaTest::SetUp();
        g_sent.clear();
        // Replaces the file dialog with a lambda that keeps the filter and flags the plug-in asked
        // for and answers with the path in chosen. When chosen is empty it gives an empty list,
        // the same answer a cancelled dialog gives.
        CFileDialog::SetChooser([this](const CFileDialog& dialog) {
            dialogFilter = dialog.GetFilter();
            dialogFlags = dialog.GetFlags();
            return chosen.isEmpty() ? QStringList() : QStringList{chosen};
        });
    }
    void TearDown() override
    {
        // Cleared before the base TearDown so that nothing can later call a lambda that captured
        // this fixture.
        CFileDialog::SetChooser({});
        TlenMediaTest::TearDown();
    }
    void StartAndLogIn(quint16 picturePort = 0)
    {
        Start(picturePort);
        // Hooked before LogIn so that every picture sent later in the test is recorded.
        g_pEventManager->HookEvent(ZAQ_EVENT_PROTOCOL_EVENT, &OnProtocolEvent);
        LogIn();
    }
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        // Written into the temporary home, so the file goes away with the fixture.
        const QString path = home.Path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The contact menu's call for bob.
    void SendPicture(const QString& path)
    {
        // The stubbed dialog answers with this path, so the service takes it as the user's choice.
        chosen = path;
        // The netId is taken from the loaded plug-in, so the call is about this account's contact.
        zaqContactId bob{sizeof(zaqContactId), nullptr, u"bob@tlen.pl", u"TLEN", Plugin().NetId(), 0, 0, nullptr};
        const std::u16string service = Plugin().ServiceName(QStringLiteral("PFInitSendPicture")).toStdU16String();
        // The service answers 0 whether the picture is sent or dropped. The last test relies on
        // this when it sends an empty choice and a missing file.
        EXPECT_EQ(g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&bob), 0), 0);
    }
    QString LastAnnouncedIdt() const
    {
        // The announce line is split on spaces and its third field (index 2) is the idt. For
        // example, "picture announce X ..." gives "X". When no announce line has been written yet,
        // the result is an empty string.
        const QStringList lines = journal.filter(QStringLiteral("picture announce "));
        return lines.isEmpty() ? QString() : lines.last().section(u' ', 2, 2);
    }

    QString chosen;
    QString dialogFilter;
    DWORD dialogFlags = 0;
};

} // namespace

// One picture per case goes through the whole path: file dialog, the announce to the server, the
// upload to the picture server, then a single sent message. Each case waits for one more "picture
// done " line than the one before it.
TEST_F(CorvetPictureTest, PicturesGoThroughThePictureServerAndEndAsASentMessage)
{
    StartAndLogIn();
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* crc;
    } cases[] = {
        {"check.png", "123456789", "cbf43926"},
        {"six-hundred.gif", QByteArray(600, '\x5a'), nullptr},
        {"empty.jpg", QByteArray(), "00000000"},
    };
    // Each case checks for one more "picture done " line and one more recorded send than the
    // previous case.
    int done = 0;
    for (const auto& [name, bytes, crc] : cases) {
        SCOPED_TRACE(name);
        // For the 9-byte "123456789" the expected CRC is the standard CRC-32 check value cbf43926,
        // and an empty file gives 00000000. The 600-byte case sets no CRC and checks only the
        // size.
        const QString path = WriteFile(QLatin1String(name), bytes);
        SendPicture(path);
        ASSERT_TRUE(WaitForJournal(QStringLiteral("picture done "), ++done)) << journal.join(u'\n').toStdString();
        const QString idt = LastAnnouncedIdt();
        const QStringList announced =
            journal.filter(QStringLiteral("recv <message type=\"pic\" to=\"bob@tlen.pl\" crc=\""));
        ASSERT_FALSE(announced.isEmpty());
        // Whatever the file's own extension, the announce says ext="jpg" and gives the byte count,
        // for example size="600" for the second case.
        EXPECT_TRUE(announced.last().endsWith(
            QStringLiteral("idt=\"%1\" size=\"%2\" ext=\"jpg\"/>").arg(idt).arg(bytes.size())))
            << announced.last().toStdString();
        if (crc != nullptr) {
            EXPECT_TRUE(announced.last().contains(QStringLiteral("crc=\"%1\"").arg(QLatin1String(crc))));
        }
        // Exactly one "picture ok" line for this idt and size shows that the upload was accepted
        // once and not repeated.
        EXPECT_EQ(journal.filter(QStringLiteral("picture ok %1 %2 ").arg(idt).arg(bytes.size())).size(), 1)
            << journal.join(u'\n').toStdString();
        // The sent message reaches the hook only after the upload ends, so the test waits for it
        // instead of checking at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return g_sent.size() == static_cast<size_t>(done); }, kMediaWaitMs));
        EXPECT_EQ(g_sent.back().phase, zaqPhaseAfter);
        EXPECT_EQ(g_sent.back().to, QStringLiteral("bob@tlen.pl"));
        // The recorded message's text is the local path of the picture, not its bytes.
        EXPECT_EQ(g_sent.back().text, path);
        EXPECT_EQ(g_sent.back().flags, 0x46u);
    }
    // Checked only once after the loop, because each SendPicture call overwrote these fields with
    // the latest dialog's values.
    EXPECT_EQ(dialogFilter, QStringLiteral("Obrazki|*.jpg;*.gif;*.png||"));
    // Only these two bits are compared; any other flags the plug-in sets are not checked.
    EXPECT_EQ(dialogFlags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST), DWORD(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
    EXPECT_TRUE(QTest::qWaitFor([] { return Plugin().Pictures().Pending().Count() == 0; }, kMediaWaitMs));
    // Searches everything logged during the test for the credential the fixture gives the picture
    // server.
    EXPECT_FALSE(AllLogText().contains(QStringLiteral("sekret"))) << "the picture server's credential is not logged";

    // Only journal lines written after this point are examined below.
    const int journalLines = journal.size();
    chosen.clear();
    // A cancelled dialog (empty choice), then a path that does not exist. Neither may announce a
    // picture or leave a pending record.
    SendPicture(QString());
    SendPicture(home.Path() + QStringLiteral("/missing.png"));
    // A fixed wait is used because, when nothing is sent, there is no journal line to wait for.
    QTest::qWait(200);
    EXPECT_EQ(journal.mid(journalLines).filter(QStringLiteral("<message type=\"pic\"")).size(), 0);
    EXPECT_EQ(Plugin().Pictures().Pending().Count(), 0u) << "a file that cannot be read makes no record";
}

TEST_F(CorvetPictureTest, NoticesThatAreNotTheServersChangeNothing)
{
    StartAndLogIn();
    // With the quiet fault, the picture waits after its announce until one of the notices sent
    // below moves it on.
    ASSERT_EQ(server->RunCommand(QStringLiteral("picture-fault quiet")), "ok");
    SendPicture(WriteFile(QStringLiteral("a.png"), "picture"));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("picture announce ")));
    const QString idt = LastAnnouncedIdt();
    // Three notices that must all be ignored: one that adds a crc attribute, one with crc_c='y'
    // and from, st and rt attributes, and one whose idt has an extra character.
    Send(QStringLiteral("<message type='pic' crc='12345678' crc_c='n' idt='%1'/>").arg(idt));
    Send(QStringLiteral("<message type='pic' crc_c='y' from='bob@tlen.pl' st='1' rt='2' idt='%1'/>").arg(idt));
    Send(QStringLiteral("<message type='pic' crc_c='n' idt='%1x'/>").arg(idt));
    QTest::qWait(500);
    // The ignored notices open no picture connection and leave the single record pending.
    EXPECT_EQ(journal.filter(QStringLiteral("picture connect")).size(), 0);
    EXPECT_EQ(Plugin().Pictures().Pending().Count(), 1u);

    // A notice with only crc_c='n' and the exact idt is the one that starts the upload.
    Send(QStringLiteral("<message type='pic' crc_c='n' idt='%1'/>").arg(idt));
    EXPECT_TRUE(WaitForJournal(QStringLiteral("picture done ") + idt)) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(WaitForJournal(QStringLiteral("picture ok ") + idt));
}

// A failed connection or send ends the upload with a log line: no final message, no sent message.
TEST_F(CorvetPictureTest, RefusedAndCutConnectionsSendNoFinalMessage)
{
    // Both faults must end with the same log text from the "TLPS" source.
    const struct
    {
        const char* fault;
        const char* logged;
    } cases[] = {
        {"refuse", "Picture transfer failed"},
        {"cut", "Picture transfer failed"},
    };
    StartAndLogIn();
    // One 256 KiB file is used for both cases.
    const QString big = WriteFile(QStringLiteral("big.png"), QByteArray(256 * 1024, 'b'));
    for (const auto& [fault, logged] : cases) {
        SCOPED_TRACE(fault);
        // Cleared so that WaitForLog finds the line written for this case, not the one from the
        // previous case.
        log->lines.clear();
        ASSERT_EQ(server->RunCommand(QStringLiteral("picture-fault ") + QLatin1String(fault)), "ok");
        SendPicture(big);
        EXPECT_TRUE(WaitForLog(QStringLiteral("TLPS"), QLatin1String(logged))) << AllLogText().toStdString();
        // A failed upload must still remove its pending record.
        EXPECT_TRUE(QTest::qWaitFor([] { return Plugin().Pictures().Pending().Count() == 0; }, kMediaWaitMs));
    }
    // A short pause gives any late "picture done" line or sent message time to appear before the
    // checks that none exists.
    QTest::qWait(300);
    EXPECT_EQ(journal.filter(QStringLiteral("picture done")).size(), 0);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CorvetPictureTest, APictureServerNobodyListensOnEndsTheUploadQuietly)
{
    // The picture server is set to a free port where nobody listens, so the plug-in's connection
    // to it fails.
    StartAndLogIn(FreePort());
    SendPicture(WriteFile(QStringLiteral("a.png"), "picture"));
    EXPECT_TRUE(WaitForLog(QStringLiteral("TLPS"), QStringLiteral("Picture server connection failed")))
        << AllLogText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return Plugin().Pictures().Pending().Count() == 0; }, kMediaWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(journal.filter(QStringLiteral("picture done")).size(), 0);
    EXPECT_TRUE(g_sent.empty());
}

// The plug-in unloads while a picture waits for its second notice and an upload waits for its answer: both threads
// end, nothing is sent, no box is shown and the button is left as it was.
TEST_F(CorvetPictureTest, UnloadEndsAWaitingPictureAndAWaitingUpload)
{
    int boxes = 0;
    // Counts message boxes instead of showing them; after the unload the count must still be zero.
    CAvatars::SetBoxProc([&boxes](CAvatars::BoxIcon, const QString&, const QString&) { ++boxes; });
    StartAndLogIn();
    ASSERT_EQ(server->RunCommand(QStringLiteral("picture-fault hold")), "ok");
    SendPicture(WriteFile(QStringLiteral("a.png"), "picture"));
    // With the hold fault, the picture is still waiting for its second notice when the plug-in
    // unloads.
    ASSERT_TRUE(WaitForJournal(QStringLiteral("picture fault hold"))) << journal.join(u'\n').toStdString();
    const QString path = WriteFile(QStringLiteral("_avatar.png"), "avatar");
    // With the silent answer, the avatar POST gets no reply, so the upload is still waiting at
    // unload.
    ASSERT_EQ(server->RunCommand(QStringLiteral("avatar-answer silent")), "ok");
    QWidget button;
    // The button starts disabled and must still be disabled after the unload.
    button.setEnabled(false);
    Plugin().Avatars().StartAvatarUpload(path, QStringLiteral("0"), &button);
    ASSERT_TRUE(WaitForJournal(QStringLiteral("avatar POST")));

    CCorvetPlugin::Unload();
    loaded = false;
    QTest::qWait(300);
    EXPECT_EQ(journal.filter(QStringLiteral("picture done")).size(), 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(button.isEnabled());
    // Clears the counting procedure, which captured a local variable of this test.
    CAvatars::SetBoxProc({});
}
