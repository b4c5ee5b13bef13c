// File transfers between two accounts of corvet.plug in the running program, through our own Tlen server, which
// routes the `f` elements: a direct transfer, intruders on the listeners, the reverse connection, a transfer that
// fails both ways, a refused one,
// and an unload in the middle of a transfer. The host's transfer window shows each row's state.
#include "CorvetHostFixture.h"

#include "FileDialog.h"
#include "FileTransferServices.h"
#include "FreePort.h"
#include "FunctionManager.h"
#include "PluginManager.h"
#include "RecordingLogView.h"
#include "TlenFilePeer.h"
#include "WndFileFolder.h"
#include "WndFileTransfers.h"
#include "ZAQDlg.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqTransfer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

constexpr int kTransferWaitMs = 60000;
// How long a connection that must not come is given to come: a transfer's worker pauses a second before it connects.
constexpr int kQuietMs = 2500;

// Alice and Carol, each on a copy of corvet.plug that listens for file transfers on a port of its own.
class CorvetTransferTest : public CorvetHostTest
{
protected:
    void SetUp() override
    {
        CorvetHostTest::SetUp();
        QString error;
        ASSERT_TRUE(accounts.Parse("<accounts><account user='alice' password='a1'/>"
                                   "<account user='carol' password='c1'/></accounts>",
                                   &error));
        alicePort = FreePort();
        carolPort = FreePort();
        AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("a1"),
                  {{QStringLiteral("Tlen/P2P/Auto"), 0}},
                  {{QStringLiteral("Tlen/P2P/Host"), QStringLiteral("127.0.0.1:%1").arg(alicePort)}});
        AddPlugin(QStringLiteral("corvet_work.plug"), QStringLiteral("carol@tlen.pl"), QStringLiteral("c1"),
                  {{QStringLiteral("Tlen/P2P/Auto"), 0}},
                  {{QStringLiteral("Tlen/P2P/Host"), QStringLiteral("127.0.0.1:%1").arg(carolPort)}});
        inbox = home.Path() + QStringLiteral("/inbox/");
        SetFolderQuestion([this](const QString& text, QString& folder) {
            questions << text + u'|' + folder;
            folder = inbox;
            return answer;
        });
        Start();
        SetStatus(NetIdOf(0), 1);
        SetStatus(NetIdOf(1), 1);
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" login alice"), 1, kTransferWaitMs));
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" login carol"), 1, kTransferWaitMs));
    }
    void TearDown() override
    {
        CFileDialog::SetChooser({});
        SetFolderQuestion({});
        CorvetHostTest::TearDown();
    }
    void Journaled(const QString& line) override
    {
        for (const std::unique_ptr<Intruder>& intruder : intruders)
            IntrudeOn(line, *intruder);
    }

    // Alice offers these files to Carol through her "PFInitSendFile".
    void SendFromAlice(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths << home.Path() + u'/' + name;
        CFileDialog::SetChooser([paths](const CFileDialog&) { return paths; });
        zaqContactId carol{sizeof(zaqContactId), nullptr, u"carol@tlen.pl", u"TLEN", NetIdOf(0), 0, 0, nullptr};
        const std::u16string service = QStringLiteral("TLEN/%1/PFInitSendFile").arg(NetIdOf(0)).toStdU16String();
        ASSERT_EQ(g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&carol), 0), 0);
    }
    // Carol's plug-in sends this element as it stands, as any client of hers could.
    void SendRawFromCarol(const QString& element)
    {
        const std::u16string rawSend = QStringLiteral("TLEN/%1/PFRawSend").arg(NetIdOf(1)).toStdU16String();
        const QByteArray text = element.toLatin1();
        const zaqRawPacket packet{sizeof(zaqRawPacket), text.constData(), static_cast<int32_t>(text.size()),
                                  zaqPacketText};
        g_pFunctionManager->CallService(rawSend.c_str(), reinterpret_cast<zaqWParam>(&packet), 0);
    }
    void Write(const QString& name, const QByteArray& data)
    {
        QFile file(home.Path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QByteArray Received(const QString& name) const
    {
        QFile file(inbox + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // The state and text of a row of the transfer window; handles count from 1 in the order rows were made.
    static std::pair<int32_t, QString> Row(uint32_t handle)
    {
        CWndFileTransfers* window = g_pMainWnd->m_pWndFileTransfers;
        std::lock_guard guard(window->m_list.Lock());
        const CFTNode* row = window->m_list.RowOf(handle);
        return row != nullptr ? std::pair{row->state, row->statusText} : std::pair{0, QStringLiteral("(no row)")};
    }
    // Whether the row reaches the state in time; else the row, its state and its text.
    static testing::AssertionResult WaitForRow(uint32_t handle, int32_t state)
    {
        if (QTest::qWaitFor([&] { return Row(handle).first == state; }, kTransferWaitMs))
            return testing::AssertionSuccess();
        const auto [shown, text] = Row(handle);
        return testing::AssertionFailure() << "row " << handle << " stays in state " << shown << " \""
                                           << text.toStdString() << "\", not " << state << "; ";
    }
    // Someone else who connects to the address of the first `f` element of an event (6 or 7) with another session id.
    struct Intruder
    {
        QString event;
        TlenFilePeer peer;
        bool came = false;
        bool shaken = true;     // the transfer answered the handshake
        bool thrownOut = false; // the transfer closed the connection
    };
    Intruder& IntrudeAt(const QString& event)
    {
        intruders.push_back(std::make_unique<Intruder>());
        intruders.back()->event = event;
        return *intruders.back();
    }
    // The intruder connects while the server sends the element, so it stands first in the listener's queue, before
    // the element's addressee can even read where to connect.
    static void IntrudeOn(const QString& line, Intruder& intruder)
    {
        const QRegularExpression sent(
            QStringLiteral("send <f i='\\d+' e='%1' a='[^']*' p='(\\d+)'").arg(intruder.event));
        const QRegularExpressionMatch match = sent.match(line);
        if (intruder.came || !match.hasMatch())
            return;
        intruder.came = true;
        intruder.peer.Connect(static_cast<uint16_t>(match.captured(1).toUInt()), [&intruder](TlenFilePeer::Link& link) {
            intruder.shaken = link.Handshake(1, "eve@tlen.pl");
            intruder.thrownOut = link.WaitForClose();
        });
    }
    static void ExpectThrownOut(Intruder& intruder)
    {
        ASSERT_TRUE(intruder.peer.Wait(kTransferWaitMs)) << intruder.event.toStdString();
        EXPECT_TRUE(intruder.peer.connected) << intruder.peer.Problem().toStdString();
        EXPECT_FALSE(intruder.shaken) << intruder.event.toStdString();
        EXPECT_TRUE(intruder.thrownOut) << intruder.peer.Problem().toStdString();
    }

    QString inbox;
    quint16 alicePort = 0;
    quint16 carolPort = 0;
    QStringList questions;
    int answer = ZAQ_TRANSFER_ANSWER_YES;
    std::vector<std::unique_ptr<Intruder>> intruders;
};

} // namespace

// Rows count from 1 in the order they are made: Alice's sending transfer and its files, then Carol's receiving
// transfer and hers.
TEST_F(CorvetTransferTest, AliceSendsTwoFilesToCarol)
{
    const QByteArray big(300000, 'z');
    Write(QStringLiteral("list.txt"), "zakupy");
    Write(QStringLiteral("big.bin"), big);
    SendFromAlice({QStringLiteral("list.txt"), QStringLiteral("big.bin")});
    ASSERT_TRUE(WaitForRow(4, zaqTransferFinished)) << journal.join(u'\n').toStdString();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Czy chcesz odebrać 2 plików o rozmiarze 292.97 kiB od "
                                                    "alice@tlen.pl?|") +
                                     QDir::homePath() + QStringLiteral("/_zaq_files/alice@tlen.pl/")});
    EXPECT_EQ(Received(QStringLiteral("list.txt")), "zakupy");
    EXPECT_EQ(Received(QStringLiteral("big.bin")), big);
    ASSERT_TRUE(WaitForRow(1, zaqTransferFinished));
    for (const uint32_t row : {2, 3, 5, 6})
        EXPECT_EQ(Row(row).first, zaqTransferFinished) << row;
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" send <f i='")));
    EXPECT_FALSE(journal.filter(QStringLiteral("f='alice@tlen.pl'/>")).isEmpty()) << "the server names the sender";
}

