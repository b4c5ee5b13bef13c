/*
 * End-to-end checks of TlenServer on local ports. Each fixture test starts a fresh server with the
 * accounts of kAccounts, gathers its journal lines, and drives it with TestClient, raw sockets or
 * plain HTTP requests. Faults and server-side sends are set through RunCommand strings. Results
 * are judged by the bytes clients received and by journal lines of the form "<connection> <event>
 * ...", with connections numbered from 1 in the order they are accepted. The waits spin the Qt
 * event loop that main's QCoreApplication provides.
 */
#include "AvatarHttpServer.h"
#include "TestClient.h"

#include "TlenServer.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bob has no subscription and comes back as 'both' in kRosterAnswer. Ewa has no name or group and
// comes back without either.
const QByteArray kAccounts = "<accounts>"
                             "<account user='alice' password='tajne'>"
                             "<item jid='bob@tlen.pl' name='Bob Nowak' group='Znajomi'/>"
                             "<item jid='zosia@tlen.pl' name='Zosia Żółć' group='Rodzina' subscription='from'/>"
                             "<item jid='ewa@tlen.pl' subscription='none' ask='subscribe'/>"
                             "</account>"
                             "<account user='ola' password='zażółć'><item jid='alice@tlen.pl'/></account>"
                             "</accounts>";

// The expected roster answer, with names URL-encoded from ISO-8859-2 and groups as child elements.
const QByteArray kRosterAnswer = "<iq type='result' id='1'><query xmlns='jabber:iq:roster'>"
                                 "<item jid='bob@tlen.pl' name='Bob+Nowak' subscription='both'>"
                                 "<group>Znajomi</group></item>"
                                 "<item jid='zosia@tlen.pl' name='Zosia+%AF%F3%B3%E6' subscription='from'>"
                                 "<group>Rodzina</group></item>"
                                 "<item jid='ewa@tlen.pl' subscription='none' ask='subscribe'/>"
                                 "</query></iq>";

// The blanks that pad a packet of that length to whole blocks.
QByteArray Padding(const QByteArray& packet, char blank = ' ')
{
    // The outer % 16 gives a block-aligned length no padding: 35 bytes get 13 blanks, and 32 get 0
    // rather than 16.
    return QByteArray((16 - packet.size() % 16) % 16, blank);
}

class TlenServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TlenAccounts accounts;
        ASSERT_TRUE(accounts.Parse(kAccounts, nullptr));
        server = std::make_unique<TlenServer>(accounts, TlenServer::Options{});
        // The journal callback is set before Start, so no line of any connection is missed.
        server->SetJournal([this](const QString& line) { journal.append(line); });
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
    }

    bool WaitForLine(const QString& line)
    {
        return QTest::qWaitFor([&] { return journal.contains(line); }, 5000);
    }

    // The journal's lines of one connection, cut to their first two words.
    QStringList Events(int connection) const
    {
        QStringList events;
        // The trailing blank keeps connection 1 from also matching the lines of connections 10 and
        // up.
        const QString prefix = QString::number(connection) + QLatin1Char(' ');
        for (const QString& line : journal) {
            if (line.startsWith(prefix))
                events.append(line.section(QLatin1Char(' '), 0, 1));
        }
        return events;
    }

    std::unique_ptr<TestClient> Connect()
    {
        auto client = std::make_unique<TestClient>(server->StreamPort());
        // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions
        // returning void.
        EXPECT_TRUE(client->WaitConnected());
        return client;
    }

    // Any answer other than "ok" fails the test.
    void RunCommand(const QString& command) { ASSERT_EQ(server->RunCommand(command), QStringLiteral("ok")); }

    std::unique_ptr<TlenServer> server;
    QStringList journal;
};

