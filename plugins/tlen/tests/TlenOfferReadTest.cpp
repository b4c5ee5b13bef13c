// File offers among the other elements of one read from the stream, against a scripted host: the elements are handled
// in the order they came, and an offer's question, which runs an event loop of its own, comes once the whole read is
// handled, so that no message read with the offer waits for the user's answer.
#include "FakeHost.h"

#include "TlenSession.h"
#include "TlenTransfers.h"

#include "XmlParser.h"
#include "zaq/zaqTransfer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

QByteArray Offer(const char* id, const char* from)
{
    return QByteArray("<f i='") + id + "' f='" + from + "' e='1' s='1' c='1' n='" + id + "'/>";
}

QByteArray Message(const char* text)
{
    return QByteArray("<message from='jan@tlen.pl/dom' type='chat'><body>") + text + "</body></message>";
}

class TlenOfferReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("ala@tlen.pl");
        host.answers[QStringLiteral("ZAQ/FTAskForConfirmation")] = ZAQ_TRANSFER_ANSWER_NO;
        host.onCall = [this](const QString& service, zaqWParam wParam, zaqLParam lParam) {
            OnCall(service, wParam, lParam);
        };
        CTlenTransfers::Environment transferEnvironment;
        transferEnvironment.sendText = [this](const QString& text) { sent << text; };
        transfers = std::make_unique<CTlenTransfers>(std::move(transferEnvironment));
        CTlenSession::Environment environment;
        environment.socketId = QStringLiteral("Tlen/Socket/3");
        environment.clock = [] { return int64_t(1700000000); };
        environment.filePacket = [this](const CXmlElement& element) { transfers->OnFilePacket(element); };
        environment.readDispatched = [this] { transfers->OnReadDispatched(); };
        session = std::make_unique<CTlenSession>(std::move(environment));
        session->streamOpen = true;
        session->loggedIn = true;
        session->rosterReceived = true;
    }

    // What reaches the host, in order: a received message by its text, a question by the offer's id (its file name).
    void OnCall(const QString& service, zaqWParam wParam, zaqLParam lParam)
    {
        if (service == QStringLiteral("ZAQ/CallProtolHooks")) {
            const auto* event = reinterpret_cast<const zaqProtocolEvent*>(wParam);
            if (event->type == zaqEventMessageIn && event->phase == zaqPhaseAfter)
                seen << QStringLiteral("message ") + Text(reinterpret_cast<const zaqMessage*>(lParam)->text);
        } else if (service == QStringLiteral("ZAQ/FTAskForConfirmation")) {
            seen << QStringLiteral("question ") +
                        Text(reinterpret_cast<const zaqTransferConfirm*>(wParam)->text).section(u'\'', 1, 1);
            ++depth;
            deepest = std::max(deepest, depth);
            if (whileAsking)
                std::exchange(whileAsking, nullptr)();
            --depth;
        }
    }

    // One read from the connection: the stream hands its elements over together.
    void Read(const QByteArray& packets)
    {
        session->Stream().OnData(reinterpret_cast<const uint8_t*>(packets.constData()),
                                 static_cast<int32_t>(packets.size()));
    }
    // The questions that wait for the event loop after an answer.
    static void TurnEventLoop() { QCoreApplication::processEvents(); }

    FakeHost host;
    std::unique_ptr<CTlenTransfers> transfers;
    std::unique_ptr<CTlenSession> session;
    QStringList seen;
    QStringList sent;
    // The question's own event loop, which reads further packets before the user answers.
    std::function<void()> whileAsking;
    int depth = 0;
    int deepest = 0;
};

} // namespace

