// Downloads one file from the loopback server, plain and over TLS, through the WinINet stand-in in reads of 1024
// bytes (as the download engine makes them), and in the same iteration with curl's command line from the same
// server. The counters give both rates and their ratio (stand-in / curl). --size_mb=N sets the file's size (100 by
// default).
#include "inet/WinInet.h"

#include "BenchmarkRun.h"
#include "LoopbackHttpServer.h"
#include "TestAuthority.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr DWORD kReadSize = 1024;
constexpr double kMegabyte = 1024.0 * 1024.0;

size_t g_sizeMb = 100;

struct Servers
{
    TestAuthority authority;
    std::unique_ptr<LoopbackHttpServer> plain;
    std::unique_ptr<LoopbackHttpServer> tls;
    size_t size = 0;

    Servers()
    {
        size = g_sizeMb * 1024 * 1024;
        std::string file(size, 0);
        for (size_t i = 0; i < size; ++i)
            file[i] = static_cast<char>(i * 131 % 251);
        const TestAuthority::Server certificate = authority.Issue("bench", "127.0.0.1");
        plain = std::make_unique<LoopbackHttpServer>();
        tls = std::make_unique<LoopbackHttpServer>(LoopbackHttpServer::Tls{certificate});
        plain->ServeFile("/large.bin", file);
        tls->ServeFile("/large.bin", file);
        setenv("SSL_CERT_FILE", authority.AuthorityFile().c_str(), 1);
    }
};

Servers& TheServers()
{
    static Servers servers;
    return servers;
}

// Seconds the stand-in takes for the whole file; negative on a failure.
double FetchThroughStandIn(uint16_t port, bool secure, size_t expected)
{
    const auto start = std::chrono::steady_clock::now();
    HINTERNET internet = InternetOpenW(u"InetBench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection =
        InternetConnectW(internet, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/large.bin", nullptr, nullptr, nullptr,
                                         secure ? INTERNET_FLAG_SECURE : 0, 0);
    size_t total = 0;
    bool ok = HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    char buffer[kReadSize];
    DWORD got = 0;
    while (ok && (ok = InternetReadFile(request, buffer, sizeof(buffer), &got)) && got > 0)
        total += got;
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return ok && total == expected ? took.count() : -1.0;
}

// How long curl may take for the file: a minute, and a second more for every MiB, so that only a stuck download (it
// runs at hundreds of MiB/s on loopback) reaches the bound.
int CurlSecondsAllowed()
{
    return 60 + static_cast<int>(g_sizeMb);
}

// curl's own measure of its download rate in bytes per second; negative on a failure or when curl ran out of time.
double CurlRate(const std::string& url, const std::string& authorityFile)
{
    const std::string command = "curl -s --max-time " + std::to_string(CurlSecondsAllowed()) +
                                " --noproxy '*' --cacert '" + authorityFile +
                                "' -o /dev/null -w '%{speed_download}' '" + url + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1.0;
    char output[64] = {};
    const size_t length = std::fread(output, 1, sizeof(output) - 1, pipe);
    output[length] = 0;
    return pclose(pipe) == 0 ? std::atof(output) : -1.0;
}

void Download(benchmark::State& state, bool secure)
{
    Servers& servers = TheServers();
    LoopbackHttpServer& server = secure ? *servers.tls : *servers.plain;
    double standInSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        const double seconds = FetchThroughStandIn(server.Port(), secure, servers.size);
        const double curlRate = CurlRate(server.Address("/large.bin"), servers.authority.AuthorityFile());
        if (seconds < 0) {
            state.SkipWithError("the download through the stand-in failed");
            return;
        }
        if (curlRate <= 0) {
            state.SkipWithError("curl's download failed or did not end within its --max-time");
            return;
        }
        state.SetIterationTime(seconds);
        standInSeconds += seconds;
        curlSeconds += static_cast<double>(servers.size) / curlRate;
    }
    const double bytes = static_cast<double>(servers.size) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["stand_in_MBps"] = bytes / standInSeconds / kMegabyte;
    state.counters["curl_MBps"] = bytes / curlSeconds / kMegabyte;
    state.counters["ratio"] = curlSeconds / standInSeconds;
}

void Plain(benchmark::State& state)
{
    Download(state, false);
}

void Tls(benchmark::State& state)
{
    Download(state, true);
}

BENCHMARK(Plain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tls)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--size_mb=", 10) == 0)
            g_sizeMb = std::strtoul(argv[i] + 10, nullptr, 10);
    return RunBenchmarks(argc, argv);
}
