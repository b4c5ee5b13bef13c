// A file through the direct link of a Tlen file transfer on 127.0.0.1 beside socat copying the same file there, in
// the same iterations: the plug-in's sender reads the file and sends its chunks, its receiver writes them into a
// folder; socat reads the file into a TCP connection and a second socat writes what arrives into a file, both with
// blocks of 1 MiB, as one sets socat up for speed. Only the copies are timed: our connection is made and socat's
// listener is up and listening before the clock starts, and the fixed pauses of the link are set to zero. The
// counter `ratio` is socat's time over ours (higher is better; 1 means as fast). The file holds 100 MB unless
// --size-mb=N says otherwise.
#include "BenchmarkRun.h"
#include "FreePort.h"

#include "TlenFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// socat's block size for speed; its default is 8 KiB.
constexpr int kSocatBlock = 1 << 20;
constexpr int kSocatDeadlineMs = 60000;

qint64 g_fileBytes = 100'000'000;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A connected pair of TCP sockets on 127.0.0.1.
bool LoopbackPair(int& sending, int& receiving)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool listening = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                           listen(listener, 1) == 0 &&
                           getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    sending = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        listening && connect(sending, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    receiving = connected ? accept(listener, nullptr, nullptr) : -1;
    close(listener);
    return receiving >= 0;
}

std::unique_ptr<CTlenFile> Transfer(bool sending, const QString& folder)
{
    CTlenFile::Environment environment;
    environment.userName = "ala@tlen.pl";
    environment.pauses = {0, 0, 0, 0, 0};
    auto transfer = std::make_unique<CTlenFile>(std::move(environment));
    transfer->SetId(QStringLiteral("1234"));
    transfer->SetSending(sending);
    transfer->SetTargetFolder(folder);
    return transfer;
}

// Our sender and receiver, each on its end of a connection made beforehand; false when either failed.
bool SendThroughTheLink(const QString& path, const QString& folder, int sending, int receiving)
{
    auto sender = Transfer(true, folder);
    sender->AddFile({QFileInfo(path).fileName(), 1, path, static_cast<uint64_t>(QFileInfo(path).size())});
    auto receiver = Transfer(false, folder);
    receiver->SetAcceptedOffer(1, static_cast<uint64_t>(QFileInfo(path).size()));
    bool sent = false;
    std::thread worker([&] { sent = sender->SendFiles(sending); });
    const bool received = receiver->ReceiveFiles(receiving);
    worker.join();
    return sent && received;
}

QStringList SocatOptions()
{
    return {QStringLiteral("-u"), QStringLiteral("-b"), QString::number(kSocatBlock)};
}

// socat listening on the port and writing what comes into the target; true once it says it listens.
bool StartSocatListener(const QString& socat, uint16_t port, const QString& target, QProcess& listener)
{
    listener.start(socat, QStringList{QStringLiteral("-d"), QStringLiteral("-d")} + SocatOptions() +
                              QStringList{QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                                          QStringLiteral("OPEN:%1,creat,trunc").arg(target)});
    listener.setReadChannel(QProcess::StandardError);
    const QDeadlineTimer deadline(kSocatDeadlineMs);
    QByteArray said;
    while (!said.contains("listening on") && !deadline.hasExpired() && listener.state() != QProcess::NotRunning) {
        listener.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += listener.readAllStandardError();
    }
    return said.contains("listening on");
}

// socat reading the file into the connection to the listener; true when both ended well.
bool SendThroughSocat(const QString& socat, const QString& path, uint16_t port, QProcess& listener)
{
    QProcess sender;
    sender.start(socat, SocatOptions() + QStringList{QStringLiteral("OPEN:%1").arg(path),
                                                     QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    const bool finished = sender.waitForFinished(kSocatDeadlineMs) && listener.waitForFinished(kSocatDeadlineMs);
    return finished && sender.exitCode() == 0 && listener.exitCode() == 0;
}

void FileThroughLoopback(benchmark::State& state)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        state.SkipWithError("socat is not installed (scripts/install-deps installs it)");
        return;
    }
    QTemporaryDir work;
    const QString path = work.path() + QStringLiteral("/payload.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    QByteArray block(1 << 20, '\0');
    for (int index = 0; index < block.size(); ++index)
        block[index] = static_cast<char>(index * 131 + 7);
    for (qint64 written = 0; written < g_fileBytes; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), g_fileBytes - written));
    file.close();
    const QString folder = work.path() + QStringLiteral("/in/");
    QDir().mkpath(folder);
    const QString socatTarget = work.path() + QStringLiteral("/socat.bin");

    double oursSeconds = 0;
    double socatSeconds = 0;
    const QString received = folder + QFileInfo(path).fileName();
    for (auto _ : state) {
        int sending = -1;
        int receiving = -1;
        if (!LoopbackPair(sending, receiving)) {
            state.SkipWithError("no connection on 127.0.0.1");
            return;
        }
        Clock::time_point start = Clock::now();
        const bool linked = SendThroughTheLink(path, folder, sending, receiving);
        oursSeconds += Seconds(start);
        if (!linked || QFileInfo(received).size() != g_fileBytes) {
            state.SkipWithError("the file did not arrive whole through the link");
            return;
        }
        const uint16_t port = FreePort();
        QProcess listener;
        if (!StartSocatListener(socat, port, socatTarget, listener)) {
            state.SkipWithError("socat did not listen");
            return;
        }
        start = Clock::now();
        const bool copied = SendThroughSocat(socat, path, port, listener);
        socatSeconds += Seconds(start);
        if (!copied || QFileInfo(socatTarget).size() != g_fileBytes) {
            state.SkipWithError("socat did not copy the file");
            return;
        }
    }
    const double total = static_cast<double>(g_fileBytes) * static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = total / oursSeconds / 1e6;
    state.counters["socat_MBps"] = total / socatSeconds / 1e6;
    state.counters["ratio"] = socatSeconds / oursSeconds;
}

BENCHMARK(FileThroughLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    g_fileBytes = TakeSizeInMegabytes(argc, argv, g_fileBytes);
    return RunBenchmarks(argc, argv);
}