// An intruder reaches Alice's listener first, with another session id: it is thrown out alone, and Carol's connection,
// which waited meanwhile, brings her the file; nobody needs the reverse connection.
TEST_F(CorvetTransferTest, AnIntruderOnTheListenerLeavesItToThePeer)
{
    Intruder& intruder = IntrudeAt(QStringLiteral("6"));
    Write(QStringLiteral("a.txt"), "direct");
    SendFromAlice({QStringLiteral("a.txt")});
    ASSERT_TRUE(WaitForRow(3, zaqTransferFinished)) << journal.join(u'\n').toStdString();
    EXPECT_EQ(Received(QStringLiteral("a.txt")), "direct");
    EXPECT_TRUE(WaitForRow(1, zaqTransferFinished));
    ExpectThrownOut(intruder);
    EXPECT_TRUE(journal.filter(QStringLiteral("' e='7'")).isEmpty()) << "reversed";
}

// Carol's client names a dead address for the file it offers Alice: Alice asks for the reverse connection (event 7),
// an intruder reaches her listener first and is thrown out alone, and the sender's connection after it brings the
// file.
TEST_F(CorvetTransferTest, TheReverseConnectionAfterADeadAddressAndAnIntruder)
{
    Intruder& intruder = IntrudeAt(QStringLiteral("7"));
    SendRawFromCarol(QStringLiteral("<f i='56' t='alice@tlen.pl' e='1' s='8' c='1' n='r.txt'/>"));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("<f i=\"56\" t=\"carol@tlen.pl\" e=\"5\"/>")))
        << journal.join(u'\n').toStdString();
    SendRawFromCarol(QStringLiteral("<f i='56' t='alice@tlen.pl' e='6' a='127.0.0.1' p='%1'/>").arg(FreePort()));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("' e='7' a='127.0.0.1' p='%1'").arg(alicePort)))
        << journal.join(u'\n').toStdString();
    ASSERT_TRUE(intruder.came);
    TlenFilePeer sender;
    sender.Connect(alicePort, [](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.Handshake(56, "carol@tlen.pl")) << link.Problem().toStdString();
        EXPECT_TRUE(link.SendAll({{"r.txt", "reversed", 0}}));
    });
    ASSERT_TRUE(sender.connected) << sender.Problem().toStdString();
    ASSERT_TRUE(sender.Wait(kTransferWaitMs)) << sender.Problem().toStdString();
    ASSERT_TRUE(WaitForRow(1, zaqTransferFinished));
    EXPECT_EQ(Received(QStringLiteral("r.txt")), "reversed");
    ExpectThrownOut(intruder);
}

