// A proxy's answers during the negotiation of a tunnel, which the proxy (or anyone between it and us) writes. The
// first byte picks the answer expected (SOCKS 4 reply, SOCKS 5 method, authentication or reply, HTTP CONNECT reply),
// the rest is what arrived so far.
//
// Checks: an answer still waiting for bytes claims nothing; a complete one lies within the bytes received and is not
// empty (the socket layer drops its length and reads on, so an empty one would never end); it ends exactly at its
// length, being read the same from those bytes alone and still waiting one byte short of them.
#include "FuzzFail.h"
#include "ProxyAnswer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr ProxyStage kStages[] = {ProxyStage::Socks4Reply, ProxyStage::Socks5Method, ProxyStage::Socks5Auth,
                                  ProxyStage::Socks5Reply, ProxyStage::HttpReply};

bool SameAnswer(const ProxyAnswer& a, const ProxyAnswer& b)
{
    return a.complete == b.complete && a.malformed == b.malformed && a.length == b.length && a.value == b.value &&
           a.offersBasic == b.offersBasic;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const ProxyStage stage = kStages[data[0] % std::size(kStages)];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    const ProxyAnswer answer = ReadProxyAnswer(stage, bytes);
    if (!answer.complete) {
        if (answer.malformed || answer.length != 0 || answer.value != 0 || answer.offersBasic)
            Fail("an answer waiting for more bytes claims a result");
        return 0;
    }
    if (answer.malformed)
        return 0;
    if (answer.length <= 0 || answer.length > bytes.size())
        Fail("a complete answer is empty or longer than the bytes received");
    if (!SameAnswer(ReadProxyAnswer(stage, bytes.left(answer.length)), answer))
        Fail("an answer depends on the bytes after it");
    if (ReadProxyAnswer(stage, bytes.left(answer.length - 1)).complete)
        Fail("an answer is complete before its end");
    return 0;
}
