// Sixteen clients on 127.0.0.1 each fetch one file, once from the embedded server (each through a link of its own,
// as links serve once) and once from Debian's nginx, in the same iterations. nginx runs set up as its users set it up
// for speed (a worker per core, sendfile with full packets, no access log, open files cached) in the foreground on a
// free port of 127.0.0.1 with a configuration written into a temporary folder (pid file, logs and temporary paths
// there too), and is stopped at the end. The counter `ratio` is nginx's time over ours (higher is
// better; 1 means as fast). The file holds 100 MB unless --size-mb=N says otherwise.
#include "BenchmarkRun.h"
#include "FreePort.h"
#include "LoopbackConnect.h"

#include "EmbeddedHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 16;
qint64 g_fileBytes = 100'000'000;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

char ByteAt(qint64 offset)
{
    return static_cast<char>(offset % 251);
}

// One GET to the end of the connection; true when the answer is 200 and its body is the whole file. The body is
// checked at the start of every 64 KiB, so the check costs little beside the transfer.
bool Fetch(uint16_t port, const QByteArray& path)
{
    const int client = ConnectToLoopback(port);
    if (client < 0)
        return false;
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(client, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    std::vector<char> buffer(1 << 18);
    QByteArray head;
    qint64 body = -1;
    bool intact = true;
    for (;;) {
        pollfd wait{client, POLLIN, 0};
        if (poll(&wait, 1, 60000) <= 0)
            break;
        const ssize_t count = recv(client, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            break;
        qsizetype start = 0;
        if (body < 0) {
            head.append(buffer.data(), count);
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            if (!head.startsWith("HTTP/1.1 200"))
                break;
            start = count - (head.size() - end - 4);
            body = 0;
        }
        for (qsizetype index = start; index < count; ++index) {
            const qint64 offset = body + index - start;
            if (offset % 65536 == 0)
                intact = intact && buffer[static_cast<size_t>(index)] == ByteAt(offset);
        }
        body += count - start;
    }
    close(client);
    return intact && body == g_fileBytes;
}

// Sixteen clients at once, each through its own path; true when every fetch came back whole.
bool FetchTogether(uint16_t port, const std::vector<QByteArray>& paths)
{
    std::atomic<int> whole{0};
    std::vector<std::thread> clients;
    for (const QByteArray& path : paths)
        clients.emplace_back([&whole, port, path] { whole += Fetch(port, path) ? 1 : 0; });
    for (std::thread& client : clients)
        client.join();
    return whole == static_cast<int>(paths.size());
}

bool WriteFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(251 * 4096, '\0');
    for (qsizetype index = 0; index < block.size(); ++index)
        block[index] = ByteAt(index);
    for (qint64 written = 0; written < g_fileBytes; written += block.size())
        if (file.write(block.constData(), std::min<qint64>(block.size(), g_fileBytes - written)) < 0)
            return false;
    return file.flush();
}

// nginx in the foreground, its master and a worker per core, listening only on 127.0.0.1:port, everything it writes
// in `folder`. Started by root, the workers stay root: the temporary folder is open to its owner only. The clients
// close after each fetch, so keep-alive plays no part.
class Nginx
{
public:
    bool Start(const QString& program, const QString& folder, const QString& root, uint16_t port)
    {
        const QString config = folder + QStringLiteral("/nginx.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (geteuid() == 0)
            file.write("user root;\n");
        file.write(QStringLiteral("daemon off;\n"
                                  "worker_processes auto;\n"
                                  "pid %1/nginx.pid;\n"
                                  "error_log %1/error.log;\n"
                                  "events { worker_connections 1024; multi_accept on; }\n"
                                  "http {\n"
                                  "    access_log off;\n"
                                  "    sendfile on;\n"
                                  "    tcp_nopush on;\n"
                                  "    tcp_nodelay on;\n"
                                  "    open_file_cache max=64 inactive=60s;\n"
                                  "    client_body_temp_path %1/body;\n"
                                  "    proxy_temp_path %1/proxy;\n"
                                  "    fastcgi_temp_path %1/fastcgi;\n"
                                  "    uwsgi_temp_path %1/uwsgi;\n"
                                  "    scgi_temp_path %1/scgi;\n"
                                  "    server {\n"
                                  "        listen 127.0.0.1:%2;\n"
                                  "        root %3;\n"
                                  "    }\n"
                                  "}\n")
                       .arg(folder)
                       .arg(port)
                       .arg(root)
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("-p"), folder, QStringLiteral("-e"),
                                  folder + QStringLiteral("/error.log"), QStringLiteral("-c"), config});
        if (!m_process.waitForStarted())
            return false;
        for (int attempt = 0; attempt < 3000 && m_process.state() == QProcess::Running; ++attempt) {
            const int probe = ConnectToLoopback(port);
            if (probe >= 0) {
                close(probe);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Nginx()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(-1);
    }

private:
    QProcess m_process;
};

void SixteenClientsFetchOneFile(benchmark::State& state)
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    if (program.isEmpty()) {
        state.SkipWithError("nginx is not installed (scripts/install-deps installs it)");
        return;
    }
    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/www");
    if (!QDir().mkpath(root) || !WriteFile(root + QStringLiteral("/payload.bin"))) {
        state.SkipWithError("cannot write the file");
        return;
    }
    Nginx nginx;
    const uint16_t nginxPort = FreePort();
    if (!nginx.Start(program, work.path(), root, nginxPort)) {
        state.SkipWithError("nginx did not start listening (see error.log in its folder)");
        return;
    }
    CEmbeddedHttpServer server;
    if (!server.Start(0)) {
        state.SkipWithError("the embedded server did not start");
        return;
    }
    const std::vector<QByteArray> nginxPaths(kClients, QByteArrayLiteral("/payload.bin"));

    double oursSeconds = 0;
    double nginxSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QByteArray> links;
        for (int client = 0; client < kClients; ++client)
            links.push_back("/file/" + server.Share(root + QStringLiteral("/payload.bin")) + "/");
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        if (!FetchTogether(server.Port(), links)) {
            state.SkipWithError("a fetch from the embedded server came back short or wrong");
            return;
        }
        oursSeconds += Seconds(start);
        start = Clock::now();
        if (!FetchTogether(nginxPort, nginxPaths)) {
            state.SkipWithError("a fetch from nginx came back short or wrong");
            return;
        }
        nginxSeconds += Seconds(start);
    }
    server.Stop();
    const double total = static_cast<double>(g_fileBytes) * kClients * static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = total / oursSeconds / 1e6;
    state.counters["nginx_MBps"] = total / nginxSeconds / 1e6;
    state.counters["ratio"] = nginxSeconds / oursSeconds;
}

BENCHMARK(SixteenClientsFetchOneFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    g_fileBytes = TakeSizeInMegabytes(argc, argv, g_fileBytes);
    return RunBenchmarks(argc, argv);
}