// Carol's client names a dead address for the file it offers Alice and cannot connect back either (event 8): Alice's
// row fails, and her listener for the reverse connection goes with it, so that her next send listens on its port.
TEST_F(CorvetTransferTest, ATransferThatFailsBothWays)
{
    SendRawFromCarol(QStringLiteral("<f i='57' t='alice@tlen.pl' e='1' s='5' c='1' n='a.txt'/>"));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("<f i=\"57\" t=\"carol@tlen.pl\" e=\"5\"/>")))
        << journal.join(u'\n').toStdString();
    SendRawFromCarol(QStringLiteral("<f i='57' t='alice@tlen.pl' e='6' a='127.0.0.1' p='%1'/>").arg(FreePort()));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("<f i='57' e='7' a='127.0.0.1' p='%1'").arg(alicePort)))
        << journal.join(u'\n').toStdString();
    SendRawFromCarol(QStringLiteral("<f i='57' t='alice@tlen.pl' e='8'/>"));
    ASSERT_TRUE(WaitForRow(1, zaqTransferFailed)) << journal.join(u'\n').toStdString();
    EXPECT_EQ(Row(1).second, QStringLiteral("Nie można ustawnowić połaczenia"));
    EXPECT_EQ(Received(QStringLiteral("a.txt")), "(missing)");

    Write(QStringLiteral("back.txt"), "back");
    SendFromAlice({QStringLiteral("back.txt")});
    ASSERT_TRUE(WaitForRow(4, zaqTransferFinished)) << journal.join(u'\n').toStdString();
    EXPECT_EQ(Received(QStringLiteral("back.txt")), "back");
    EXPECT_TRUE(journal.filter(QStringLiteral("e='6' a='127.0.0.1' p='%1'").arg(alicePort)).size() == 1);
}

