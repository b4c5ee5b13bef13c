/*
 * Tests CAsyncSocketEx against a local QTcpServer peer, running under a QCoreApplication.
 * RecordingSocket turns each notification into text such as "connect 0", so the tests can compare
 * exact sequences. The tests cover connecting by address and by name, a refused connect, receiving
 * data and then a close, partial sends to a slow reader, listening and accepting, a socket deleted
 * within its own notification, and silence after Close.
 */
#include "AsyncSocketEx.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace {

// Records every notification as text and can run a reaction inside one.
class RecordingSocket : public CAsyncSocketEx
{
public:
    // The flag lets a test see the exact moment of destruction.
    ~RecordingSocket() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    std::vector<std::string> notices;
    std::function<void(RecordingSocket&, const std::string&)> reaction;
    QByteArray received;
    bool* destroyed = nullptr;

protected:
    // The notice is stored before the reaction runs, so a reaction finds its own notice at the
    // back.
    void Record(const std::string& notice)
    {
        notices.push_back(notice);
        if (reaction)
            reaction(*this, notice);
    }
    void OnConnect(int error) override { Record("connect " + std::to_string(error)); }
    // Receive is called until it returns 0 or less, so `received` holds every buffered byte before
    // the notice is recorded.
    void OnReceive(int error) override
    {
        char buffer[4096];
        int count = 0;
        while ((count = Receive(buffer, sizeof buffer)) > 0)
            received.append(buffer, count);
        Record("receive " + std::to_string(error));
    }
    void OnSend(int error) override { Record("send " + std::to_string(error)); }
    void OnClose(int error) override { Record("close " + std::to_string(error)); }
    void OnAccept(int error) override { Record("accept " + std::to_string(error)); }
};

class AsyncSocketExTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost)); }

    QTcpSocket* AcceptPeer()
    {
        EXPECT_TRUE(WaitFor([this] { return server.hasPendingConnections(); }));
        return server.nextPendingConnection();
    }

    QTcpServer server;
};

} // namespace

// After the first notice, the 50 ms wait gives a second connect notice time to arrive, so the
// equality check proves the connect is reported exactly once. Deleting the accepted peer frees the
// server's side before the next host is tried.
TEST_F(AsyncSocketExTest, ConnectsByAddressAndByNameAndReportsOnce)
{
    for (const char* host : {"127.0.0.1", "localhost"}) {
        RecordingSocket socket;
        ASSERT_TRUE(socket.Create());
        EXPECT_EQ(socket.Connect(QString::fromLatin1(host), server.serverPort()), 1) << host;
        ASSERT_TRUE(WaitFor([&] { return !socket.notices.empty(); })) << host;
        QTest::qWait(50);
        EXPECT_EQ(socket.notices, std::vector<std::string>{"connect 0"}) << host;
        delete AcceptPeer();
    }
}

// Closing the server after reading its port leaves a port with no listener, so the connect error
// must be errno's ECONNREFUSED.
TEST_F(AsyncSocketExTest, RefusedConnectReportsTheSystemError)
{
    const quint16 closedPort = server.serverPort();
    server.close();
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    socket.Connect(QStringLiteral("127.0.0.1"), closedPort);
    ASSERT_TRUE(WaitFor([&] { return !socket.notices.empty(); }));
    EXPECT_EQ(socket.notices.front(), "connect " + std::to_string(ECONNREFUSED));
}

TEST_F(AsyncSocketExTest, ReceivesDataAndThenThePeersClose)
{
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    QTcpSocket* peer = AcceptPeer();
    peer->write("hello");
    peer->flush();
    ASSERT_TRUE(WaitFor([&] { return socket.received == "hello"; }));
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return socket.notices.back() == "close 0"; }));
    delete peer;
}

// The peer reads nothing at first, so 1 MiB blocks are sent until Send returns -1 with EAGAIN.
// Only then does the peer drain, and the test waits for a "send 0" notice.
TEST_F(AsyncSocketExTest, SendsToASlowReaderPartlyAndNoticesWhenItMayGoOn)
{
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    QTcpSocket* peer = AcceptPeer();
    ASSERT_TRUE(WaitFor([&] { return !socket.notices.empty(); }));

    const QByteArray block(1 << 20, 'x');
    int result = 0;
    int sentTotal = 0;
    while ((result = socket.Send(block.constData(), block.size())) > 0)
        sentTotal += result;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_GT(sentTotal, 0);

    QByteArray drained;
    // Each round reads the peer for up to 10 ms, emptying the buffers so that the socket becomes
    // writable again.
    ASSERT_TRUE(WaitFor([&] {
        peer->waitForReadyRead(10);
        drained += peer->readAll();
        return socket.notices.back() == "send 0";
    }));
    delete peer;
}

TEST_F(AsyncSocketExTest, ListeningSocketReportsAWaitingConnectionAndAcceptsIt)
{
    RecordingSocket listener;
    // Port 0 lets the system choose a port; LocalPort then tells the client where to connect.
    ASSERT_TRUE(listener.Create(0, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(listener.Listen(5));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.LocalPort());
    ASSERT_TRUE(WaitFor([&] { return !listener.notices.empty(); }));
    EXPECT_EQ(listener.notices.front(), "accept 0");
    RecordingSocket accepted;
    ASSERT_TRUE(listener.Accept(accepted));
    client.write("x");
    ASSERT_TRUE(WaitFor([&] { return accepted.received == "x"; }));
}

// The reaction calls DeleteLater and then still touches `self`. That is valid only if destruction
// waits until the notification returns, and the `destroyed` flag then shows it did happen
// afterwards.
TEST_F(AsyncSocketExTest, SocketDeletedInsideItsOwnNotificationGoesWhenTheNotificationReturns)
{
    bool destroyed = false;
    auto* socket = new RecordingSocket;
    socket->destroyed = &destroyed;
    socket->reaction = [&](RecordingSocket& self, const std::string&) {
        self.DeleteLater();
        EXPECT_FALSE(destroyed);
        self.notices.push_back("still alive");
    };
    ASSERT_TRUE(socket->Create());
    socket->Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(WaitFor([&] { return destroyed; }));
    delete AcceptPeer();
}

// Close comes right after a connect by name, before any answer. After 200 ms no notification may
// have arrived, and Send must fail with -1.
TEST_F(AsyncSocketExTest, ClosedSocketHearsNothingMore)
{
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    socket.Connect(QStringLiteral("localhost"), server.serverPort());
    socket.Close();
    QTest::qWait(200);
    EXPECT_TRUE(socket.notices.empty());
    EXPECT_EQ(socket.Send("x", 1), -1);
}

int main(int argc, char** argv)
{
    // The application object is made before any test runs, since the Qt sockets and the event
    // processing in the tests need one.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
