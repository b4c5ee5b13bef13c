/*
 * Exercises the connection service only through its service calls, against a real local QTcpServer
 * as the peer. Each test gets a fresh temporary profile, a new CNetLib and a listening server, and
 * the shared event record is cleared. CreateConnection registers the connection id kId with
 * RecordEvent as its event function, and ConnectTo, Send and the other services then address that
 * connection by the same id. So create comes before connect, and connect before any data. Tests
 * turn the Qt event loop through WaitFor and qWait so events get delivered. They then compare the
 * recorded codes, arguments and data, and the log lines tagged NTLB and SOCK.
 */
#include "AsyncSocketExLayer.h"
#include "NetEventRecorder.h"
#include "NetLib.h"
#include "NetLibSock.h"
#include "OtherThread.h"
#include "RegistryFixture.h"

#include "zaq/zaqNet.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Passes the record's address as the service's first parameter and 0 as the second, and returns
// the service's answer unchanged.
zaqResult Call(const char16_t* service, const void* record)
{
    return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(record), 0);
}

class NetLibTest : public RegistryFixture
{
protected:
    // Every test uses this single id, so a later create or connect reaches the same connection as
    // the earlier calls did.
    static constexpr char16_t kId[] = u"Test/Socket/1";
    // An arbitrary value; tests check that it comes back unchanged in the events.
    static constexpr uintptr_t kUserData = 0x5eed;

    void SetUp() override
    {
        RegistryFixture::SetUp();
        // g_events and g_reaction are globals shared by all tests, so they are reset here;
        // otherwise events or a reaction left from the previous test would be counted.
        g_events.clear();
        g_reaction = nullptr;
        netLib = std::make_unique<CNetLib>(profile.path());
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    }
    void TearDown() override
    {
        g_reaction = nullptr;
        // The reaction is cleared before the library is destroyed, so events raised during
        // destruction run no lambda that captures a finished test's locals. qWait lets queued
        // events be handled before the registry fixture is torn down.
        netLib.reset();
        QTest::qWait(10);
        RegistryFixture::TearDown();
    }

    void CreateConnection(uint32_t flags = 0, int32_t bindPort = 0, zaqNetOwner* owner = nullptr)
    {
        // The record carries the size, bind port, flags, RecordEvent as the event function, an
        // optional owner, the id and the user data. The create service must answer 1.
        zaqNetSocket record{sizeof(zaqNetSocket), nullptr, bindPort, flags, 7, RecordEvent, owner, kId, kUserData};
        EXPECT_EQ(Call(ZAQ_SERVICE_NETLIB_CREATE, &record), 1);
    }

    intptr_t ConnectTo(quint16 port, const char16_t* host = u"127.0.0.1", uint32_t flags = 0, int32_t proxyType = 0)
    {
        // The answer is returned as it is because tests expect 1 on success, 0 on a rejected proxy
        // type, or whatever an owner returns (42).
        zaqNetConnect record{
            sizeof(zaqNetConnect), host, port, kId, u"127.0.0.1", proxyType, 1, nullptr, nullptr, flags};
        return Call(ZAQ_SERVICE_NETLIB_CONNECT, &record);
    }

    void Send(const QByteArray& bytes)
    {
        zaqNetSend record{sizeof(zaqNetSend), bytes.constData(), static_cast<int32_t>(bytes.size()), kId};
        // Send answers 0 in every case these tests use: whether the bytes leave at once, wait in a
        // queue, or no socket is connected yet.
        EXPECT_EQ(Call(ZAQ_SERVICE_NETLIB_SEND, &record), 0);
    }

    // Creates and connects the connection and answers the server's side of it.
    QTcpSocket* Connected()
    {
        // Expects exactly one Connected event before taking the server's side of the connection;
        // the caller owns the returned socket.
        CreateConnection();
        EXPECT_EQ(ConnectTo(server.serverPort()), 1);
        EXPECT_TRUE(WaitFor([] { return !g_events.empty(); }));
        EXPECT_EQ(Codes(), std::vector<uint32_t>{zaqNetConnected});
        EXPECT_TRUE(WaitFor([this] { return server.hasPendingConnections(); }));
        return server.nextPendingConnection();
    }

