/*
 * Drives a CTlenSession against a fake host and a scripted server. Tests push socket events and
 * received bytes in through SocketEvent and Receive, then read back what the session did from
 * host.sent, its logs, timers, closes and events. ServerKey plays the server's RSA side: it hands
 * out a 1024-bit modulus and unwraps the session key the client returns. Two ServerChain objects,
 * one per direction, keep AES-128-CBC state across every packet of a connection. ExchangeKeys must
 * run before any encrypted step, because it fills sessionKey, clientIv and both chains;
 * NewClientText then decrypts the client's output in order, starting from the index in decrypted.
 */
#include "FakeHost.h"

#include "RosterStore.h"
#include "TlenHash.h"
#include "TlenSession.h"

#include <QCoreApplication>
#include <QThread>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace {

// The network id given to both the session and the roster store; the timer names the tests look
// for, such as "TLEN/3/Reconn 3000", carry it in their middle part.
constexpr int32_t kNetId = 3;
// What the session must send first on connect, in the clear and byte for byte; ExchangeKeys
// asserts it is the only packet sent before the server's stream element.
const QByteArray kOpening = QByteArrayLiteral("<s s='1' v='10' t='06060606'>");

// AES-128-CBC over whole blocks as the server runs it: one chain per direction for the whole connection.
class ServerChain
{
public:
    // A CBC context keeps its last ciphertext block as the next IV, so each direction needs one
    // long-lived object. Running one direction's packets through separate objects, or out of
    // order, would garble every packet after the first.
    ServerChain(const QByteArray& key, const QByteArray& iv, bool encrypt)
    {
        m_context = EVP_CIPHER_CTX_new();
        EVP_CipherInit_ex(m_context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0);
        // With padding off, each call turns n whole blocks into exactly n blocks and holds nothing
        // back, which Run relies on when it returns output sized like its input.
        EVP_CIPHER_CTX_set_padding(m_context, 0);
    }
    ~ServerChain() { EVP_CIPHER_CTX_free(m_context); }

    // Takes the buffer by value so the NUL padding changes only the copy. Example: 35 bytes gain
    // 16 - 35 % 16 = 13 NULs and come back as 48 bytes, while 32 bytes pass unchanged. These NULs
    // after a server packet are what the session must skip between packets.
    QByteArray Run(QByteArray data)
    {
        if (data.size() % 16 != 0)
            data.append(16 - data.size() % 16, '\0');
        QByteArray output(data.size(), '\0');
        int length = 0;
        // The written length is not read: with padding off it equals the input size, which output
        // already has.
        EVP_CipherUpdate(m_context, reinterpret_cast<unsigned char*>(output.data()), &length,
                         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size()));
        return output;
    }

private:
    EVP_CIPHER_CTX* m_context = nullptr;
};

// The server's RSA key: the session key comes back raised to the public exponent; raw RSA, no padding.
class ServerKey
{
public:
    // EVP_RSA_gen uses the public exponent 65537, the 10001 hex that ExchangeKeys announces as k1.
    // The modulus and private exponent are copied out once as BIGNUMs that this object owns and
    // frees in its destructor.
    ServerKey()
    {
        m_key = EVP_RSA_gen(1024);
        EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_N, &m_modulus);
        EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_D, &m_private);
    }
    ~ServerKey()
    {
        BN_free(m_modulus);
        BN_free(m_private);
        EVP_PKEY_free(m_key);
    }

    QByteArray ModulusHex() const { return Hex(m_modulus); }

    // Raises the client's hex value to the private exponent modulo n, undoing the client's raw
    // RSA. The result is written as exactly 16 big-endian bytes: a key whose top bytes are zero
    // comes out of the BIGNUM shorter and is left-padded with zeros. The context and both
    // temporaries are freed before returning.
    QByteArray Unwrap(const QByteArray& hex) const
    {
        BIGNUM* wrapped = nullptr;
        BN_hex2bn(&wrapped, hex.constData());
        BIGNUM* key = BN_new();
        BN_CTX* context = BN_CTX_new();
        BN_mod_exp(key, wrapped, m_private, m_modulus, context);
        QByteArray bytes(16, '\0');
        BN_bn2binpad(key, reinterpret_cast<unsigned char*>(bytes.data()), 16);
        BN_CTX_free(context);
        BN_free(key);
        BN_free(wrapped);
        return bytes;
    }