// Carol's question names the one file it offers, Polish letters and all, as the server passed it on.
TEST_F(CorvetTransferTest, ARefusedOffer)
{
    answer = ZAQ_TRANSFER_ANSWER_NO;
    Write(QStringLiteral("źdźbło & co.txt"), "no");
    SendFromAlice({QStringLiteral("źdźbło & co.txt")});
    ASSERT_TRUE(WaitForRow(1, zaqTransferFailed));
    EXPECT_EQ(Row(1).second, QStringLiteral("Użytkownik odmówił przyjęcia plików"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(
        QStringLiteral("Czy chcesz odebrać plik: 'źdźbło & co.txt' o rozmiarze: 2.00 B od alice@tlen.pl?")))
        << questions[0].toStdString();
}

// Carol is not the peer of Alice's offer to Bob: her refusal and her address for it are dropped, and the offer
// keeps waiting.
TEST_F(CorvetTransferTest, AThirdAccountCannotEndOrLeadAnOffer)
{
    Write(QStringLiteral("a.txt"), "for bob");
    QStringList paths{home.Path() + QStringLiteral("/a.txt")};
    CFileDialog::SetChooser([paths](const CFileDialog&) { return paths; });
    zaqContactId bob{sizeof(zaqContactId), nullptr, u"bob@tlen.pl", u"TLEN", NetIdOf(0), 0, 0, nullptr};
    const std::u16string service = QStringLiteral("TLEN/%1/PFInitSendFile").arg(NetIdOf(0)).toStdU16String();
    ASSERT_EQ(g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&bob), 0), 0);
    ASSERT_TRUE(WaitForJournal(QStringLiteral("t=\"bob@tlen.pl\" e=\"1\"")));
    const QRegularExpressionMatch offer =
        QRegularExpression(QStringLiteral("<f i=\"(\\d+)\" t=\"bob@tlen.pl\"")).match(journal.join(u'\n'));
    ASSERT_TRUE(offer.hasMatch());
    for (const QString& event :
         {QStringLiteral("e='4'"), QStringLiteral("e='7' a='127.0.0.1' p='9'"), QStringLiteral("e='8'")})
        SendRawFromCarol(QStringLiteral("<f i='%1' t='alice@tlen.pl' %2/>").arg(offer.captured(1), event));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("e='8' f='carol@tlen.pl'")));
    QTest::qWait(1000);
    EXPECT_EQ(Row(1).first, zaqTransferQueued) << Row(1).second.toStdString();
    EXPECT_TRUE(journal.filter(QStringLiteral("<f i=\"%1\" t=\"carol").arg(offer.captured(1))).isEmpty())
        << "Alice sends Carol nothing";
}

// Carol offers Alice a file thousands of times, one packet each, while Alice's question (a modal dialog with its own
// event loop) is open: Alice asks one question at a time, never one inside another, and each offer is refused, by her
// answer or because too many wait.
TEST_F(CorvetTransferTest, AFloodOfOffersNeverNestsQuestions)
{
    constexpr int kOffers = 3000;
    constexpr int kQuestionMs = 20;
    int depth = 0;
    int deepest = 0;
    SetFolderQuestion([&](const QString&, QString&) {
        deepest = std::max(deepest, ++depth);
        QEventLoop modal;
        QTimer::singleShot(kQuestionMs, &modal, &QEventLoop::quit);
        modal.exec();
        --depth;
        return ZAQ_TRANSFER_ANSWER_NO;
    });
    for (int offer = 0; offer < kOffers; ++offer)
        SendRawFromCarol(QStringLiteral("<f i='%1' t='alice@tlen.pl' e='1' s='1' c='1' n='f'/>").arg(100 + offer));
    EXPECT_TRUE(WaitForJournal(QStringLiteral("t=\"carol@tlen.pl\" e=\"4\""), kOffers, kTransferWaitMs))
        << journal.filter(QStringLiteral("t=\"carol@tlen.pl\" e=\"4\"")).size() << " refusals";
    EXPECT_EQ(deepest, 1) << "a question was asked inside another";
}