    QTemporaryDir profile;
    std::unique_ptr<CNetLib> netLib;
    QTcpServer server;
};

} // namespace

TEST_F(NetLibTest, ConnectedEventCarriesTheSocketIdAndUserData)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    ASSERT_EQ(g_events.size(), 1u);
    // The connected event has argument 0 and carries the id and user data given at create, a
    // socket pointer and a non-negative system socket.
    EXPECT_EQ(g_events[0].argument, 0);
    EXPECT_EQ(g_events[0].id, std::u16string(kId));
    EXPECT_EQ(g_events[0].userData, kUserData);
    EXPECT_NE(g_events[0].socket, nullptr);
    EXPECT_GE(g_events[0].systemSocket, 0);
}

TEST_F(NetLibTest, FailedConnectGivesConnectErrorThenConnectFailedWithTheErrno)
{
    // Closing the server frees its port, so connecting there is refused. Both a literal address
    // and a name that must first be resolved are tried.
    const quint16 closedPort = server.serverPort();
    server.close();
    for (const char16_t* host : {u"127.0.0.1", u"localhost"}) {
        g_events.clear();
        CreateConnection();
        ConnectTo(closedPort, host);
        ASSERT_TRUE(WaitFor([] { return g_events.size() >= 2; }));
        // The extra wait lets any third event arrive before the code list is checked, so exactly
        // two are seen.
        QTest::qWait(50);
        ASSERT_EQ(Codes(), (std::vector<uint32_t>{zaqNetConnectError, zaqNetConnectFailed}));
        EXPECT_EQ(g_events[0].argument, ECONNREFUSED);
        EXPECT_EQ(g_events[1].argument, ECONNREFUSED);
    }
}

TEST_F(NetLibTest, ReceivedChunksAreFollowedByAZeroByteUpTo131071Bytes)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    g_events.clear();
    // 131071 + 1000 bytes cannot fit into one chunk of at most 131071, so at least two
    // DataReceived events come. Each chunk's buffer must also hold a zero byte right after the
    // data.
    const QByteArray big(131071 + 1000, 'z');
    peer->write(big);
    peer->flush();
    QByteArray got;
    ASSERT_TRUE(WaitFor([&] {
        got.clear();
        for (const SeenEvent& event : g_events)
            got += event.data;
        return got.size() == big.size();
    }));
    EXPECT_EQ(got, big);
    for (const SeenEvent& event : g_events) {
        EXPECT_EQ(event.code, static_cast<uint32_t>(zaqNetDataReceived));
        EXPECT_LE(event.data.size(), 131071);
        EXPECT_TRUE(event.zeroAfterData);
    }
}

TEST_F(NetLibTest, CloseRaisesClosedAtOnceEveryTimeAndThePeerSeesTheEnd)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    g_events.clear();
    // Close answers 0 and raises Closed synchronously, before any waiting. A second close raises
    // Closed again.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CLOSE, reinterpret_cast<zaqWParam>(kId), 0), 0);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{zaqNetClosed});
    EXPECT_EQ(g_events[0].argument, 0);
    g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CLOSE, reinterpret_cast<zaqWParam>(kId), 0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{zaqNetClosed, zaqNetClosed}));
    // The peer sees the end either as a disconnect or as no more data within 10 ms.
    EXPECT_TRUE(
        WaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState || !peer->waitForReadyRead(10); }));
}