private:
    // BN_bn2hex allocates with OpenSSL's allocator, so the text is copied into the QByteArray and
    // then released with OPENSSL_free.
    static QByteArray Hex(const BIGNUM* number)
    {
        char* text = BN_bn2hex(number);
        QByteArray hex(text);
        OPENSSL_free(text);
        return hex;
    }

    EVP_PKEY* m_key = nullptr;
    BIGNUM* m_modulus = nullptr;
    BIGNUM* m_private = nullptr;
};

// Every session test shares this fixture. Host, roster and session are built fresh per test, and
// the server-side members stay empty until ExchangeKeys fills them.
class TlenSessionTest : public testing::Test
{
protected:
    // The session reads user and password from host.strings at login, so a test can remove one
    // before acting. The clock returns the member now, so tests move time in whole seconds by
    // changing it. Message boxes are collected in boxes as "title: text".
    void SetUp() override
    {
        // Stored with capitals; the logs the tests expect show it lower-cased, and the login sends
        // only the part before the @.
        host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("Ala@Tlen.pl");
        host.strings[QStringLiteral("Tlen/Pass")] = QStringLiteral("hasło ż");
        CTlenSession::Environment environment;
        environment.netId = kNetId;
        environment.socketId = QStringLiteral("Tlen/Socket/3");
        environment.domain = QStringLiteral("tlen.pl");
        environment.clock = [this] { return now; };
        environment.roster = &roster;
        environment.messageBox = [this](const QString& title, const QString& text) {
            boxes << title + QStringLiteral(": ") + text;
        };
        session = std::make_unique<CTlenSession>(std::move(environment));
        // A close the host performs comes back to the session as zaqNetClosed, as a real socket's
        // close would, so the session's close handling runs for every close the tests count.
        host.onClose = [this] { SocketEvent(zaqNetClosed, 0); };
    }

    // The socket name must equal environment.socketId. The argument carries either a zaqNetData
    // pointer or, for a failed connect, the number the caller passes.
    void SocketEvent(uint32_t code, intptr_t argument = 0)
    {
        const zaqNetEvent event{sizeof(zaqNetEvent), code, nullptr, 0, u"Tlen/Socket/3", 0};
        session->OnSocketEvent(&event, argument);
    }

    // The data record points into bytes, which lives until the synchronous call returns; anything
    // the session keeps, it must copy.
    void Receive(const QByteArray& bytes)
    {
        const zaqNetData data{sizeof(zaqNetData), static_cast<int32_t>(bytes.size()),
                              reinterpret_cast<const uint8_t*>(bytes.constData())};
        SocketEvent(zaqNetDataReceived, reinterpret_cast<intptr_t>(&data));
    }

    // Connects, answers the opening with the stream element (split inside k2, the IV written as `ivText`, by default
    // in full) and confirms the key: the session is then encrypted both ways, with the login sent.
    void ExchangeKeys(const QByteArray& ivText = {})
    {
        SocketEvent(zaqNetConnected);
        ASSERT_EQ(host.sent.size(), 1u);
        ASSERT_EQ(host.sent[0], kOpening);
        const QByteArray stream = "<s s='1' i='5a2b3c4d' k1='10001' k2='" + key.ModulusHex() + "' k3='" +
                                  (ivText.isEmpty() ? serverIv.toHex() : ivText) + "'>";
        // Cuts the stream element 20 characters into the modulus, so the first read ends inside
        // k2; nothing may go out until the second read completes the element.
        const qsizetype split = stream.indexOf("k2='") + 20;
        Receive(stream.left(split));
        ASSERT_EQ(host.sent.size(), 1u) << "nothing before the stream element is whole";
        Receive(stream.mid(split));
        ASSERT_EQ(host.sent.size(), 2u);
        const QByteArray cipher = host.sent[1];
        ASSERT_TRUE(cipher.startsWith("<cipher k1='")) << cipher.toStdString();
        // Splitting the cipher element on single quotes puts its first attribute value at index 1
        // and its second at index 3: the wrapped key and the client's IV.
        const QList<QByteArray> values = cipher.split('\'');
        ASSERT_GE(values.size(), 4);
        sessionKey = key.Unwrap(values[1]);
        QByteArray ivHex = values[3];
        // The client writes its IV as a number and may drop leading zero digits; padding to 32 hex
        // digits restores the 16 bytes, so 28 digits get 4 zeros.
        ivHex.prepend(QByteArray(32 - ivHex.size(), '0'));
        clientIv = QByteArray::fromHex(ivHex);
        // Both chains start before the confirmation, so the first encrypted packet of either side
        // meets its chain at the first block.
        toClient = std::make_unique<ServerChain>(sessionKey, serverIv, true);
        fromClient = std::make_unique<ServerChain>(sessionKey, clientIv, false);
        // The confirmation comes in the clear; from here on the session encrypts what it sends and
        // decrypts what it receives.
        Receive("<cipher type='ok'/>");
        ASSERT_TRUE(session->encryptionOn);
        // The opening and the cipher element in the clear, then, encrypted, the confirmation echo
        // and the login query, as the first test reads them.
        ASSERT_EQ(host.sent.size(), 4u);
    }

