// The Tlen stream's costs beside what a library does with the same work, in the same iterations:
// - Chains: packets of 64 B, 1 KiB and 16 KiB through the plug-in's AES-128-CBC send and receive chains, and through
//   OpenSSL's aes-128-cbc (EVP, no padding, one context per direction). Hardware AES is switched off in OpenSSL
//   (OPENSSL_ia32cap) unless --hardware-aes is given, so that both sides compute the cipher in software.
// - Roster: a roster answer of 5,000 items handed in chunks of 1,400 bytes to the receive path (collecting, checking
//   for whole XML, parsing, dispatching into the roster), beside one parse of the whole answer with CXmlParser.
// The counter `ratio` is the plug-in's rate over the library's (higher is better; 1 means as fast).
#include "BenchmarkRun.h"
#include "FakeHost.h"

#include "RosterStore.h"
#include "TlenSession.h"

#include "XmlParser.h"

#include <QCoreApplication>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct OpenSslChain
{
    OpenSslChain(const uint8_t* key, const uint8_t* iv, bool encrypt)
    {
        context = EVP_CIPHER_CTX_new();
        EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(context, 0);
    }
    ~OpenSslChain() { EVP_CIPHER_CTX_free(context); }
    void Run(uint8_t* data, int length)
    {
        int written = 0;
        EVP_CipherUpdate(context, data, &written, data, length);
    }
    EVP_CIPHER_CTX* context;
};

// Runs `packet` once through `chain` as the stream does: a block at a time out, the whole packet in.
void RunOurs(TlenCipherState& chain, uint8_t* bytes, size_t size, bool encrypt)
{
    if (!encrypt) {
        chain.CbcDecrypt(bytes, size / 16);
        return;
    }
    for (size_t at = 0; at < size; at += 16)
        chain.CbcEncryptBlock(bytes + at, bytes + at);
}

// Whether a packet of `size` bytes comes out of our chain as it comes out of OpenSSL's, both started from `start`.
bool SameAsOpenSsl(const TlenCipherState& start, size_t size, bool encrypt)
{
    TlenCipherState ours = start;
    OpenSslChain library(start.sessionKey.data(), start.sendChain.data(), encrypt);
    std::string mine(size, 'x');
    std::string theirs = mine;
    RunOurs(ours, reinterpret_cast<uint8_t*>(mine.data()), size, encrypt);
    library.Run(reinterpret_cast<uint8_t*>(theirs.data()), static_cast<int>(size));
    return mine == theirs;
}

void Chains(benchmark::State& state, bool encrypt)
{
    const auto size = static_cast<size_t>(state.range(0));
    TlenCipherState ours;
    TlenCipherState::FillRandom16(ours.sessionKey.data());
    TlenCipherState::FillRandom16(ours.sendChain.data());
    ours.receiveChain = ours.sendChain;
    ours.AesSetKey();
    if (!SameAsOpenSsl(ours, size, encrypt)) {
        state.SkipWithError("the chain does not compute what OpenSSL's does");
        return;
    }
    OpenSslChain library(ours.sessionKey.data(), ours.sendChain.data(), encrypt);
    std::string packet(size, 'x');
    auto* bytes = reinterpret_cast<uint8_t*>(packet.data());
    double oursSeconds = 0;
    double librarySeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        RunOurs(ours, bytes, size, encrypt);
        oursSeconds += Seconds(start);
        start = Clock::now();
        library.Run(bytes, static_cast<int>(size));
        librarySeconds += Seconds(start);
        benchmark::DoNotOptimize(packet.data());
    }
    const double total = static_cast<double>(size) * static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = total / oursSeconds / 1e6;
    state.counters["openssl_MBps"] = total / librarySeconds / 1e6;
    state.counters["ratio"] = librarySeconds / oursSeconds;
}

void SendChain(benchmark::State& state)
{
    Chains(state, true);
}

void ReceiveChain(benchmark::State& state)
{
    Chains(state, false);
}

QByteArray RosterAnswer(int items)
{
    QByteArray answer = "<iq type='result' id='1'><query xmlns='jabber:iq:roster'>";
    for (int i = 0; i < items; ++i)
        answer += "<item jid='kontakt" + QByteArray::number(i) + "@tlen.pl' name='Kontakt+" + QByteArray::number(i) +
                  "+%BF%F3%B3w' subscription='both'><group>Grupa+" + QByteArray::number(i % 40) + "</group></item>";
    return answer + "</query></iq>";
}

void RosterReceive(benchmark::State& state)
{
    constexpr qsizetype kChunk = 1400;
    const QByteArray answer = RosterAnswer(5000);
    double oursSeconds = 0;
    double librarySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakeHost host;
        host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("ala@tlen.pl");
        CRosterStore roster(1, {[] { return true; }, [] { return QStringLiteral("1"); },
                                [](const QString&) -> zaqResult { return 0; }});
        CTlenSession::Environment environment;
        environment.netId = 1;
        environment.roster = &roster;
        CTlenSession session(std::move(environment));
        session.streamOpen = true;
        session.loggedIn = true;
        state.ResumeTiming();

        Clock::time_point start = Clock::now();
        for (qsizetype at = 0; at < answer.size(); at += kChunk) {
            const QByteArray chunk = answer.mid(at, kChunk);
            session.Stream().OnData(reinterpret_cast<const uint8_t*>(chunk.constData()),
                                    static_cast<int32_t>(chunk.size()));
        }
        oursSeconds += Seconds(start);
        if (roster.Entries().size() != 5000)
            state.SkipWithError("the roster did not arrive whole");
        start = Clock::now();
        benchmark::DoNotOptimize(CXmlParser().Parse(answer.constData()));
        librarySeconds += Seconds(start);
    }
    state.counters["ours_ms"] = oursSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["parse_ms"] = librarySeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = librarySeconds / oursSeconds;
}

} // namespace

BENCHMARK(SendChain)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(ReceiveChain)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(RosterReceive)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bool hardwareAes = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--hardware-aes") == 0) {
            hardwareAes = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    // AES-NI (bit 57) and PCLMULQDQ (bit 33) off. OpenSSL reads the mask once, as the library loads, before main: so
    // the program starts itself again with it.
    if (!hardwareAes && std::getenv("OPENSSL_ia32cap") == nullptr) {
        setenv("OPENSSL_ia32cap", "~0x200000200000000", 1);
        execv("/proc/self/exe", argv);
    }
    QCoreApplication application(argc, argv);
    return RunBenchmarks(argc, argv);
}