// Messages before, between and after offers in one read reach the host in their order before the first question;
// a second offer of the read is asked after the first one's answer.
TEST_F(TlenOfferReadTest, MessagesReadWithAnOfferComeBeforeItsQuestion)
{
    const struct
    {
        QByteArray read;
        QStringList seen;
    } cases[] = {
        {Offer("10", "jan@tlen.pl") + Message("za"), {"message za", "question 10"}},
        {Message("przed") + Offer("11", "jan@tlen.pl") + Message("po"), {"message przed", "message po", "question 11"}},
        {Message("przed") + Offer("12", "jan@tlen.pl") + Message("miedzy") + Offer("13", "ola@tlen.pl") + Message("po"),
         {"message przed", "message miedzy", "message po", "question 12", "question 13"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.read.toStdString());
        seen.clear();
        Read(entry.read);
        TurnEventLoop();
        EXPECT_EQ(seen.join(u'\n').toStdString(), entry.seen.join(u'\n').toStdString());
    }
    EXPECT_EQ(deepest, 1);
}

// While the question of a read's offer is open, its event loop reads another packet: that packet's message is shown
// at once, its offer waits for the answer, and the message read with the first offer came before them all.
TEST_F(TlenOfferReadTest, APacketReadWhileTheQuestionIsOpenQueuesItsOffer)
{
    whileAsking = [this] { Read(Offer("21", "ola@tlen.pl") + Message("podczas")); };
    Read(Offer("20", "jan@tlen.pl") + Message("za"));
    TurnEventLoop();
    EXPECT_EQ(seen.join(u'\n').toStdString(), "message za\nquestion 20\nmessage podczas\nquestion 21");
    EXPECT_EQ(deepest, 1) << "a question was asked inside another";
}

// A burst of offers in one read counts as offers that come during an open question: its first is the one asked, the
// others take the waiting places, of one contact no more than its share; the rest are refused as a "no".
TEST_F(TlenOfferReadTest, ABurstOfOffersInOneReadWaitsWithinTheBounds)
{
    constexpr int kShare = static_cast<int>(CTlenTransfers::kMaxWaitingOffersPerContact);
    constexpr int kPlaces = static_cast<int>(CTlenTransfers::kMaxWaitingOffers);
    std::vector<QByteArray> flood(20, "jan@tlen.pl");
    flood.push_back("ola@tlen.pl");
    std::vector<QByteArray> crowd;
    for (int contact = 0; contact < kPlaces + 3; ++contact)
        crowd.push_back("u" + QByteArray::number(contact) + "@tlen.pl");
    const struct
    {
        const char* name;
        const std::vector<QByteArray>& senders; // one offer each, in this order
        int asked;                              // the first ones, in their order
        bool lastAsked;                         // and then the last one
        const char* refusal;
    } cases[] = {
        {"one contact floods, another offers one", flood, 1 + kShare, true,
         "Too many file offers of one contact wait for an answer"},
        {"more contacts than places", crowd, 1 + kPlaces, false, "Too many file offers wait for an answer"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::vector<QByteArray>& senders = entry.senders;
        seen.clear();
        sent.clear();
        host.log.clear();
        QByteArray read;
        QStringList expected;
        for (size_t offer = 0; offer < senders.size(); ++offer) {
            const QByteArray id = QByteArray::number(100 + static_cast<int>(offer));
            read += Offer(id.constData(), senders[offer].constData());
            if (static_cast<int>(offer) < entry.asked || (entry.lastAsked && offer + 1 == senders.size()))
                expected << QStringLiteral("question ") + QString::fromLatin1(id);
        }
        Read(read);
        for (int turn = 0; turn < kPlaces + 2; ++turn)
            TurnEventLoop();
        EXPECT_EQ(seen.join(u' ').toStdString(), expected.join(u' ').toStdString());
        EXPECT_EQ(sent.size(), static_cast<qsizetype>(senders.size())) << "each refused, by the answer or unasked";
        const qsizetype refused =
            host.LogTexts(QStringLiteral("TLFT")).filter(QString::fromLatin1(entry.refusal)).size();
        EXPECT_EQ(refused, static_cast<qsizetype>(senders.size()) - expected.size());
    }
}

// The transfers stop (the plug-in unloads) between an offer and the end of its read: its question is never asked.
TEST_F(TlenOfferReadTest, AnOfferHeldForTheEndOfItsReadIsDroppedAtTheStop)
{
    transfers->OnFilePacket(CXmlParser().ParseText(QString::fromLatin1(Offer("30", "jan@tlen.pl")), true).front());
    transfers->StopAllTransfers();
    transfers->OnReadDispatched();
    TurnEventLoop();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u'\n').toStdString();
}