    // What the client sent since the last call, decrypted on the server's receive chain.
    QByteArray NewClientText()
    {
        // decrypted marks how far the receive chain has got; each packet is decrypted once and in
        // sending order, because chain state carries from one packet to the next.
        QByteArray plain;
        for (; decrypted < host.sent.size(); ++decrypted)
            plain += fromClient->Run(host.sent[decrypted]);
        return plain;
    }

    FakeHost host;
    // The callbacks reach the session through this, and the session is only built in SetUp, after
    // the roster, so none may run during construction. Sending requires both an open stream and a
    // completed login.
    CRosterStore roster{kNetId,
                        {[this] { return session->streamOpen && session->loggedIn; },
                         [this] { return session->NextPacketId(); },
                         [this](const QString& text) { return session->Stream().SendText(text); }}};
    std::unique_ptr<CTlenSession> session;
    QStringList boxes;
    int64_t now = 1700000000;
    ServerKey key;
    QByteArray serverIv = QByteArray::fromHex("8f0102030405060708090a0b0c0d0e0f");
    QByteArray sessionKey;
    QByteArray clientIv;
    std::unique_ptr<ServerChain> toClient;
    std::unique_ptr<ServerChain> fromClient;
    // The session's first two packets go out plain, so NewClientText starts decrypting at the
    // third.
    size_t decrypted = 2; // the opening and the key exchange went out in the clear
};

} // namespace

TEST_F(TlenSessionTest, KeyExchangeAndLoginOverTheEncryptedStream)
{
    ExchangeKeys();
    // The digest combines the password with the stream id the server announced in i, and the login
    // query reuses that id as its own.
    const QByteArray digest = AuthDigest(QByteArray("has\xB3o \xBF"), "5a2b3c4d");
    const QByteArray iq = "<iq type=\"set\" id=\"5a2b3c4d\"><query xmlns=\"jabber:iq:auth\"><resource>Tlen</resource>"
                          "<digest>" +
                          digest + "</digest><username>ala</username></query></iq>";
    // The echo "<cipher type=\"ok\"/>" is 19 bytes, so 13 spaces bring it to 32. The query is
    // padded with spaces to the next multiple of 16; the outer % 16 gives no padding when the
    // query is already whole.
    EXPECT_EQ(NewClientText(),
              "<cipher type=\"ok\"/>" + QByteArray(13, ' ') + iq + QByteArray((16 - iq.size() % 16) % 16, ' '));
    EXPECT_TRUE(
        host.LogTexts(QStringLiteral("TLEN")).contains(QStringLiteral("WARNING: No Resource Set (ala@tlen.pl)")));

    // An answer to the login's id completes the login; the roster request that follows takes id 1,
    // the first one NextPacketId hands out.
    Receive(toClient->Run("<iq type='result' id='5a2b3c4d'/>"));
    EXPECT_TRUE(session->loggedIn);
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLEN")).contains(QStringLiteral("Authorization OK (ala@tlen.pl)")));
    EXPECT_TRUE(NewClientText().startsWith("<iq type=\"get\" id=\"1\"><query xmlns=\"jabber:iq:roster\"/></iq>"));
    EXPECT_EQ(host.EventsOfType(zaqEventLoggedIn).size(), 1u);
}

