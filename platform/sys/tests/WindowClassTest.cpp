/*
 * Tests CWindowClassServer and CRemoteWindow together. Requests from another thread reach the
 * handler in order and get its answer back; one live server holds a class while a stale socket
 * file is replaced; a raw socket checks requests sent in pieces and malformed ones; timeouts
 * differ between the first request and later ones; and a window is found whatever runtime folder
 * the looking process has. Each fixture builds a QCoreApplication because the server answers on
 * the event loop of the thread that registered it.
 */
#include "sys/LocalSocket.h"
#include "sys/Process.h"
#include "sys/RemoteWindow.h"
#include "sys/WindowClassServer.h"

#include "OtherThread.h"
#include "ScopedEnvironmentVariable.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Class names carry the process id so that runs in parallel use different sockets.
QString TestClass(const char* what)
{
    return QStringLiteral("{window-class-test}.%1.%2").arg(GetCurrentProcessId()).arg(QLatin1String(what));
}

// A socket file as an ended process leaves it: bound, never listened on, not removed.
void LeaveStaleSocket(const QString& path)
{
    // Binding creates the socket file, and closing without listening or unlinking leaves a file on
    // which connecting is refused.
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The zero-initialised address gives the path its terminating null.
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(descriptor);
}

class WindowClass : public testing::Test
{
protected:
    int argc = 1;
    char name[8] = "test";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
};

} // namespace

TEST_F(WindowClass, RequestsReachTheHandlerInOrderAndItsAnswerComesBack)
{
    const QString windowClass = TestClass("requests");
    std::vector<WindowRequest> received;
    CWindowClassServer server([&received](const WindowRequest& request) -> qintptr {
        received.push_back(request);
        return request.kind == WindowRequest::EKind::Message ? 42 : 0;
    });
    ASSERT_TRUE(server.Register(windowClass));

    qintptr answer = 0;
    // The thread plays the other process; the server answers on this thread's event loop, so the
    // wait below has to let that loop run or the calls would never be answered.
    auto otherProcess = OnOtherThread([&] {
        std::unique_ptr<CRemoteWindow> window = CRemoteWindow::Find(windowClass);
        // Each call is made only after the previous one succeeded, so any failure leaves answer at
        // 0.
        if (window != nullptr && window->Show() && window->Restore() && window->SetForeground())
            answer = window->SendMessage(QStringLiteral("ZAQ.OPENURI test"), 7, -1);
    });
    ASSERT_TRUE(WaitFor([&otherProcess] { return otherProcess.Ended(); }, 30000))
        << "the other process's requests were never answered";
    otherProcess.get();

    // 42 is what the handler returns only for a Message, so this shows the handler's value travels
    // back to SendMessage.
    EXPECT_EQ(answer, 42);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].kind, WindowRequest::EKind::Show);
    EXPECT_EQ(received[1].kind, WindowRequest::EKind::Restore);
    EXPECT_EQ(received[2].kind, WindowRequest::EKind::SetForeground);
    EXPECT_EQ(received[3].kind, WindowRequest::EKind::Message);
    EXPECT_EQ(received[3].message, QStringLiteral("ZAQ.OPENURI test"));
    EXPECT_EQ(received[3].wParam, 7u);
    EXPECT_EQ(received[3].lParam, -1);
}

TEST_F(WindowClass, OneLiveWindowPerClassAndALeftoverSocketIsReplaced)
{
    const QString windowClass = TestClass("leftover");
    EXPECT_EQ(CRemoteWindow::Find(windowClass), nullptr);

    LeaveStaleSocket(WindowClassSocketPath(windowClass));
    // A stale socket file must not pass for a live window.
    EXPECT_EQ(CRemoteWindow::Find(windowClass), nullptr);
    auto first = std::make_unique<CWindowClassServer>([](const WindowRequest&) -> qintptr { return 0; });
    ASSERT_TRUE(first->Register(windowClass));
    EXPECT_NE(CRemoteWindow::Find(windowClass), nullptr);

    CWindowClassServer second([](const WindowRequest&) -> qintptr { return 0; });
    // Registering again while the first server lives fails, and destroying that server makes the
    // class unfindable once more.
    EXPECT_FALSE(second.Register(windowClass)) << "a live window keeps its class";
    first.reset();
    EXPECT_EQ(CRemoteWindow::Find(windowClass), nullptr);
}

