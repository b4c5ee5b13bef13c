// The embedded server on 127.0.0.1 through real sockets: routes, one-time links, hostile requests and its limits.
#include "EmbeddedHttpServer.h"
#include "LoopbackConnect.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void SendText(int socket, const QByteArray& text)
{
    ::send(socket, text.constData(), static_cast<size_t>(text.size()), MSG_NOSIGNAL);
}

// Everything the server sends until it closes, waiting at most 60 s.
QByteArray ReadToEnd(int socket)
{
    // Polls in one-second slices so the deadline is checked even when nothing arrives. Returns on
    // close, on a receive error, or after 60 s with whatever came.
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, 1000) <= 0)
            continue;
        const ssize_t count = ::recv(socket, buffer, sizeof(buffer), 0);
        if (count <= 0)
            break;
        answer.append(buffer, count);
    }
    return answer;
}

QByteArray Exchange(uint16_t port, const QByteArray& request)
{
    // A marker that no expected status line or body text can match.
    const int socket = ConnectToLoopback(port);
    if (socket < 0)
        return "<no connection>";
    SendText(socket, request);
    QByteArray answer = ReadToEnd(socket);
    ::close(socket);
    return answer;
}

QByteArray Get(uint16_t port, const QByteArray& path)
{
    // The request asks for no close, so ReadToEnd returns early only if the server closes the
    // connection itself after answering.
    return Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

QByteArray StatusLine(const QByteArray& answer)
{
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray Body(const QByteArray& answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    // Everything after the first blank line, or empty when the head never ended.
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

int CountEntries(const char* folder)
{
    // Used on /proc/self/task and /proc/self/fd to count the process's threads and open
    // descriptors.
    return static_cast<int>(
        QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Checks every 10 ms and gives false only once the deadline has passed with the condition still
// false.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class EmbeddedHttpServerTest : public testing::Test
{
protected:
    // Port 0 lets the system choose a free port. The check above 1024 shows that a real port was
    // bound and read back. The server stays null until a test calls this.
    void Start(CEmbeddedHttpServer::Limits limits = CEmbeddedHttpServer::Limits())
    {
        server = std::make_unique<CEmbeddedHttpServer>(limits);
        ASSERT_TRUE(server->Start(0));
        port = server->Port();
        ASSERT_GT(port, 1024);
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        // Files go into the fixture's temporary folder and are removed with it.
        const QString path = home.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir home;
    std::unique_ptr<CEmbeddedHttpServer> server;
    uint16_t port = 0;
};

} // namespace

// "GET /" without a protocol is malformed and answers 400. An unknown id under /file/ answers 404
// with its own text, separate from the plain 404.
TEST_F(EmbeddedHttpServerTest, RoutesAnswerWithTheirPages)
{
    Start();
    const struct
    {
        QByteArray request;
        QByteArray status;
        QByteArray text;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden", "403<br/>Brak dostepu;<br/><br/>ZAQ2 embedded HTTP"},
        {"GET /x HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Element nie zostal odnaleziony;"},
        {"GET /\r\n\r\n", "HTTP/1.1 400 Bad Request", "Browser sent invalid data"},
        {"GET /file/nic/ HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found",
         "Podany plik nie zostal udostepniony lub tez zostal juz pobrany;"},
    };
    for (const auto& test : cases) {
        const QByteArray answer = Exchange(port, test.request);
        EXPECT_EQ(StatusLine(answer), test.status) << test.request.constData();
        EXPECT_TRUE(answer.contains("Content-type: text/html; charset=utf-8\r\n"));
        EXPECT_TRUE(Body(answer).contains(test.text)) << answer.constData();
    }

    // Every placeholder is replaced at each occurrence: %code% appears twice and both become 404.
    server->SetPageTemplate("<title>HTTP: %code%</title>%desc%|%signature%|%code%");
    EXPECT_EQ(Body(Get(port, "/x")),
              "<title>HTTP: 404</title>Element nie zostal odnaleziony;|ZAQ2 embedded HTTP service v0.3.1|404");
}

TEST_F(EmbeddedHttpServerTest, TheDebugPageEchoesTheRequestInNameOrder)
{
    Start();
    // The query parameters and headers are sent out of order, and Alpha has spaces around its
    // value. The expected body lists them sorted by name and trimmed, and splits the cookies at ";
    // ". The request's HTTP/1.0 is echoed while the answer stays HTTP/1.1.
    const QByteArray answer =
        Exchange(port, "GET /debug/?b=2&a=1 HTTP/1.0\r\nZeta: z\r\nCookie: x=1; y=2\r\nAlpha:  a \r\n\r\n");
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_TRUE(answer.contains("Set-Cookie: cfin=ofktiqv;\r\n"));
    EXPECT_EQ(Body(answer), "ZAQ2, Request Debug Page\r\n----------------------------\r\n\r\n"
                            "Method:\t GET\r\nProto:\t HTTP/1.0\r\nPath:\t /debug/\r\n"
                            "\t a = 1\r\n\t b = 2\r\n"
                            "Headers:\r\n\t Alpha = a\r\n\t Cookie = x=1; y=2\r\n\t Zeta = z\r\n"
                            "Cookies:\r\n\t x = 1\r\n\t y = 2\r\n");
}

TEST_F(EmbeddedHttpServerTest, ALinkServesItsFileOnceWhateverItsSlashesAndNothingElseIsServed)
{
    Start();
    // The name holds a non-ASCII letter, quotes, a backslash and CR LF. The expected header keeps
    // the UTF-8, puts a backslash before each quote and backslash, and turns CR and LF into
    // underscores.
    const QString path = WriteFile(QStringLiteral("zdjęcie \"a\\b\"\r\n.txt"), "zawartosc");
    const QByteArray id = server->Share(path);
    EXPECT_EQ(id.size(), 36) << "a UUID without braces";
    // These cover path traversal, encoded dots, an id one character short (35 of 36), an id with
    // one character extra, a wrong prefix and a bare id. None of them may use up the link, since
    // the GET below still gets the file.
    for (const QByteArray& hostile :
         {QByteArray("/file/../") + id.left(8), QByteArray("/file/%2e%2e/x"), QByteArray("/file/") + id.left(35),
          QByteArray("/file/") + id + "x", QByteArray("/files/") + id, QByteArray("/") + id})
        EXPECT_EQ(StatusLine(Get(port, hostile)), "HTTP/1.1 404 Not Found") << hostile.constData();

    // Doubled slashes on both sides of the id still match the link.
    const QByteArray answer = Get(port, "/file//" + id + "//");
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_TRUE(answer.contains("Content-Disposition: attachment; filename=\"zdj\xC4\x99"
                                "cie \\\"a\\\\b\\\"__.txt\"\r\n"))
        << answer.constData();
    EXPECT_TRUE(answer.contains("Content-Length: 9\r\n"));
    EXPECT_EQ(Body(answer), "zawartosc");
    // A second fetch of a served link finds nothing.
    EXPECT_EQ(StatusLine(Get(port, "/file/" + id + "/")), "HTTP/1.1 404 Not Found") << "used up";

    // Withdraw succeeds once. A second call reports false, and the withdrawn link answers 404.
    const QByteArray withdrawn = server->Share(path);
    EXPECT_TRUE(server->Withdraw(withdrawn));
    EXPECT_FALSE(server->Withdraw(withdrawn));
    EXPECT_EQ(StatusLine(Get(port, "/file/" + withdrawn)), "HTTP/1.1 404 Not Found");
}

TEST_F(EmbeddedHttpServerTest, OnlyAGetUsesALinkAHeadGetsTheHeadersAndOtherMethodsAreNotAllowed)
{
    Start();
    const QByteArray id = server->Share(WriteFile(QStringLiteral("plik.txt"), "zawartosc"));
    // All the cases share one link and run in table order. The first HEAD gets the headers without
    // a body and does not use up the link. Lowercase "head" counts as an unknown method. The GET
    // uses up the link, so the last HEAD and GET both answer 404.
    const QByteArray link = " /file/" + id + "/ HTTP/1.1\r\n\r\n";
    const struct
    {
        QByteArray method;
        QByteArray status;
        QByteArray header;
        QByteArray body; // empty: none at all
    } cases[] = {
        {"HEAD", "HTTP/1.1 200 OK", "Content-Length: 9\r\n", ""},
        {"POST", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD\r\n", "Niedozwolona metoda;"},
        {"DELETE", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD\r\n", "Niedozwolona metoda;"},
        {"head", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD\r\n", "Niedozwolona metoda;"},
        {"GET", "HTTP/1.1 200 OK", "Content-Length: 9\r\n", "zawartosc"},
        {"HEAD", "HTTP/1.1 404 Not Found", "Content-type: text/html", ""},
        {"GET", "HTTP/1.1 404 Not Found", "Content-type: text/html", "zostal juz pobrany;"},
    };
    for (const auto& test : cases) {
        const QByteArray answer = Exchange(port, test.method + link);
        EXPECT_EQ(StatusLine(answer), test.status) << test.method.constData();
        EXPECT_TRUE(answer.contains(test.header)) << answer.constData();
        EXPECT_TRUE(test.body.isEmpty() ? Body(answer).isEmpty() : Body(answer).contains(test.body))
            << answer.constData();
    }
}

TEST_F(EmbeddedHttpServerTest, AnEmptyOrMissingFileAnswers503AndStaysShared)
{
    Start();
    // An empty file answers 503 and keeps its link, so once content is written the same id serves
    // it. A missing file answers with the file-access error page.
    const QString empty = WriteFile(QStringLiteral("pusty"), {});
    const QByteArray id = server->Share(empty);
    EXPECT_EQ(StatusLine(Get(port, "/file/" + id)), "HTTP/1.1 503 Service Unavailable");
    WriteFile(QStringLiteral("pusty"), "teraz jest");
    EXPECT_EQ(Body(Get(port, "/file/" + id)), "teraz jest");
    const QByteArray gone = server->Share(home.path() + QStringLiteral("/nie-ma"));
    EXPECT_TRUE(Body(Get(port, "/file/" + gone)).contains("Blad dostepu do pliku;"));
}

TEST_F(EmbeddedHttpServerTest, ARequestSentByteByByteIsServedOnceComplete)
{
    Start();
    const int socket = ConnectToLoopback(port);
    ASSERT_GE(socket, 0);
    // Each byte goes out alone with a pause, so the server has to gather partial reads until the
    // blank line before answering.
    for (const char byte : QByteArray("GET /debug/ HTTP/1.1\r\nA: b\r\n\r\n")) {
        SendText(socket, QByteArray(1, byte));
        std::this_thread::sleep_for(1ms);
    }
    const QByteArray answer = ReadToEnd(socket);
    ::close(socket);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_TRUE(answer.contains("\t A = b\r\n"));
}

TEST_F(EmbeddedHttpServerTest, FiftyParallelFetchesOfOneLinkGetTheFileOnce)
{
    Start();
    QByteArray content;
    // Fifty threads race for one link with a 200000-byte patterned file. Exactly one may get a 200
    // with an identical body, and the 49 others must get 404 and no other status.
    for (int index = 0; index < 200000; ++index)
        content += static_cast<char>('a' + index % 26);
    const QByteArray id = server->Share(WriteFile(QStringLiteral("duzy.bin"), content));
    std::vector<QByteArray> answers(50);
    std::vector<std::thread> clients;
    for (QByteArray& answer : answers)
        clients.emplace_back([&answer, this, &id] { answer = Get(port, "/file/" + id + "/"); });
    for (std::thread& client : clients)
        client.join();
    int ok = 0, notFound = 0;
    for (const QByteArray& answer : answers) {
        if (StatusLine(answer) == "HTTP/1.1 200 OK") {
            ++ok;
            EXPECT_EQ(QCryptographicHash::hash(Body(answer), QCryptographicHash::Sha256),
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256));
        } else if (StatusLine(answer) == "HTTP/1.1 404 Not Found") {
            ++notFound;
        }
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(notFound, 49);
}

TEST_F(EmbeddedHttpServerTest, AClientLeavingMidFileEndsOnlyItsConnection)
{
    Start();
    // At 32 MiB the transfer is still running when the client closes after at most 1000 bytes. The
    // connection count must drop to 0, and the server must still answer.
    const QByteArray id = server->Share(WriteFile(QStringLiteral("duzy.bin"), QByteArray(32 * 1024 * 1024, 'x')));
    const int socket = ConnectToLoopback(port);
    SendText(socket, "GET /file/" + id + "/ HTTP/1.1\r\n\r\n");
    char buffer[1000];
    const ssize_t received = ReceiveWithin(socket, buffer, sizeof(buffer), 60s);
    ::close(socket);
    ASSERT_GT(received, 0) << "the first bytes of the answer within 60 s";
    EXPECT_TRUE(WaitUntil([this] { return server->ActiveConnections() == 0; }));
    EXPECT_EQ(StatusLine(Get(port, "/x")), "HTTP/1.1 404 Not Found") << "the server goes on";
}

TEST_F(EmbeddedHttpServerTest, AFileOfThreeGibibytesGivesItsWholeLength)
{
    Start();
    const QString path = home.path() + QStringLiteral("/rzadki.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three GiB is 3221225472 bytes, above the signed 32-bit range, so the header shows whether
    // the length is kept in 64 bits. Only the head is read, byte by byte up to the blank line.
    ASSERT_TRUE(file.resize(3LL * 1024 * 1024 * 1024));
    file.close();
    const int socket = ConnectToLoopback(port);
    SendText(socket, "GET /file/" + server->Share(path) + "/ HTTP/1.1\r\n\r\n");
    QByteArray head;
    char byte = 0;
    while (!head.endsWith("\r\n\r\n") && ReceiveWithin(socket, &byte, 1, 60s) == 1)
        head += byte;
    ::close(socket);
    ASSERT_TRUE(head.endsWith("\r\n\r\n"))
        << "the whole head of the answer, each byte within 60 s; came: " << head.constData();
    EXPECT_TRUE(head.contains("Content-Length: 3221225472\r\n")) << head.constData();
}

TEST_F(EmbeddedHttpServerTest, EachLimitAnswersItsPageAndEverythingIsGivenBackAfter)
{
    // Counted before Start so that, after Stop and destruction, threads and descriptors can be
    // compared with the starting figures.
    const int threadsBefore = CountEntries("/proc/self/task");
    const int descriptorsBefore = CountEntries("/proc/self/fd");
    CEmbeddedHttpServer::Limits limits;
    limits.headerTimeout = 1500ms;
    limits.maxConnections = 3;
    limits.sendTimeout = 1000ms;
    Start(limits);

    // A request head over 17 KiB long is answered 400.
    const QByteArray huge = "GET /x HTTP/1.1\r\nX: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n";
    const QByteArray tooLarge = Exchange(port, huge);
    EXPECT_EQ(StatusLine(tooLarge), "HTTP/1.1 400 Bad Request");
    EXPECT_TRUE(tooLarge.contains("Browser sent invalid data"));
    // That connection counts until its lingering close ends; a slow machine may not be there yet.
    ASSERT_TRUE(WaitUntil([this] { return server->ActiveConnections() == 0; }));

    std::vector<int> idle;
    // Three silent connections fill maxConnections, so a fourth request gets the overload 503.
    // After headerTimeout (1.5 s) each silent one then receives 408.
    for (int index = 0; index < 3; ++index)
        idle.push_back(ConnectToLoopback(port));
    ASSERT_TRUE(WaitUntil([this] { return server->ActiveConnections() == 3; }));
    const QByteArray busy = Get(port, "/x");
    EXPECT_EQ(StatusLine(busy), "HTTP/1.1 503 Service Unavailable");
    EXPECT_TRUE(busy.contains("Serwer jest przeciazony;"));
    for (const int socket : idle) {
        const QByteArray late = ReadToEnd(socket);
        EXPECT_EQ(StatusLine(late), "HTTP/1.1 408 Request Timeout");
        EXPECT_TRUE(late.contains("Przekroczono czas oczekiwania;"));
        ::close(socket);
    }

    // A reader that never reads: the send makes no progress and the connection ends.
    const QByteArray id = server->Share(WriteFile(QStringLiteral("duzy.bin"), QByteArray(64 * 1024 * 1024, 'x')));
    // A 4096-byte receive buffer that is never read stalls the 64 MiB send. sendTimeout must end
    // the connection while the client still holds its socket open.
    const int stalled = ConnectToLoopback(port);
    const int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    SendText(stalled, "GET /file/" + id + "/ HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(WaitUntil([this] { return server->ActiveConnections() == 0; }));
    ::close(stalled);

    // Threads may exit only after Stop returns, so the thread count is waited for. The descriptor
    // count must already match once it has.
    server->Stop();
    server.reset();
    EXPECT_TRUE(WaitUntil([&] { return CountEntries("/proc/self/task") == threadsBefore; }));
    EXPECT_EQ(CountEntries("/proc/self/fd"), descriptorsBefore);
}

// Peers that send a whole request and then a byte every 0.3 s, never quiet long enough to end the lingering read.
TEST_F(EmbeddedHttpServerTest, PeersDrippingAfterTheirAnswerGiveTheirSlotsBackInTime)
{
    // Two slots and a 2 s linger. Each peer reads its answer until the server closes its side,
    // then keeps sending, so a read that waits for silence would hold the slot forever. The slots
    // must come back within 20 s, and a third request must then be served.
    CEmbeddedHttpServer::Limits limits;
    limits.maxConnections = 2;
    limits.lingerTimeout = 2000ms;
    Start(limits);
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> drippers;
    for (int index = 0; index < 2; ++index)
        drippers.emplace_back([this, &answered, &stop] {
            const int socket = ConnectToLoopback(port);
            SendText(socket, "GET /x HTTP/1.1\r\n\r\n");
            if (StatusLine(ReadToEnd(socket)) == "HTTP/1.1 404 Not Found")
                ++answered;
            const auto end = std::chrono::steady_clock::now() + 40s;
            while (!stop && std::chrono::steady_clock::now() < end) {
                SendText(socket, "x");
                std::this_thread::sleep_for(300ms);
            }
            ::close(socket);
        });
    EXPECT_TRUE(WaitUntil([&answered] { return answered == 2; }));
    EXPECT_TRUE(WaitUntil([this] { return server->ActiveConnections() == 0; }, 20s))
        << "the dripping peers still hold " << server->ActiveConnections() << " slots";
    EXPECT_EQ(StatusLine(Get(port, "/x")), "HTTP/1.1 404 Not Found");
    // Lets both threads end their dripping and close their sockets before the join.
    stop = true;
    for (std::thread& dripper : drippers)
        dripper.join();
}

TEST_F(EmbeddedHttpServerTest, APortInUseIsReportedAndStoppingUnderLoadEndsEveryConnection)
{
    Start();
    // Binding the port the first server holds must fail. The failure callback must receive that
    // port and a non-empty reason.
    CEmbeddedHttpServer second;
    int reportedPort = 0;
    QString reason;
    second.SetFailureReport([&](int failedPort, const QString& why) {
        reportedPort = failedPort;
        reason = why;
    });
    EXPECT_FALSE(second.Start(port));
    EXPECT_FALSE(second.IsRunning());
    EXPECT_EQ(reportedPort, port);
    EXPECT_FALSE(reason.isEmpty());

    const QByteArray id = server->Share(WriteFile(QStringLiteral("duzy.bin"), QByteArray(64 * 1024 * 1024, 'x')));
    std::vector<int> clients;
    // Ten connections are open and one of them is downloading 64 MiB. Stop must end them all
    // before it returns, since the count is checked right after, and afterwards nothing may accept
    // on the port.
    for (int index = 0; index < 10; ++index)
        clients.push_back(ConnectToLoopback(port));
    SendText(clients.front(), "GET /file/" + id + "/ HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitUntil([this] { return server->ActiveConnections() == 10; }));
    server->Stop();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(server->ActiveConnections(), 0u);
    for (const int socket : clients)
        ::close(socket);
    EXPECT_EQ(ConnectToLoopback(port), -1) << "nothing listens any more";
}