TEST_F(TlenSessionTest, NulPaddingBetweenPacketsLosesNothingAndAPaddedStreamEndEndsTheStream)
{
    ExchangeKeys();
    Receive(toClient->Run("<iq type='result' id='5a2b3c4d'/>"));
    const QByteArray answer = "<iq type='result' id='1'><query xmlns='jabber:iq:roster'>"
                              "<item jid='Ola@tlen.pl' name='Ola+%BF' subscription='both'><group>Praca</group></item>"
                              "</query></iq>";
    const QByteArray push = "<iq type='set'><query xmlns='jabber:iq:roster'><item jid='ewa@tlen.pl' "
                            "subscription='to'/></query></iq>";
    // Run pads each packet with NULs to a whole block. Both packets go in one read, so the roster
    // push begins right after the first packet's NULs.
    const QByteArray first = toClient->Run(answer);
    Receive(first + toClient->Run(push));
    EXPECT_TRUE(session->rosterReceived);
    // One AddContact for the answer's item and one for the push's item.
    EXPECT_EQ(host.calls.count(QStringLiteral("ZAQ/CTL/AddContact")), 2) << "the packet after the NUL padding arrives";
    // The wire name arrives encoded, and the roster stores it decoded.
    EXPECT_EQ(roster.Entry(QStringLiteral("ola@tlen.pl")).name, QStringLiteral("Ola ż"));
    EXPECT_EQ(roster.Entry(QStringLiteral("ola@tlen.pl")).group, QStringLiteral("Praca"));
    // The push's item has no group element and lands in the group named here.
    EXPECT_EQ(roster.Entry(QStringLiteral("ewa@tlen.pl")).group, QStringLiteral("Kontakty"));

    // Drains what the roster handling sent, so the next NewClientText holds only the reply to the
    // stream end.
    NewClientText();
    const size_t before = host.sent.size();
    // The server ends the stream. The session logs it, closes once, sends its own end tag padded
    // to 16 bytes (4 plus 12 spaces) and sets no reconnect timer.
    Receive(toClient->Run("</s>"));
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLSC"))
                    .contains(QStringLiteral("Srv forcefully closed connection, leaving it as is.")));
    EXPECT_EQ(host.closes, 1);
    ASSERT_EQ(host.sent.size(), before + 1);
    EXPECT_EQ(NewClientText(), "</s>" + QByteArray(12, ' '));
    EXPECT_TRUE(host.timers.filter(QStringLiteral("Reconn")).isEmpty()) << "the server ended the stream: no reconnect";
}

TEST_F(TlenSessionTest, StreamEndAfterWholeElementsOrBlanksStillEndsTheStream)
{
    for (const QByteArray& end :
         {QByteArray("</s>   "), QByteArray("<iq type='x'/></s>"), QByteArray("\0\0</s>\0", 7)}) {
        SCOPED_TRACE(end.toStdString());
        host.closes = 0;
        // Each round connects anew and stays unencrypted, so the plain end tags are read as text.
        SocketEvent(zaqNetConnected);
        Receive(end);
        EXPECT_EQ(host.closes, 1);
        EXPECT_TRUE(session->noReconnectOnClose);
        EXPECT_TRUE(host.timers.filter(QStringLiteral("Reconn")).isEmpty());
    }
}

TEST_F(TlenSessionTest, ReceivedTextIsCollectedUntilWholeAndCutBeforeItsFirstTag)
{
    SocketEvent(zaqNetConnected);
    // The leading blanks are dropped while the element is still open, so the session warns once
    // and keeps the text.
    Receive("   <iq type='result' id='1'><query xmlns='jabber:iq:auth'/>");
    EXPECT_EQ(
        host.LogTexts(QStringLiteral("TLSC")).count(QStringLiteral("WARNING: XML not valid, waiting for next part")),
        1);
    EXPECT_FALSE(session->loggedIn);
    Receive("</iq>");
    EXPECT_TRUE(session->loggedIn);
    const auto received = host.EventsOfType(zaqEventDataReceived);
    // Each delivered packet raises a data-received event in two phases, so one packet gives two
    // events.
    ASSERT_EQ(received.size(), 2u) << "phases 1 and 2 of one packet";
    // The stored packet starts at its first tag, without the three blanks, and joins both reads.
    EXPECT_EQ(received[0].packet, "<iq type='result' id='1'><query xmlns='jabber:iq:auth'/></iq>");
}