TEST_F(TlenServerTest, LoginGetsTheRosterAndEveryStepIsJournaled)
{
    auto client = Connect();
    ASSERT_TRUE(client->LogIn("alice", "tajne"));
    ASSERT_TRUE(client->GetRoster());

    EXPECT_TRUE(client->Decrypted().contains(kRosterAnswer)) << client->Decrypted().toStdString();
    const QMap<QString, QString> opening = client->OpeningAttributes();
    // k1 is 65537 in hex, k2 a 256-digit (1024-bit) modulus, and i an 8-character session id.
    EXPECT_EQ(opening.value(QStringLiteral("k1")), QStringLiteral("10001"));
    EXPECT_EQ(opening.value(QStringLiteral("k2")).size(), 256);
    EXPECT_EQ(opening.value(QStringLiteral("i")).size(), 8);
    EXPECT_TRUE(WaitForLine(QStringLiteral("1 roster alice 3")));
    // The whole order of connection 1's journal events, from accept to the roster answer.
    EXPECT_EQ(Events(1), QStringList({"1 accept", "1 open", "1 send", "1 recv", "1 send", "1 key", "1 recv", "1 recv",
                                      "1 login", "1 send", "1 send", "1 recv", "1 roster", "1 send"}));
    EXPECT_TRUE(journal.contains(QStringLiteral("1 open <s s='1' v='10' t='06060606'>")));
    EXPECT_TRUE(
        journal.contains(QStringLiteral("1 recv <iq type='get' id='1'><query xmlns='jabber:iq:roster'/></iq>")));
}

TEST_F(TlenServerTest, KeepAlivesTcfgAndTheClientsStreamEnd)
{
    auto client = Connect();
    ASSERT_TRUE(client->LogIn("alice", "tajne"));
    // One blank is padded to 16 blanks, which the server counts as one keep-alive.
    client->SendEncrypted(" ");
    ASSERT_TRUE(WaitForLine(QStringLiteral("1 keepalive")));
    // The blanks that pad a packet are no keep-alive; the 16 blanks after them are one.
    client->SendEncrypted("<presence/>");
    client->SendEncrypted(" ");
    client->SendEncrypted("<iq to='tcfg' id='7' type='get'/>");
    ASSERT_TRUE(client->WaitFor("<iq from='tcfg' type='result' id='7'/>"));
    // Two in all: the first single blank and the block sent after the presence.
    EXPECT_EQ(journal.filter(QStringLiteral("keepalive")).size(), 2);
    EXPECT_TRUE(journal.contains(QStringLiteral("1 tcfg")));

    client->SendEncrypted("</s>");
    ASSERT_TRUE(client->WaitClosed());
    // The server answers the client's end with its own "</s>", padded with 12 NULs to the block,
    // then closes.
    EXPECT_TRUE(client->Decrypted().endsWith("</s>" + QByteArray(12, '\0')));
    EXPECT_TRUE(WaitForLine(QStringLiteral("1 close")));
    EXPECT_TRUE(journal.contains(QStringLiteral("1 end")));
}

TEST_F(TlenServerTest, LoginNeedsTheAccountsDigestAndTheSessionId)
{
    struct Case
    {
        QByteArray user;
        QByteArray password;
        bool ownId;
        const char* refusal;
    };
    // Ola's password is sent as the wire bytes of 'zażółć' and must succeed. Then come a changed
    // last byte, a changed case, an unknown user, and a login whose id is "1" instead of the
    // session id.
    const Case cases[] = {{"alice", "tajne", true, nullptr},
                          {"ola", "za\xbf\xf3\xb3\xe6", true, nullptr},
                          {"ola", "za\xbf\xf3\xb3?", true, "wrong digest"},
                          {"alice", "Tajne", true, "wrong digest"},
                          {"nobody", "tajne", true, "no such account"},
                          {"alice", "tajne", false, "id is not the session id"}};
    // Kept in step with the server's numbering, since each case opens one new connection.
    int connection = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.user.toStdString() + " " + test.password.toStdString());
        auto client = Connect();
        ++connection;
        ASSERT_TRUE(client->Open());
        ASSERT_TRUE(client->AgreeKey());
        client->SendLogin(test.user, test.password, test.ownId ? client->SessionId() : QByteArray("1"));
        // The login answer is the first encrypted packet, so the checks below look at the start of
        // Decrypted.
        ASSERT_TRUE(client->WaitFor("<iq type="));
        const QString prefix = QString::number(connection);
        if (test.refusal == nullptr) {
            EXPECT_TRUE(client->Decrypted().startsWith("<iq type='result'"));
            EXPECT_TRUE(journal.contains(prefix + " login " + test.user));
        } else {
            EXPECT_TRUE(client->Decrypted().startsWith("<iq type='error'"));
            EXPECT_TRUE(journal.contains(prefix + " login refused " + test.user + ' ' + test.refusal));
        }
    }
}