TEST_F(NetLibTest, PeerClosingOrResettingRaisesClosedOnceWithTheErrno)
{
    struct Case
    {
        const char* name;
        bool reset;
        intptr_t argument;
    };
    // An orderly close gives argument 0. A linger of zero time makes the peer's close send a
    // reset, reported as ECONNRESET.
    for (const Case& test : {Case{"orderly end", false, 0}, Case{"reset", true, ECONNRESET}}) {
        g_events.clear();
        std::unique_ptr<QTcpSocket> peer(Connected());
        // Cleared again after Connected so only events caused by the peer's close remain.
        g_events.clear();
        if (test.reset) {
            const linger abortive{1, 0};
            ::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        peer->close();
        ASSERT_TRUE(WaitFor([] { return !g_events.empty(); })) << test.name;
        // The extra wait checks that Closed is raised once and is not repeated by later reads.
        QTest::qWait(100);
        EXPECT_EQ(Codes(), std::vector<uint32_t>{zaqNetClosed}) << test.name;
        EXPECT_EQ(g_events[0].argument, test.argument) << test.name;
    }
}

TEST_F(NetLibTest, EmptySendRaisesNothingAndSendWithoutSocketDoesNothing)
{
    CreateConnection();
    // Sent before any connect, on a created but unconnected socket: it still answers 0 and raises
    // no event.
    Send("abc");
    std::unique_ptr<QTcpSocket> peer(Connected());
    g_events.clear();
    Send(QByteArray());
    QTest::qWait(50);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(NetLibTest, SendsToASlowReaderArriveWholeAndInOrder)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    QByteArray expected;
    // 96 blocks of 65536 bytes each, made of 65529 letters, the last 6 digits of 100000 + block
    // and a newline. That is 6 MiB in all, and the test expects at least one send to be queued,
    // seen in the log as "NL :: Send :: Start(".
    for (int block = 0; block < 96; ++block) {
        const QByteArray bytes = QByteArray(65536 - 7, static_cast<char>('a' + block % 26)) +
                                 QByteArray::number(100000 + block).right(6) + '\n';
        expected += bytes;
        Send(bytes);
    }
    EXPECT_FALSE(log.LinesWithTag(QStringLiteral("NTLB")).filter(QStringLiteral("NL :: Send :: Start(")).isEmpty());
    QByteArray got;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Reads in 5 ms steps for up to 20 s.
            peer->waitForReadyRead(5);
            got += peer->readAll();
            return got.size() >= expected.size();
        },
        20000));
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(WaitFor([&] { return !log.LinesWithTag(QStringLiteral("SOCK")).isEmpty(); }));
    // A SOCK line ending in kiB) is logged once the queue has drained.
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("SOCK")).front().endsWith(QStringLiteral("kiB)")));
    // Skips the first event (Connected); no Closed may follow among the rest.
    EXPECT_TRUE(std::none_of(g_events.begin() + 1, g_events.end(),
                             [](const SeenEvent& event) { return event.code == zaqNetClosed; }));
}