// A contact can have the server relay a message holding children nested past the parser's limit: only that message is
// lost, whether it comes in one read with others or over several.
TEST_F(TlenSessionTest, AnElementNestedTooDeepIsDroppedAloneAndTheStreamGoesOn)
{
    const auto message = [](const QByteArray& body) {
        return "<message from='ola@tlen.pl' type='chat'><body>" + body + "</body></message>";
    };
    // 300 levels of x elements go past the limit of 256 that the expected log names.
    const int deep = 300;
    const QByteArray tooDeep = "<message from='ewa@tlen.pl' type='chat'><body>zly</body>" +
                               QByteArray("<x>").repeated(deep) + QByteArray("</x>").repeated(deep) + "</message>";
    const QByteArray stream = message("przed") + tooDeep + message("po");
    // Each split is the offset in stream where one read ends and the next begins; the remainder
    // goes in a last read. In the second case, 300 × 3 bytes past the first "<x>" reach the first
    // "</x>", and 5 more land inside the second closer. The third case cuts 3 bytes into the deep
    // message's start tag, at the first closer, and 2 bytes into the last one.
    const struct
    {
        const char* what;
        QList<qsizetype> splits; // where the text is cut into reads
    } cases[] = {
        {"one read", {}},
        {"cut inside the deep element", {stream.indexOf("<x>") + deep * 3 + 5}},
        {"cut on every side", {message("przed").size() + 3, stream.indexOf("</x>"), stream.lastIndexOf("</x>") + 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Log, events and any text left pending by the previous case are cleared, so each case is
        // counted on its own.
        host.events.clear();
        host.log.clear();
        session->Stream().Clear();
        SocketEvent(zaqNetConnected);
        // Set by hand so messages are delivered without a key exchange or login.
        session->loggedIn = true;
        qsizetype at = 0;
        for (const qsizetype split : c.splits) {
            Receive(stream.mid(at, split - at));
            at = split;
        }
        Receive(stream.mid(at));
        // A message after the whole stream shows the reader went on once the deep element was
        // dropped.
        Receive(message("dalej"));

        QStringList texts;
        // Only after-phase events count, one per delivered message; the deep message's text must
        // not appear.
        for (const FakeHost::Event& event : host.EventsOfType(zaqEventMessageIn))
            if (event.phase == zaqPhaseAfter)
                texts << event.contactId + u' ' + event.text;
        EXPECT_EQ(texts, (QStringList{QStringLiteral("ola@tlen.pl przed"), QStringLiteral("ola@tlen.pl po"),
                                      QStringLiteral("ola@tlen.pl dalej")}));
        EXPECT_EQ(host.LogTexts(QStringLiteral("TLSC"))
                      .count(QStringLiteral("WARNING: 1 element(s) nested deeper than 256 levels dropped")),
                  1);
        EXPECT_EQ(host.closes, 0);
        // Nothing of the dropped element stays in the stream's buffer.
        EXPECT_TRUE(session->Stream().Pending().isEmpty());
    }
}

TEST_F(TlenSessionTest, EncryptedChunksWaitForWholeBlocks)
{
    ExchangeKeys();
    const QByteArray answer = toClient->Run("<iq type='result' id='5a2b3c4d'/>");
    // The answer's 33 bytes encrypt to 48. This read holds 20, one block and 4 bytes more, so the
    // session warns with 20 % 16 = 4 and holds the partial block until the rest arrives.
    Receive(answer.left(20));
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLEN"))
                    .contains(QStringLiteral("WARNING: Recv data size %16 == 4, just warning")));
    EXPECT_FALSE(session->loggedIn);
    Receive(answer.mid(20));
    EXPECT_TRUE(session->loggedIn);
}

TEST_F(TlenSessionTest, InvalidXmlForThirtySecondsResetsAndComesBackWithTheStatus)
{
    SocketEvent(zaqNetConnected);
    // The status a reset must keep for the reconnect.
    session->currentStatus = 4;
    Receive("<iq type='result'");
    // Time counts from the first incomplete read: 29 seconds later the session still waits; at 30
    // it gives up.
    now += 29;
    Receive(" id='1'");
    EXPECT_EQ(host.closes, 0);
    now += 1;
    Receive(" x='");
    EXPECT_TRUE(
        host.LogTexts(QStringLiteral("TLSC")).contains(QStringLiteral("WARNING: XML not valid for 30s, reset.")));
    EXPECT_EQ(host.closes, 1);
    // The reconnect is set for 3000 ms, and statusBeforeDrop keeps 4 for it.
    EXPECT_EQ(host.timers.count(QStringLiteral("TLEN/3/Reconn 3000")), 1);
    EXPECT_EQ(session->statusBeforeDrop, 4) << "the reconnect restores the status the session had";
}

TEST_F(TlenSessionTest, TextThatIsNoXmlResetsAtOnceAndASilentHalfElementOnTheKeepAliveTick)
{
    SocketEvent(zaqNetConnected);
    session->currentStatus = 4;
    // Text that no further read can turn into XML is reset at once, without the 30-second wait.
    Receive("\x01<<garbage>>&&</not-xml>");
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLSC")).contains(QStringLiteral("WARNING: XML not valid, reset.")));
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(host.timers.count(QStringLiteral("TLEN/3/Reconn 3000")), 1);

    // Second half: a new connection leaves an element open and sends nothing more, so only the
    // keep-alive tick can notice the 30 seconds.
    SocketEvent(zaqNetConnected);
    session->currentStatus = 4;
    Receive("<iq type='result'");
    now += 29;
    session->OnKeepAliveTimer();
    EXPECT_EQ(host.closes, 1);
    now += 1;
    session->OnKeepAliveTimer();
    EXPECT_EQ(host.closes, 2) << "the server went silent in the middle of an element";
    EXPECT_EQ(session->statusBeforeDrop, 4);
}

TEST_F(TlenSessionTest, EndlessTextIsResetLikeInvalidXml)
{
    SocketEvent(zaqNetConnected);
    Receive("<message><body>");
    // Each chunk is 1 MiB of text inside the open body; the loop stops at the first close, and the
    // test expects one within nine chunks.
    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 0; i < 9 && host.closes == 0; ++i)
        Receive(chunk);
    EXPECT_EQ(host.closes, 1);
    // The reset also discards the collected text.
    EXPECT_TRUE(session->Stream().Pending().isEmpty());
}