TEST_F(TlenServerTest, ALongSessionIdNeedsTheDigestOfTheWholeId)
{
    // Without times, this holds for every connection, so each session id is 40 characters long.
    RunCommand(QStringLiteral("fault long-id bytes=40"));
    for (bool whole : {false, true}) {
        auto client = Connect();
        ASSERT_TRUE(client->Open());
        ASSERT_TRUE(client->AgreeKey());
        const QByteArray id = client->SessionId();
        ASSERT_EQ(id.size(), 40);
        // A digest of the first 24 characters of session id and hash leaves the password out.
        const QByteArray digest = whole ? TestClient::Digest(id, "tajne")
                                        : QCryptographicHash::hash(id.left(24), QCryptographicHash::Sha1).toHex();
        client->SendLogin("alice", "tajne", id, digest);
        ASSERT_TRUE(client->WaitFor("<iq type="));
        // Only the digest over the whole id and the password hash earns a result.
        EXPECT_EQ(client->Decrypted().startsWith("<iq type='result' id='" + id + "'/>"), whole);
    }
}

TEST_F(TlenServerTest, CommandsReachTheClientsOfAnAccount)
{
    auto alice = Connect();
    auto bob = Connect();
    ASSERT_TRUE(alice->LogIn("alice", "tajne"));
    // bob only opens the stream, with no key or login, so what is sent to #2 reaches it as plain
    // text.
    ASSERT_TRUE(bob->Open());

    RunCommand(QStringLiteral("send alice <message from='bob@tlen.pl' type='chat'><body>Cze%B6%E6</body></message>"));
    ASSERT_TRUE(alice->WaitFor("<message from='bob@tlen.pl' type='chat'><body>Cze%B6%E6</body></message>"));
    // "#2" names the second connection rather than an account.
    RunCommand(QStringLiteral("send #2 <m tp='t' f='alice@tlen.pl'/>"));
    ASSERT_TRUE(bob->WaitFor("<m tp='t' f='alice@tlen.pl'/>"));
    EXPECT_FALSE(alice->Decrypted().contains("<m tp"));

    // Packets sent in one turn of the event loop arrive in one piece, each padded on its own.
    const int reads = alice->Reads();
    RunCommand(QStringLiteral("send alice <a/>"));
    RunCommand(QStringLiteral("send alice <b/>"));
    ASSERT_TRUE(alice->WaitFor("<b/>"));
    // Both packets come in one read, each 4 bytes followed by 12 blanks.
    EXPECT_EQ(alice->Reads(), reads + 1);
    EXPECT_TRUE(alice->Decrypted().endsWith("<a/>" + QByteArray(12, ' ') + "<b/>" + QByteArray(12, ' ')));

    // bob is no account in kAccounts and wave is no command, so both answer with an error.
    EXPECT_TRUE(server->RunCommand(QStringLiteral("send bob <x/>")).startsWith(QLatin1String("error: ")));
    EXPECT_TRUE(server->RunCommand(QStringLiteral("wave alice")).startsWith(QLatin1String("error: ")));

    RunCommand(QStringLiteral("reset #2"));
    EXPECT_TRUE(bob->WaitClosed());

    RunCommand(QStringLiteral("end alice"));
    ASSERT_TRUE(alice->WaitFor("</s>"));
    // "end" sends the stream end but keeps the socket; only "close" ends it.
    EXPECT_FALSE(alice->Closed());
    RunCommand(QStringLiteral("close alice"));
    EXPECT_TRUE(alice->WaitClosed());
    EXPECT_TRUE(WaitForLine(QStringLiteral("1 close")));
}