TEST_F(NetLibTest, SendThatFindsTheSystemBufferFullIsQueuedAndReportedWhenItLeaves)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    const QByteArray filler(65536, 'f');
    QByteArray expected;
    // The system socket from the connected event is the descriptor the library sends on, so
    // writing to it directly fills the buffer without the library knowing.
    const int fd = static_cast<int>(g_events[0].systemSocket);
    // A send buffer of fixed size, filled until a pause adds nothing: for a moment after the first EAGAIN the system
    // may still move bytes to the peer, which does not read meanwhile, and make room for the send under test.
    const int sendBuffer = 64 * 1024;
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)), 0);
    // Sends 64 KiB chunks without blocking until the system refuses, adds what went out to the
    // expected stream, and returns the number of bytes. EAGAIN confirms that the stop came from a
    // full buffer.
    const auto fill = [&] {
        ssize_t sent = 0;
        qsizetype filled = 0;
        while ((sent = ::send(fd, filler.constData(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0) {
            expected += filler.left(static_cast<int>(sent));
            filled += sent;
        }
        EXPECT_EQ(errno, EAGAIN);
        return filled;
    };
    fill();
    bool full = false;
    // Up to 100 pauses of 20 ms (2 s in all), until one fill adds nothing.
    for (int pause = 0; pause < 100 && !full; ++pause) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        full = fill() == 0;
    }
    ASSERT_TRUE(full) << "the system buffer kept taking bytes for 2 s";
    const QByteArray queued(10 * 1024, 'q');
    Send(queued);
    expected += queued;
    // Exactly one NTLB line, pairing the 10240 bytes asked for with 0, shows the send was queued
    // behind the full buffer.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("NTLB")), QStringList{QStringLiteral("NL :: Send :: Start(10240 -> 0)")});
    QByteArray got;
    ASSERT_TRUE(WaitFor(
        [&] {
            peer->waitForReadyRead(5);
            got += peer->readAll();
            return got.size() >= expected.size();
        },
        20000));
    EXPECT_TRUE(got == expected);
    // Draining the queue raises no event, so only Connected is recorded.
    EXPECT_EQ(Codes(), std::vector<uint32_t>{zaqNetConnected});
    ASSERT_TRUE(WaitFor([&] { return !log.LinesWithTag(QStringLiteral("SOCK")).isEmpty(); }));
    const QString completed = log.LinesWithTag(QStringLiteral("SOCK")).front();
    EXPECT_TRUE(completed.startsWith(QStringLiteral("DDS Completed (Test/Socket/1 :: "))) << completed.toStdString();
    // The completion line names the id and ends with a rate and 10.00kiB, which is 10240 / 1024.
    EXPECT_TRUE(completed.endsWith(QStringLiteral("kiB/s, 10.00kiB)"))) << completed.toStdString();
}

TEST_F(NetLibTest, SendsFromWorkersLeaveWholeInEachWorkersOrder)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    // 4 workers each send 300 lines of 1000 letters, a 6-digit number and a newline: 1007 bytes
    // each, 1,208,400 in all.
    constexpr int kWorkers = 4;
    constexpr int kMessages = 300;
    std::atomic<int> done{0};
    std::vector<OtherThread<void>> workers;
    for (int worker = 0; worker < kWorkers; ++worker)
        workers.push_back(OnOtherThread([this, worker, &done] {
            for (int message = 0; message < kMessages; ++message)
                Send(QByteArray(1000, static_cast<char>('A' + worker)) +
                     QByteArray::number(message).rightJustified(6, '0') + '\n');
            ++done;
        }));
    QByteArray got;
    const qsizetype total = kWorkers * kMessages * 1007;
    ASSERT_TRUE(WaitFor(
        [&] {
            peer->waitForReadyRead(5);
            got += peer->readAll();
            // Waits until every worker has finished and every byte has arrived.
            return done == kWorkers && got.size() >= total;
        },
        20000));
    for (OtherThread<void>& worker : workers)
        worker.get();
    std::vector<int> next(kWorkers, 0);
    // Lines from different workers may interleave, but each must arrive whole (1006 bytes without
    // its newline), and each worker's numbers must run 0 to 299 in order.
    for (const QByteArray& line : got.split('\n')) {
        if (line.isEmpty())
            continue;
        ASSERT_EQ(line.size(), 1006);
        const int worker = line[0] - 'A';
        ASSERT_EQ(line.left(1000), QByteArray(1000, line[0]));
        EXPECT_EQ(line.mid(1000).toInt(), next[worker]++);
    }
    EXPECT_EQ(next, std::vector<int>(kWorkers, kMessages));
}