TEST_F(WindowClass, ARequestInPiecesIsAnsweredOnceWholeAndNonsenseEndsTheLink)
{
    const QString windowClass = TestClass("pieces");
    std::vector<WindowRequest> received;
    CWindowClassServer server([&received](const WindowRequest& request) -> qintptr {
        received.push_back(request);
        return 5;
    });
    ASSERT_TRUE(server.Register(windowClass));

    const int client = socket(AF_UNIX, SOCK_STREAM, 0);
    // The five-second receive timeout makes a missing answer fail recv instead of hanging the
    // test.
    const timeval patience{5, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(WindowClassSocketPath(windowClass));
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const auto sendText = [client](const char* text) { ASSERT_GT(::send(client, text, std::strlen(text), 0), 0); };
    // Turns the event loop ten times for up to 10 ms each, giving the server time to read and
    // answer.
    const auto turnLoop = [] {
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    // The request arrives in two pieces: nothing reaches the handler until the newline completes
    // it, and the whole line is then answered with the handler's 5 and a newline.
    sendText("mess");
    turnLoop();
    EXPECT_TRUE(received.empty());
    sendText("age 1 2 ZAQ.TEST\n");
    turnLoop();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, QStringLiteral("ZAQ.TEST"));
    char answer[8] = {};
    EXPECT_EQ(::recv(client, answer, sizeof(answer), 0), 2);
    EXPECT_STREQ(answer, "5\n");

    // A line that is no request closes the link, and the show sent in the same write is never
    // handled.
    sendText("explode\nshow\n");
    turnLoop();
    EXPECT_EQ(received.size(), 1u) << "nothing after a request that is not one is served";
    EXPECT_EQ(::recv(client, answer, sizeof(answer), 0), 0) << "the link is closed";
    close(client);
}

TEST_F(WindowClass, AWindowThatTakesTheLinkButNeverAnswersIsGivenUpAfterTheFirstRequestsTime)
{
    const QString windowClass = TestClass("silent");
    // Connections wait in its queue and are never served: what a stopped process's window looks like from outside.
    const std::unique_ptr<CLocalSocket> silent = CLocalSocket::Listen(WindowClassSocketPath(windowClass));
    ASSERT_NE(silent, nullptr);
    // Find only connects, so even a socket that never answers counts as a window.
    const std::unique_ptr<CRemoteWindow> window = CRemoteWindow::Find(windowClass);
    ASSERT_NE(window, nullptr) << "whatever takes the connection is found";

    QElapsedTimer clock;
    clock.start();
    // The first request waits out kFirstAnswerTimeoutMs; once one has gone unanswered the later
    // ones fail at once, so the whole run takes barely longer than the first call.
    EXPECT_FALSE(window->Show());
    const qint64 firstTook = clock.elapsed();
    EXPECT_FALSE(window->Restore());
    EXPECT_FALSE(window->SetForeground());
    EXPECT_EQ(window->SendMessage(QStringLiteral("ZAQ.OPENURI"), 0, 0), 0);
    const qint64 allTook = clock.elapsed();

    EXPECT_GE(firstTook, CRemoteWindow::kFirstAnswerTimeoutMs - 50) << "given up before its time";
    EXPECT_LT(firstTook, CRemoteWindow::kFirstAnswerTimeoutMs + 1000) << "waited past the first request's time";
    EXPECT_LT(allTook - firstTook, 500) << "the requests after the unanswered one waited too";
}

TEST_F(WindowClass, AWindowThatHasAnsweredGetsTheLongerTimeForEachLaterRequest)
{
    const QString windowClass = TestClass("busy");
    // Its thread is busy for a while before each answer: within the first request's time, then beyond it.
    const int busyMs[] = {CRemoteWindow::kFirstAnswerTimeoutMs / 2, CRemoteWindow::kFirstAnswerTimeoutMs + 500};
    int served = 0;
    CWindowClassServer server([&](const WindowRequest&) -> qintptr {
        QThread::msleep(static_cast<unsigned long>(busyMs[served]));
        // served counts the answers and picks the next delay.
        return ++served;
    });
    ASSERT_TRUE(server.Register(windowClass));

    bool shown = false;
    bool restored = false;
    auto otherProcess = OnOtherThread([&] {
        std::unique_ptr<CRemoteWindow> window = CRemoteWindow::Find(windowClass);
        shown = window != nullptr && window->Show();
        restored = shown && window->Restore();
    });
    ASSERT_TRUE(WaitFor([&otherProcess] { return otherProcess.Ended(); }, 30000))
        << "the other process's requests never ended";
    otherProcess.get();

    EXPECT_TRUE(shown) << "the first answer came within its time";
    EXPECT_TRUE(restored) << "a window that has answered is waited for longer";
    EXPECT_EQ(served, 2);
}

TEST_F(WindowClass, AWindowIsFoundWhateverTheRuntimeFolderOfTheProcessThatLooks)
{
    const QString windowClass = TestClass("runtime");
    QTemporaryDir registering;
    QTemporaryDir looking;
    ASSERT_TRUE(registering.isValid() && looking.isValid());
    {
        // The server registers under one XDG_RUNTIME_DIR; Find then runs with another folder and
        // with an empty value, and has to find the window both times.
        ScopedEnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR");
        runtimeFolder.Set(QFile::encodeName(registering.path()));
        CWindowClassServer server([](const WindowRequest&) -> qintptr { return 0; });
        ASSERT_TRUE(server.Register(windowClass));
        for (const QString& runtime : {looking.path(), QString()}) {
            SCOPED_TRACE(runtime.toStdString());
            runtimeFolder.Set(QFile::encodeName(runtime));
            EXPECT_NE(CRemoteWindow::Find(windowClass), nullptr);
        }
    }

    // The socket's folder has to belong to the effective user and grant nothing to group or
    // others.
    const QFileInfo folder(QFileInfo(WindowClassSocketPath(windowClass)).path());
    EXPECT_EQ(folder.ownerId(), geteuid());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions())
        << "the folder is the user's alone";
}