// A roster change is kept as plain text and pushed back; a request and its grant change the asker's item.
TEST_F(TlenServerTest, RosterChangesAndSubscriptionsAreKeptAndPushed)
{
    auto alice = Connect();
    auto ola = Connect();
    ASSERT_TRUE(alice->LogIn("alice", "tajne"));
    ASSERT_TRUE(ola->LogIn("ola", "za\xbf\xf3\xb3\xe6"));
    // The jid is given with a capital letter and the name already encoded. The push below carries
    // the jid in lower case, the name unchanged and subscription 'none'.
    alice->SendEncrypted("<iq type='set' id='5'><query xmlns='jabber:iq:roster'><item jid='Ola@tlen.pl' "
                         "name='Ola+%AFak'><group>Nowi</group></item></query></iq>");
    ASSERT_TRUE(alice->WaitFor("<iq type='result' id='5'/>"));
    ASSERT_TRUE(alice->WaitFor("<iq type='set'><query xmlns='jabber:iq:roster'><item jid='ola@tlen.pl' "
                               "name='Ola+%AFak' subscription='none'><group>Nowi</group></item></query></iq>"));
    alice->SendEncrypted("<presence to='ola@tlen.pl' type='subscribe'/>");
    ASSERT_TRUE(ola->WaitFor("<presence type='subscribe' from='alice@tlen.pl'/>"));
    // After the request, alice's item gains ask='subscribe' while staying at 'none'.
    ASSERT_TRUE(alice->WaitFor("subscription='none' ask='subscribe'><group>Nowi</group>"));
    ola->SendEncrypted("<presence to='alice@tlen.pl' type='subscribed'/>");
    ASSERT_TRUE(alice->WaitFor("<presence type='subscribed' from='ola@tlen.pl'/>"));
    // The grant turns alice's item to 'to', with the ask gone.
    ASSERT_TRUE(alice->WaitFor("name='Ola+%AFak' subscription='to'><group>Nowi</group>"));
    ASSERT_TRUE(alice->GetRoster());
    EXPECT_TRUE(alice->WaitFor("<item jid='ola@tlen.pl' name='Ola+%AFak' subscription='to'><group>Nowi</group>"
                               "</item></query></iq>"))
        << "the name is not encoded twice";
}

// Every presence of a user with an avatar names it, also for a contact who logs in after the upload.
TEST_F(TlenServerTest, PresencesNameTheSendersAvatar)
{
    const QByteArray picture = "\x89PNG awatar Alicji";
    const QByteArray named = "<avatar><a type='0' md5='" +
                             QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex() +
                             "'/></avatar></presence>";
    // The avatar is stored before alice logs in, so her very first presence names it.
    server->Avatars().SetAvatar(QStringLiteral("alice"), picture);
    auto alice = Connect();
    ASSERT_TRUE(alice->LogIn("alice", "tajne"));
    alice->SendEncrypted("<presence><show>away</show></presence>");
    ASSERT_TRUE(WaitForLine(QStringLiteral("1 recv <presence><show>away</show></presence>")));

    auto ola = Connect();
    ASSERT_TRUE(ola->LogIn("ola", "za\xbf\xf3\xb3\xe6"));
    ola->SendEncrypted("<presence><show>available</show></presence>");
    // ola logs in after alice's presence and still receives it, with the avatar's md5, once she
    // sends her own.
    ASSERT_TRUE(ola->WaitFor("<show>away</show>" + named)) << ola->Decrypted().toStdString();

    alice->SendEncrypted("<presence><show>dnd</show></presence>");
    EXPECT_TRUE(ola->WaitFor("<show>dnd</show>" + named)) << ola->Decrypted().toStdString();

    // A new upload sends the whole presence again, the status kept, naming the new picture.
    const QString token = QRegularExpression(QStringLiteral("<token>(\\w+)</token>"))
                              .match(QString::fromLatin1(alice->Decrypted()))
                              .captured(1);
    const QByteArray other = "\x89PNG drugi awatar";
    const QByteArray body = "--AaB03x\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"plik.png\"\r\n"
                            "Content-Type: image/png\r\n\r\n" +
                            other + "\r\n--AaB03x--\r\n";
    QTcpSocket upload;
    upload.connectToHost(QStringLiteral("127.0.0.1"), server->AvatarPort());
    ASSERT_TRUE(upload.waitForConnected(5000));
    // A multipart POST to the avatar port with that token, whose body holds only the new picture.
    upload.write("POST /taved/?cmd=save&t=" + token.toLatin1() +
                 "&access=1&type=0 HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=AaB03x\r\n"
                 "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    // The reply is gathered across reads until it holds "<ok/>".
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answer += upload.readAll();
            return answer.contains("<ok/>");
        },
        5000));
    EXPECT_TRUE(ola->WaitFor("<show>dnd</show><avatar><a type='0' md5='" +
                             QCryptographicHash::hash(other, QCryptographicHash::Md5).toHex() +
                             "'/></avatar></presence>"))
        << ola->Decrypted().toStdString();
}

// How far a client got before a fault stopped it.
enum class Reached
{
    Nothing,
    Opening,
    Key,
    Login
};