TEST_F(NetLibTest, WorkersSendFailureReachesTheOwnerOnceOnTheUserInterfaceThread)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    // The peer resets the connection, so the worker's sends fail. 200 sends, 2 ms apart, give the
    // failure time to show.
    const linger abortive{1, 0};
    ::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    peer->close();
    auto worker = OnOtherThread([this] {
        for (int attempt = 0; attempt < 200; ++attempt) {
            Send(QByteArray(1000, 'w'));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ASSERT_TRUE(WaitFor([] { return g_events.size() >= 2; }));
    worker.get();
    QTest::qWait(50);
    // Exactly one Closed follows Connected however many sends fail, and it is raised on the
    // user-interface thread, not on the worker's.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{zaqNetConnected, zaqNetClosed}));
    EXPECT_TRUE(g_events[1].onUserInterfaceThread);
}

TEST_F(NetLibTest, ConnectAgainOrCreateAgainDropsTheOldSocketWithoutAnotherEvent)
{
    // Both a second connect and a second create on the same id drop the old socket. Its late data
    // never becomes DataReceived, and the old peer sees the connection end.
    for (const bool createAgain : {false, true}) {
        g_events.clear();
        std::unique_ptr<QTcpSocket> first(Connected());
        g_events.clear();
        first->write("late data of the old socket");
        first->flush();
        if (createAgain)
            CreateConnection();
        else
            ConnectTo(server.serverPort());
        EXPECT_TRUE(WaitFor([&] {
            return !first->waitForReadyRead(10) && first->state() != QAbstractSocket::ConnectedState;
        })) << createAgain;
        QTest::qWait(100);
        for (const SeenEvent& event : g_events)
            EXPECT_NE(event.code, static_cast<uint32_t>(zaqNetDataReceived)) << createAgain;
        // Deleting leftover accepted connections keeps the next round's Connected from taking a
        // stale one.
        while (server.hasPendingConnections())
            delete server.nextPendingConnection();
    }
}

TEST_F(NetLibTest, OwnerMayDestroyOrReconnectFromItsEventFunction)
{
    struct Case
    {
        const char* name;
        std::function<void()> reaction;
    };
    // Each reaction destroys, reconnects or recreates the connection from inside the first
    // DataReceived event. 300000 bytes exceed one 131071-byte chunk, so more data is pending, yet
    // only one DataReceived may be recorded.
    const Case cases[] = {
        {"destroy",
         [] { g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_DESTROY, reinterpret_cast<zaqWParam>(kId), 0); }},
        {"connect", [this] { ConnectTo(server.serverPort()); }},
        {"create", [this] { CreateConnection(); }},
    };
    for (const Case& test : cases) {
        g_events.clear();
        std::unique_ptr<QTcpSocket> peer(Connected());
        g_events.clear();
        // The reaction captures the case by reference, so it is cleared before the case goes out
        // of scope.
        g_reaction = [&test](const zaqNetEvent& event) {
            if (event.code == zaqNetDataReceived)
                test.reaction();
        };
        peer->write(QByteArray(300000, 'd'));
        peer->flush();
        ASSERT_TRUE(WaitFor([] { return !g_events.empty(); })) << test.name;
        QTest::qWait(100);
        g_reaction = nullptr;
        EXPECT_EQ(std::count_if(g_events.begin(), g_events.end(),
                                [](const SeenEvent& event) { return event.code == zaqNetDataReceived; }),
                  1)
            << test.name;
        while (server.hasPendingConnections())
            delete server.nextPendingConnection();
    }
}

TEST_F(NetLibTest, ListeningConnectionReportsAWaitingPeer)
{
    // Listening on any port and then closing it finds a free port for the listening connection.
    QTcpServer portFinder;
    ASSERT_TRUE(portFinder.listen(QHostAddress::LocalHost));
    const quint16 port = portFinder.serverPort();
    portFinder.close();
    // With ZAQ_NET_LISTEN the bind port is the port listened on. Connect with port 0 answers 1,
    // and a client arriving raises Incoming.
    CreateConnection(ZAQ_NET_LISTEN, port);
    EXPECT_EQ(ConnectTo(0), 1);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([] { return !g_events.empty(); }));
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(zaqNetIncoming));
}

namespace {
// Records the socket handed to the owner and how often the owner was called.
struct RecordingOwner : zaqNetOwner
{
    void* socket = nullptr;
    int calls = 0;
};
intptr_t TakeSocket(zaqNetOwner* owner, void* socket, intptr_t reserved1, intptr_t reserved2)
{
    auto* recording = static_cast<RecordingOwner*>(owner);
    recording->socket = socket;
    ++recording->calls;
    // Answers 42 only when both reserved arguments are 0, so a connect answer of 42 shows they
    // were zero.
    return reserved1 == 0 && reserved2 == 0 ? 42 : -1;
}
const zaqNetOwnerVtbl kOwnerVtbl{TakeSocket};
} // namespace