// Carol's client offers Alice one small file and, once she accepted it, leads her to a peer whose list holds two large
// files: Alice refuses that list, writes nothing, and her transfer fails.
TEST_F(CorvetTransferTest, AListLargerThanTheAcceptedOfferIsRefused)
{
    constexpr uint64_t kMiB = 1 << 20;
    RecordingLogView log;
    TlenFilePeer peer;
    bool served = false;
    const uint16_t port = peer.Listen([&](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake());
        served = link.SendAll({{"small.txt", "tiny", 50 * kMiB}, {"second.bin", "x", 30 * kMiB}});
        link.WaitForClose();
    });
    SendRawFromCarol(QStringLiteral("<f i='55' t='alice@tlen.pl' e='1' s='10' c='1' n='small.txt'/>"));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("<f i=\"55\" t=\"carol@tlen.pl\" e=\"5\"/>")))
        << journal.join(u'\n').toStdString();
    SendRawFromCarol(QStringLiteral("<f i='55' t='alice@tlen.pl' e='6' a='127.0.0.1' p='%1'/>").arg(port));
    ASSERT_TRUE(peer.Wait(kTransferWaitMs)) << peer.Problem().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return Row(1).first == zaqTransferFailed || Row(1).first == zaqTransferFinished; },
                                kTransferWaitMs));
    EXPECT_EQ(Row(1).first, zaqTransferFailed);
    EXPECT_FALSE(served);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(
        questions[0].startsWith(QStringLiteral("Czy chcesz odebrać plik: 'small.txt' o rozmiarze: 10.00 B od carol")))
        << questions[0].toStdString();
    EXPECT_EQ(QDir(inbox).entryList(QDir::Files).join(u' ').toStdString(), "");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !log.LinesWithTag(QStringLiteral("TLFT")).filter(QStringLiteral("Socket closed")).isEmpty(); },
        kTransferWaitMs));
    EXPECT_EQ(
        log.LinesWithTag(QStringLiteral("TLFT")).filter(QStringLiteral("accepted offer")).join(u'\n').toStdString(),
        "The peer's list of 2 files and 83886080 bytes exceeds the accepted offer of 1 files and 10 bytes, "
        "transfer refused");
}

// Carol's client offers Alice one file and serves it once she accepted; then it asks for a connection again and again,
// each time to a peer of its own with another file of the same name and size: each request is logged and dropped, and
// Alice's file and row stay as they were. Her listener for the reverse connection went with the ended transfer, so she
// sends a file back to Carol on the same port.
TEST_F(CorvetTransferTest, AFinishedReceiveTakesNoMoreConnectionsAndLeavesItsPort)
{
    constexpr int kRepeats = 5;
    RecordingLogView log;
    TlenFilePeer sender;
    const uint16_t port = sender.Listen([](TlenFilePeer::Link& link) {
        ASSERT_TRUE(link.AnswerHandshake());
        EXPECT_TRUE(link.SendAll({{"a.txt", "0123456789", 0}}));
        link.WaitForClose();
    });
    SendRawFromCarol(QStringLiteral("<f i='55' t='alice@tlen.pl' e='1' s='10' c='1' n='a.txt'/>"));
    ASSERT_TRUE(WaitForJournal(QStringLiteral("<f i=\"55\" t=\"carol@tlen.pl\" e=\"5\"/>")))
        << journal.join(u'\n').toStdString();
    SendRawFromCarol(QStringLiteral("<f i='55' t='alice@tlen.pl' e='6' a='127.0.0.1' p='%1'/>").arg(port));
    ASSERT_TRUE(WaitForRow(1, zaqTransferFinished));
    ASSERT_TRUE(sender.Wait(kTransferWaitMs)) << sender.Problem().toStdString();

    TlenFilePeer hostile;
    const uint16_t hostilePort = hostile.Listen([](TlenFilePeer::Link& link) {
        link.AnswerHandshake();
        link.SendAll({{"a.txt", "overwrite!", 0}});
        link.WaitForClose();
    });
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        SendRawFromCarol(QStringLiteral("<f i='55' t='alice@tlen.pl' e='6' a='127.0.0.1' p='%1'/>").arg(hostilePort));
    const QString ignored = QStringLiteral("Event 6 for the ended transfer 55 of carol@tlen.pl, ignored");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log.LinesWithTag(QStringLiteral("TLFT")).filter(ignored).size() >= kRepeats; }, kTransferWaitMs))
        << log.LinesWithTag(QStringLiteral("TLFT")).join(u'\n').toStdString();
    EXPECT_FALSE(QTest::qWaitFor([&] { return hostile.connected.load(); }, kQuietMs)) << "a connection was made";
    EXPECT_EQ(Received(QStringLiteral("a.txt")), "0123456789");
    EXPECT_EQ(QDir(inbox).entryList(QDir::Files).join(u' ').toStdString(), "a.txt");
    EXPECT_EQ(Row(1).first, zaqTransferFinished);

    Write(QStringLiteral("back.txt"), "thanks");
    SendFromAlice({QStringLiteral("back.txt")});
    ASSERT_TRUE(WaitForJournal(QStringLiteral("' e='6' a='127.0.0.1' p='%1'").arg(alicePort)))
        << journal.join(u'\n').toStdString();
    ASSERT_TRUE(WaitForRow(5, zaqTransferFinished));
    EXPECT_EQ(Received(QStringLiteral("back.txt")), "thanks");
    EXPECT_TRUE(WaitForRow(3, zaqTransferFinished));
}