TEST_F(TlenServerTest, CloseAndSilenceStrikeAtTheirStage)
{
    struct Case
    {
        const char* stage;
        Reached reached;
        bool rosterArrives;
    };
    // A fault at accept or opening stops the client before the server's opening, at key before the
    // cipher ok, and at login before the login result. At roster, the roster still arrives.
    const Case cases[] = {{"accept", Reached::Nothing, false},
                          {"opening", Reached::Nothing, false},
                          {"key", Reached::Opening, false},
                          {"login", Reached::Key, false},
                          {"roster", Reached::Login, true}};
    for (const char* kind : {"close", "silence"}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(kind) + " at " + test.stage);
            RunCommand(QStringLiteral("clear"));
            RunCommand(QStringLiteral("fault %1 at=%2").arg(kind, test.stage));
            auto client = Connect();
            // Short waits, since under silence each step waits out its full timeout.
            client->SetTimeout(300);
            Reached reached = Reached::Nothing;
            if (client->Open()) {
                reached = Reached::Opening;
                if (client->AgreeKey()) {
                    reached = Reached::Key;
                    client->SendEncrypted("<cipher type='ok'/>");
                    client->SendLogin("alice", "tajne", client->SessionId());
                    if (client->WaitFor("<iq type='result'"))
                        reached = Reached::Login;
                }
            }
            EXPECT_EQ(reached, test.reached);
            // GetRoster is tried only after a login, through the short-circuit.
            EXPECT_EQ(reached == Reached::Login && client->GetRoster(), test.rosterArrives);
            // close must end the connection; silence must leave it open past the timeout.
            EXPECT_EQ(client->WaitClosed(), QLatin1String(kind) == QLatin1String("close"));
        }
    }
}

// What a plain socket reads once the server ends the connection: 0 for an orderly end, else the error.
int EndOfConnection(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return -1;
    const char opening[] = "<s s='1' v='10' t='06060606'>";
    ::send(socket, opening, sizeof(opening) - 1, MSG_NOSIGNAL);
    int result = -1;
    const bool ended = QTest::qWaitFor(
        [&] {
            char byte = 0;
            // A non-blocking one-byte read inside qWaitFor lets the event loop run between tries.
            // 0 is an orderly end, and an error other than EAGAIN ends the wait with its errno.
            const ssize_t count = ::recv(socket, &byte, 1, MSG_DONTWAIT);
            if (count == 0)
                result = 0;
            else if (count < 0 && errno != EAGAIN)
                result = errno;
            return count == 0 || (count < 0 && errno != EAGAIN);
        },
        5000);
    ::close(socket);
    // A timeout gives -1, as does a failed connect.
    return ended ? result : -1;
}

TEST_F(TlenServerTest, CloseEndsTheConnectionInOrderAndResetWithAnError)
{
    RunCommand(QStringLiteral("fault close at=opening times=1"));
    EXPECT_EQ(EndOfConnection(server->StreamPort()), 0);
    RunCommand(QStringLiteral("fault reset at=opening times=1"));
    // The reset connection is the second one, so its lines carry the number 2.
    EXPECT_EQ(EndOfConnection(server->StreamPort()), ECONNRESET);
    EXPECT_TRUE(WaitForLine(QStringLiteral("2 close")));
    EXPECT_TRUE(journal.contains(QStringLiteral("2 fault reset")));
}

TEST_F(TlenServerTest, GarbageAndFloodComeWhereTheyAreSet)
{
    RunCommand(QStringLiteral("fault garbage"));
    auto client = Connect();
    ASSERT_TRUE(client->LogIn("alice", "tajne"));
    ASSERT_TRUE(client->GetRoster());
    // With no stage given, the garbage follows the roster answer and its padding.
    EXPECT_TRUE(client->WaitFor(kRosterAnswer + Padding(kRosterAnswer) + "\x01<<garbage>>"));

    RunCommand(QStringLiteral("clear"));
    RunCommand(QStringLiteral("fault garbage at=opening"));
    auto plain = Connect();
    plain->SendPlain("<s s='1' v='10' t='06060606'>");
    // At the opening, the garbage comes before the server's own opening element.
    EXPECT_TRUE(plain->WaitFor("\x01<<garbage>>&&</not-xml>\x02<s i="));

    RunCommand(QStringLiteral("clear"));
    RunCommand(QStringLiteral("fault flood bytes=100 at=login"));
    auto flooded = Connect();
    ASSERT_TRUE(flooded->LogIn("alice", "tajne"));
    const QByteArray flood = "<flood>" + QByteArray(100, 'x');
    // The flood packet, 107 bytes plus 5 blanks of padding, comes right before the login result.
    EXPECT_TRUE(flooded->Decrypted().startsWith(flood + Padding(flood) + "<iq type='result'"));
}