TEST_F(TlenSessionTest, SendingPadsEncryptedPacketsAndHonoursAVeto)
{
    SocketEvent(zaqNetConnected);
    // Before the key exchange, a single space goes out as it is.
    session->Stream().SendText(QStringLiteral(" "));
    EXPECT_EQ(host.sent.back(), QByteArray(" "));

    // Cleared so that ExchangeKeys finds the opening as the first packet sent.
    host.sent.clear();
    ExchangeKeys();
    NewClientText();
    const size_t before = host.sent.size();
    session->Stream().SendText(QStringLiteral(" "));
    ASSERT_EQ(host.sent.size(), before + 1);
    // Once encrypted, one space is padded to a block of 16 spaces; 32 bytes need no padding.
    EXPECT_EQ(NewClientText(), QByteArray(16, ' '));
    session->Stream().SendText(QString(32, u'a'));
    EXPECT_EQ(NewClientText(), QByteArray(32, 'a'));

    // The host vetoes the before-phase of the data-sent event, so SendText returns 0 and sends
    // nothing; the count stays at the two sends above.
    host.vetoes[{zaqEventDataSent, zaqPhaseBefore}] = 1;
    EXPECT_EQ(session->Stream().SendText(QStringLiteral("<x/>")), 0);
    EXPECT_EQ(host.sent.size(), before + 2);
}

TEST_F(TlenSessionTest, RawSendReadsAtMostTheRecordsLength)
{
    SocketEvent(zaqNetConnected);
    const char text[] = "<x/><y/>";
    // The record's length of 4 covers only the first element of the 8-character buffer.
    const zaqRawPacket packet{sizeof(zaqRawPacket), text, 4, zaqPacketText};
    session->Stream().RawSend(&packet);
    EXPECT_EQ(host.sent.back(), QByteArray("<x/>"));
    const auto sentEvents = host.EventsOfType(zaqEventDataSent);
    // The event marks the packet as raw on top of the record's text flag, and it carries just
    // those 4 bytes.
    EXPECT_EQ(sentEvents.back().packetFlags, zaqPacketText | zaqPacketRaw);
    EXPECT_EQ(sentEvents.back().packet, QByteArray("<x/>"));
}