TEST_F(NetLibTest, OwnerBranchWinsOverListeningAndMakesNoSystemSocket)
{
    RecordingOwner owner;
    owner.vtbl = &kOwnerVtbl;
    QTcpServer portFinder;
    ASSERT_TRUE(portFinder.listen(QHostAddress::LocalHost));
    const quint16 port = portFinder.serverPort();
    portFinder.close();
    // With both flags set, connect calls the owner once with a socket and returns its answer.
    // Nothing listens on the port, so the client cannot connect within 500 ms.
    CreateConnection(ZAQ_NET_OWNER_SOCKET | ZAQ_NET_LISTEN, port, &owner);
    EXPECT_EQ(ConnectTo(0), 42);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_NE(owner.socket, nullptr);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(client.waitForConnected(500));
}

TEST_F(NetLibTest, ProxyTypeOutsideTheKnownOnesFailsTheConnectWithoutConnecting)
{
    CreateConnection();
    // Proxy types 0, -1 and 5 each make connect answer 0 without reaching the server, and each
    // writes one NTLB line.
    for (const int32_t type : {0, -1, 5}) {
        EXPECT_EQ(ConnectTo(server.serverPort(), u"127.0.0.1", ZAQ_NET_USE_PROXY, type), 0) << type;
        EXPECT_FALSE(server.waitForNewConnection(100)) << type;
    }
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("NTLB")).size(), 3);
}

namespace {
// A layer that passes everything on and sends the socket's owner the layer messages a test asks for.
class MessagingLayer : public CAsyncSocketExLayer
{
public:
    // Exposes the protected DoLayerCallback so the test can send layer messages of a chosen type,
    // code and parameter.
    int Message(int type, int code, intptr_t parameter) { return DoLayerCallback(type, code, parameter); }
};
} // namespace

TEST_F(NetLibTest, LayerMessagesOfOtherTypesOrUnknownCodesChangeNothing)
{
    std::unique_ptr<QTcpSocket> peer(Connected());
    // The connected event's socket pointer is the library's CNetLibSock, so a layer can be added
    // on top of it.
    auto* socket = static_cast<CNetLibSock*>(g_events[0].socket);
    auto* layer = new MessagingLayer;
    socket->AddLayer(layer);
    g_events.clear();
    log.lines.clear();
    const struct
    {
        int type;
        int code;
        intptr_t parameter;
    } messages[] = {{0, 0, 0}, {0, 1, 5}, {0, 304, 0}, {2, 0, 0}, {1, 3, 0}, {1, 999, 7}};
    for (const auto& message : messages)
        EXPECT_EQ(layer->Message(message.type, message.code, message.parameter), 0) << message.type << message.code;
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(log.lines.empty());
    peer->write("still passes");
    ASSERT_TRUE(WaitFor([] { return !g_events.empty(); }));
    EXPECT_EQ(g_events[0].data, "still passes");
}

TEST_F(NetLibTest, InitSslOnAPlainConnectionWarnsTheDeveloperAndTheUser)
{
    CreateConnection();
    // INIT_SSL on a connection without SSL answers 0 and writes two lines: a warning tagged NTLB
    // and an untagged message for the user, both naming the id.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_INIT_SSL, reinterpret_cast<zaqWParam>(kId), 0), 0);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("NTLB")),
              QStringList{QStringLiteral("WARNING: INIT SSL called on NON SSL socket! (Test/Socket/1)")});
    EXPECT_EQ(log.LinesWithTag(QString()),
              QStringList{QStringLiteral("UWAGA: Usiłowano wywołać inicjalizację SSL na sockecie bez wsparcia SSL: "
                                         "Test/Socket/1")});
}