TEST_F(TlenServerTest, SplitSendsTheStreamInSmallPieces)
{
    RunCommand(QStringLiteral("fault split bytes=7 gap=2"));
    auto client = Connect();
    ASSERT_TRUE(client->LogIn("alice", "tajne"));
    ASSERT_TRUE(client->GetRoster());
    EXPECT_TRUE(client->Decrypted().contains(kRosterAnswer));
    // The reads must outnumber half the 7-byte pieces: 700 bytes in all would need more than 50
    // reads.
    EXPECT_GT(client->Reads(), (client->Plain().size() + client->Decrypted().size()) / 7 / 2);
}

TEST_F(TlenServerTest, PaddingIsBlanksExceptTheEndUnlessFaultsSayOtherwise)
{
    struct Case
    {
        const char* fault;
        char packetPadding;
        char endPadding;
    };
    // By default, packets are padded with blanks and the stream end with NULs. nul-padding makes
    // both NULs, and blank-end makes both blanks.
    const Case cases[] = {{nullptr, ' ', '\0'}, {"nul-padding", '\0', '\0'}, {"blank-end", ' ', ' '}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fault ? test.fault : "none");
        RunCommand(QStringLiteral("clear"));
        if (test.fault != nullptr)
            RunCommand(QStringLiteral("fault ") + QLatin1String(test.fault));
        auto client = Connect();
        ASSERT_TRUE(client->LogIn("alice", "tajne"));
        ASSERT_TRUE(client->GetRoster());
        client->SendEncrypted("</s>");
        ASSERT_TRUE(client->WaitClosed());
        const QByteArray expected =
            kRosterAnswer + Padding(kRosterAnswer, test.packetPadding) + "</s>" + QByteArray(12, test.endPadding);
        EXPECT_TRUE(client->Decrypted().endsWith(expected)) << client->Decrypted().right(40).toHex().toStdString();
    }
}

TEST_F(TlenServerTest, KeyFaults)
{
    RunCommand(QStringLiteral("fault bad-iv times=1"));
    auto badIv = Connect();
    ASSERT_TRUE(badIv->Open());
    const QString iv = badIv->OpeningAttributes().value(QStringLiteral("k3"));
    // 34 hex digits, 17 bytes, one more than an IV holds.
    EXPECT_EQ(iv.size(), 34);

    RunCommand(QStringLiteral("fault refuse-key times=1"));
    auto refused = Connect();
    ASSERT_TRUE(refused->Open());
    EXPECT_FALSE(refused->AgreeKey());
    EXPECT_TRUE(refused->Plain().endsWith("<cipher type='error'/>"));
    QTest::qWait(100);
    // A refused key leaves the connection open for at least the 100 ms waited.
    EXPECT_FALSE(refused->Closed());
    EXPECT_TRUE(journal.contains(QStringLiteral("2 key refused")));

    auto unwrappable = Connect();
    ASSERT_TRUE(unwrappable->Open());
    // 'zz' is no hexadecimal number, so no key can be unwrapped from it.
    unwrappable->SendPlain("<cipher k1='zz' k2='1'/>");
    EXPECT_TRUE(unwrappable->WaitFor("<cipher type='error'/>"));
    EXPECT_TRUE(journal.contains(QStringLiteral("3 key bad k1 does not unwrap to a key of 16 bytes")));

    RunCommand(QStringLiteral("fault refuse-login times=1"));
    auto login = Connect();
    EXPECT_FALSE(login->LogIn("alice", "tajne"));
    EXPECT_TRUE(login->Decrypted().startsWith("<iq type='error'"));
    EXPECT_TRUE(journal.contains(QStringLiteral("4 login refused alice refused by fault")));
}

TEST_F(TlenServerTest, ACountedFaultEndsAfterItsTimes)
{
    RunCommand(QStringLiteral("fault close at=accept times=2"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        auto client = Connect();
        // The first two connections are closed at accept; the third finds the fault used up.
        EXPECT_TRUE(client->WaitClosed());
    }
    auto client = Connect();
    EXPECT_TRUE(client->LogIn("alice", "tajne"));
}

TEST_F(TlenServerTest, TheStreamsFaultsEndTheConnection)
{
    auto client = Connect();
    ASSERT_TRUE(client->LogIn("alice", "tajne"));
    // The length 22 is given so the NUL inside the presence is sent.
    client->SendEncrypted(QByteArray("<presence>\0</presence>", 22));
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_TRUE(journal.filter(QRegularExpression(QStringLiteral("^1 error "))).size() == 1);
}

QByteArray HttpGet(quint16 port, const QByteArray& target)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // A marker rather than an empty answer, so a failed connect is told apart from close and
    // silence.
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    // Reads until the server closes or 500 ms pass. The outcome itself is not needed, since a
    // silent server just yields what arrived.
    const bool closed = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        500);
    static_cast<void>(closed);
    return answer + socket.readAll();
}