TEST_F(TlenSessionTest, PacketsHandedOverOnOtherThreadsGoOutFromTheInterfaceThreadInOrder)
{
    SocketEvent(zaqNetConnected);
    const size_t before = host.sent.size();
    std::vector<bool> onInterfaceThread;
    // Records, for each NetLib/Send, whether it ran on the application's thread.
    host.onCall = [&onInterfaceThread](const QString& service, zaqWParam, zaqLParam) {
        if (service == QStringLiteral("NetLib/Send"))
            onInterfaceThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    };
    std::thread worker([this] {
        for (int i = 0; i < 20; ++i)
            session->Stream().SendText(QStringLiteral("<p n='%1'/>").arg(i));
    });
    worker.join();
    // The worker's sends are only queued; nothing goes out until the application thread turns its
    // event loop.
    EXPECT_EQ(host.sent.size(), before);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.sent.size(), before + 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(host.sent[before + static_cast<size_t>(i)], QStringLiteral("<p n='%1'/>").arg(i).toLatin1());
    // All 20 sends ran on the application thread, in the order the worker queued them.
    EXPECT_EQ(std::count(onInterfaceThread.begin(), onInterfaceThread.end(), true), 20);
}

TEST_F(TlenSessionTest, ElevenFailuresReconnectTenTimesAfterThreeSecondsThenEveryThirty)
{
    // Eleven failed connects in a row: the first ten each set a 3000 ms reconnect, the eleventh a
    // 30000 ms one.
    for (int i = 0; i < 11; ++i)
        SocketEvent(zaqNetConnectFailed, 111);
    EXPECT_EQ(host.timers.count(QStringLiteral("TLEN/3/Reconn 3000")), 10);
    EXPECT_EQ(host.timers.count(QStringLiteral("TLEN/3/Reconn 30000")), 1);
    SocketEvent(zaqNetConnected);
    // A successful connect clears the failure count.
    EXPECT_EQ(session->reconnectCount, 0);
}

TEST_F(TlenSessionTest, WatchdogAsksForTheConfigurationThenResetsTheSession)
{
    ExchangeKeys();
    Receive(toClient->Run("<iq type='result' id='5a2b3c4d'/>"));
    Receive(toClient->Run("<iq type='result' id='1'><query xmlns='jabber:iq:roster'/></iq>"));
    // The status is set after login so the reset below has a status to keep; the drain leaves only
    // what the timer sends.
    session->SetStatus(1, QString());
    NewClientText();
    const int64_t start = now;
    // 900 seconds after the last read, only the keep-alive ping goes out: a single space padded to
    // 16.
    now = start + 900;
    session->OnKeepAliveTimer();
    EXPECT_EQ(NewClientText(), QByteArray(16, ' ')) << "a ping, nothing more";
    now = start + 901;
    session->OnKeepAliveTimer();
    // One second later the session also asks for the configuration; the 33-byte request with id 2
    // is padded with 15 spaces to 48.
    EXPECT_EQ(NewClientText(), QByteArray(16, ' ') + "<iq to=\"tcfg\" id=\"2\" type=\"get\"/>" + QByteArray(15, ' '));
    session->OnKeepAliveTimer();
    // A further tick with no valid read in between sends only the ping again.
    EXPECT_EQ(NewClientText(), QByteArray(16, ' ')) << "asked once until something valid arrives";

    // 1201 seconds without a read passes the 20 minutes in the log text. The session says it is
    // unavailable, closes, keeps status 1 and connects anew.
    now = start + 1201;
    session->OnKeepAliveTimer();
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLEN"))
                    .contains(QStringLiteral("WARNING: No _recv performed for 20m, resetting connection;")));
    EXPECT_TRUE(NewClientText().contains("<presence type=\"unavailable\"/>"));
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(session->currentStatus, 1);
    EXPECT_EQ(host.calls.count(QStringLiteral("NetLib/Connect")), 1) << "a new session starts";
}

TEST_F(TlenSessionTest, RefusedLoginWarnsAndDoesNotReconnect)
{
    SocketEvent(zaqNetConnected);
    // An error answer to the login, unencrypted because this test never exchanges keys.
    Receive("<iq type='error' id='x'/>");
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLEN")).contains(QStringLiteral("Authorization ERROR (ala@tlen.pl)")));
    EXPECT_TRUE(host.LogTexts().contains(
        QStringLiteral("Błąd autoryzacji na koncie: ala@tlen.pl, sprawdź użytkownika i hasło, dwa razy.")));
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(host.timers.filter(QStringLiteral("Reconn")).isEmpty());
}

