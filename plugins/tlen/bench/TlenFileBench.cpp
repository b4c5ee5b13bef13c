// A file through the direct link of a Tlen file transfer on 127.0.0.1 beside socat copying the same file there, in
// the same iterations: the plug-in's sender reads the file and sends its chunks, its receiver writes them into a
// folder; socat reads the file into a TCP connection and a second socat writes what arrives into a file. The fixed
// pauses of the link are set to zero, so they are not timed. The counter `ratio` is socat's time over ours (higher is
// better; 1 means as fast). The file holds 100 MB unless --size-mb=N says otherwise.
#include "BenchmarkRun.h"
#include "FreePort.h"

#include "TlenFile.h"

#include <QCoreApplication>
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

// Our sender and receiver, each on its end of a loopback connection; false when the file did not arrive whole.
bool SendThroughTheLink(const QString& path, const QString& folder)
{
    int sending = -1;
    int receiving = -1;
    if (!LoopbackPair(sending, receiving))
        return false;
    auto sender = Transfer(true, folder);
    sender->AddFile({QFileInfo(path).fileName(), 1, path, static_cast<uint64_t>(QFileInfo(path).size())});
    auto receiver = Transfer(false, folder);
    bool sent = false;
    std::thread worker([&] { sent = sender->SendFiles(sending); });
    const bool received = receiver->ReceiveFiles(receiving);
    worker.join();
    return sent && received && QFileInfo(folder + QFileInfo(path).fileName()).size() == g_fileBytes;
}

// socat listening and writing what comes, socat reading the file into the connection.
bool SendThroughSocat(const QString& socat, const QString& path, const QString& target)
{
    const QString port = QString::number(FreePort());
    QProcess listener;
    listener.start(socat, {QStringLiteral("-u"), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                           QStringLiteral("OPEN:%1,creat,trunc").arg(target)});
    if (!listener.waitForStarted())
        return false;
    QProcess sender;
    for (int attempt = 0; attempt < 100; ++attempt) {
        sender.start(socat, {QStringLiteral("-u"), QStringLiteral("OPEN:%1").arg(path),
                             QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
        sender.waitForFinished(-1);
        if (sender.exitCode() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    listener.waitForFinished(-1);
    return sender.exitCode() == 0 && listener.exitCode() == 0 && QFileInfo(target).size() == g_fileBytes;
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
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!SendThroughTheLink(path, folder)) {
            state.SkipWithError("the file did not arrive whole through the link");
            return;
        }
        oursSeconds += Seconds(start);
        start = Clock::now();
        if (!SendThroughSocat(socat, path, socatTarget)) {
            state.SkipWithError("socat did not copy the file");
            return;
        }
        socatSeconds += Seconds(start);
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