QByteArray Body(const QByteArray& answer)
{
    // The body starts after the blank line that ends the headers.
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

TEST_F(TlenServerTest, DetectionAndAdvertAnswerOverHttp)
{
    const QByteArray detection = HttpGet(server->HttpPort(), "/4starters.php?u=alice&v=91&m=1&sid=Native");
    EXPECT_TRUE(detection.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(Body(detection), "<t s='127.0.0.1' i='127.0.0.1'/>");
    EXPECT_TRUE(journal.contains(QStringLiteral("http /4starters.php?u=alice&v=91&m=1&sid=Native ok")));

    const QByteArray advert = HttpGet(server->HttpPort(), "/init_rotate.php?u=alice");
    EXPECT_EQ(Body(advert), "<a u='http://127.0.0.1:" + QByteArray::number(server->HttpPort()) + "/advert.html'/>");
    // Unknown paths get 404, while detection answers even without a query.
    EXPECT_TRUE(HttpGet(server->HttpPort(), "/index.html").startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(HttpGet(server->HttpPort(), "/4starters.php").startsWith("HTTP/1.1 200"));
}

TEST_F(TlenServerTest, DetectionFaultsAnswerBadly)
{
    struct Case
    {
        const char* answer;
        QByteArray expected;
    };
    // Each expected text is matched at the start or end of the answer. close and silence must give
    // nothing within HttpGet's 500 ms.
    const Case cases[] = {{"garbage", "HTTP/1.1 200 OK"},
                          {"cut", "\r\n\r\n<t s='127.0.0.1' i='127"},
                          {"short", "\r\n\r\n<t s='a.pl' i='127.0.0.1'/>"},
                          {"error", "HTTP/1.1 500"},
                          {"close", ""},
                          {"silence", ""}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer);
        RunCommand(QStringLiteral("fault detect answer=%1 times=1").arg(QLatin1String(test.answer)));
        const QByteArray answer = HttpGet(server->HttpPort(), "/4starters.php?u=alice");
        if (test.expected.isEmpty())
            EXPECT_TRUE(answer.isEmpty());
        else
            EXPECT_TRUE(answer.startsWith(test.expected) || answer.endsWith(test.expected)) << answer.toStdString();
    }
    // Every fault above had times=1, so the next detection answers normally.
    EXPECT_EQ(Body(HttpGet(server->HttpPort(), "/4starters.php?u=alice")), "<t s='127.0.0.1' i='127.0.0.1'/>");
    RunCommand(QStringLiteral("fault advert answer=garbage times=1"));
    EXPECT_EQ(Body(HttpGet(server->HttpPort(), "/init_rotate.php?u=alice")), "<<garbage>>&&</not-xml>");
}

TEST(TlenServerConfig, ConfigTextNamesEveryPort)
{
    TlenAccounts accounts;
    // No accounts are needed for the config text, which names each of the four ports.
    TlenServer server(accounts, TlenServer::Options{});
    ASSERT_TRUE(server.Start(nullptr));
    EXPECT_EQ(server.ConfigText(), QStringLiteral("[Tlen]\nServer=127.0.0.1\nPort=%1\n"
                                                  "DetectUrl=http://127.0.0.1:%2/4starters.php\n"
                                                  "AdvertUrl=http://127.0.0.1:%2/init_rotate.php\n"
                                                  "AvatarUrl=http://127.0.0.1:%3\nPictureServer=127.0.0.1\n"
                                                  "PicturePort=%4\nPictureAuth=zelwok\n")
                                       .arg(server.StreamPort())
                                       .arg(server.HttpPort())
                                       .arg(server.AvatarPort())
                                       .arg(server.PicturePort()));
}

} // namespace

int main(int argc, char** argv)
{
    // Gives the sockets and qWaitFor an event loop, and is created before gtest takes its
    // arguments.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