// The IV is a 16-byte number: a server may write its leading zero bytes or leave them out, as this side does with its
// own; either way the server's encrypted answers are read.
TEST_F(TlenSessionTest, AnIvWithLeadingZeroBytesIsTakenWrittenInFullOrNot)
{
    // The first two IV bytes are zero. Written in full the IV has 32 hex digits; after mid(4) it
    // has 28. ExchangeKeys sends whichever it is given as k3.
    serverIv = QByteArray::fromHex("00000102030405060708090a0b0c0d0e");
    for (const QByteArray& written : {serverIv.toHex(), serverIv.toHex().mid(4)}) {
        SCOPED_TRACE(written.toStdString());
        host.sent.clear();
        // sent was cleared, so decrypting restarts after the two plain packets of the new
        // connection.
        decrypted = 2;
        ExchangeKeys(written);
        // A failed assertion stops only ExchangeKeys itself; returning here keeps the test from
        // reading with chains that were never made.
        if (HasFatalFailure())
            return;
        Receive(toClient->Run("<iq type='result' id='5a2b3c4d'/>"));
        EXPECT_TRUE(session->loggedIn);
        // Closes the session so the next round begins with a fresh connection.
        SocketEvent(zaqNetClosed);
    }
    EXPECT_FALSE(host.LogTexts(QStringLiteral("TLEN")).contains(QStringLiteral("Cant start crypto, IV error")));
}

TEST_F(TlenSessionTest, RefusedKeyOrBadIvReconnectsWithTheStatusItHad)
{
    // Two refusals of the key and two stream elements with a bad IV: one with 34 hex digits (17
    // bytes) and one with no k3. The counts after the loop expect two of each error.
    for (const QByteArray& answer : {QByteArray("<cipher type='error'/>"), QByteArray("<cipher/>"),
                                     QByteArray("<s i='1' k1='3' k2='ff' k3='01" + QByteArray(32, '7') + "'>"),
                                     QByteArray("<s i='1' k1='3' k2='ff'>")}) {
        SCOPED_TRACE(answer.toStdString());
        // Timers are cleared so each answer's reconnect is counted alone.
        host.timers.clear();
        session->currentStatus = 2;
        SocketEvent(zaqNetConnected);
        Receive(answer);
        EXPECT_EQ(host.timers.count(QStringLiteral("TLEN/3/Reconn 3000")), 1);
        EXPECT_EQ(session->statusBeforeDrop, 2);
    }
    EXPECT_EQ(host.LogTexts(QStringLiteral("TLEN")).count(QStringLiteral("Cant start crypto, IV error")), 2);
    EXPECT_EQ(host.LogTexts(QStringLiteral("TLEN")).count(QStringLiteral("Encryption error (ala@tlen.pl)")), 2);
}

TEST_F(TlenSessionTest, RosterPushesFromOtherUsersAreIgnored)
{
    SocketEvent(zaqNetConnected);
    // Completes the login with id 1, unencrypted.
    Receive("<iq type='result' id='1'/>");
    const QByteArray query = "<query xmlns='jabber:iq:roster'><item jid='x@tlen.pl' subscription='both'/></query>";
    // A push from another user and one from a bare name are both ignored: neither adds the item.
    Receive("<iq type='set' from='mallory@tlen.pl'>" + query + "</iq>");
    Receive("<iq type='set' from='c'>" + query + "</iq>");
    EXPECT_EQ(host.calls.count(QStringLiteral("ZAQ/CTL/AddContact")), 0);
    // The own id with a resource and the server's domain are both accepted, adding one contact
    // each.
    Receive("<iq type='set' from='ala@tlen.pl/Tlen'>" + query + "</iq>");
    Receive("<iq type='set' from='tlen.pl'>" + query + "</iq>");
    EXPECT_EQ(host.calls.count(QStringLiteral("ZAQ/CTL/AddContact")), 2);
}

TEST_F(TlenSessionTest, MissingCredentialsShowTheBoxAndConnectNothing)
{
    // Without a password, SetStatus shows one box and connects nothing, yet it still keeps the
    // requested status as current.
    host.strings.remove(QStringLiteral("Tlen/Pass"));
    session->SetStatus(1, QString());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Błąd: Nie ustawiłeś nazwy użykownika lub hasła w protokole Tlen.pl!"));
    EXPECT_EQ(host.calls.count(QStringLiteral("NetLib/Connect")), 0);
    EXPECT_EQ(session->currentStatus, 1) << "the status is remembered";
}