// SIGTERM while Alice's question for Carol's first offer is open and a second offer waits behind it: the exit ends the
// question's event loop, which is no answer, so Carol is told nothing, and the waiting offer is dropped unasked, so the
// exit waits for no click. A question that opens all the same is answered "Tak" after a while, as the user of the
// stuck program did.
TEST_F(CorvetTransferTest, TheExitAcceptsNoOfferAndWaitsForNoQuestion)
{
    constexpr int kLateClickMs = 3000;
    constexpr int kExitBoundMs = 2000;
    RecordingLogView log;
    SetFolderQuestion({});
    bool secondSent = false;
    bool signalled = false;
    bool exiting = false;
    int questionsDuringExit = 0;
    QPointer<QWidget> seen;
    QElapsedTimer questionOpen;
    // Everything happens from this timer, which the open question's own event loop runs too.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* question = dynamic_cast<CWnd*>(QApplication::activeModalWidget());
        if (question == nullptr)
            return;
        if (question != seen) {
            seen = question;
            questionOpen.start();
            questionsDuringExit += exiting ? 1 : 0;
        }
        if (!std::exchange(secondSent, true)) {
            SendRawFromCarol(QStringLiteral("<f i='62' t='alice@tlen.pl' e='1' s='1' c='1' n='second'/>"));
            // The same stream brings this after the second offer, and Alice logs it.
            SendRawFromCarol(QStringLiteral("<f i='6' t='alice@tlen.pl' e='4'/>"));
        }
        if (!signalled &&
            log.LinesWithTag(QStringLiteral("TLFT")).contains(QStringLiteral("Invalid packet received (no id)"))) {
            signalled = true;
            ::raise(SIGTERM);
        }
        if (exiting && questionOpen.elapsed() > kLateClickMs)
            qobject_cast<QAbstractButton*>(question->GetDlgItem(CWndFileFolder::IDC_YES))->click();
    });
    look.start(20);
    QTimer::singleShot(0, &look, [this] {
        SendRawFromCarol(QStringLiteral("<f i='61' t='alice@tlen.pl' e='1' s='1' c='1' n='first'/>"));
    });
    QTimer::singleShot(kTransferWaitMs, &look, [&] {
        if (!signalled)
            QCoreApplication::exit(1);
    });
    ASSERT_EQ(QApplication::exec(), 0) << "the first question never opened, or the second offer never arrived";
    exiting = true;
    QElapsedTimer exit;
    exit.start();
    app->ExitInstance();
    const qint64 exitMs = exit.elapsed();
    look.stop();
    QTest::qWait(500);
    server.reset();
    app.reset();

    EXPECT_LT(exitMs, kExitBoundMs);
    EXPECT_EQ(questionsDuringExit, 0);
    EXPECT_EQ(journal.filter(QStringLiteral("e=\"5\"")).join(u'\n').toStdString(), "");
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("TLFT")).filter(QStringLiteral("The program is closing")),
              QStringList{QStringLiteral("The program is closing, file offers not asked: 1")});
}

// Both plug-ins stop while a large file is on its way: they return, and no transfer thread is left.
TEST_F(CorvetTransferTest, UnloadInTheMiddleOfATransfer)
{
    QFile large(home.Path() + QStringLiteral("/large.bin"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(2000000000));
    large.close();
    SendFromAlice({QStringLiteral("large.bin")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Row(3).first == zaqTransferTransferring && Row(4).first != 0; }, kTransferWaitMs));
    for (int index = g_pPluginManager->Count() - 1; index >= 0; --index)
        g_pPluginManager->StopPlugin(index);
    EXPECT_EQ(ThreadsNamed("corvet-file"), 0);
    EXPECT_EQ(Row(1).first, zaqTransferFailed);
    EXPECT_EQ(Row(3).first, zaqTransferFailed);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
