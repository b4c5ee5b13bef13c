// The Tlen stream as a server (or anyone on the way) may send it: bytes in chunks, in the clear or, once keyed,
// encrypted. The input's first byte chooses the mode and the chunk size; the rest is the stream. Keyed, the input is
// encrypted on the server's chain first, so that the plug-in's receive chain reads it back.
//
// File-transfer elements (`f`) go on to the account's transfers; every offer is refused, so that no input leads to a
// connection. Avatar tokens and picture notices go on to the account's avatars and pictures; no picture is pending
// and the account fetches no avatars, so that no input leads to a connection either.
//
// Checks: nothing crashes or grows without bound, and every packet handed to the host (data received, phase 2) is
// made of whole elements.
#include "FuzzFail.h"
#include "FakeHost.h"

#include "Avatars.h"
#include "PictureTransfer.h"
#include "TlenSession.h"
#include "TlenTransfers.h"

#include "XmlBalanceCheck.h"
#include "zaq/zaqTransfer.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "TlenReceiveFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Application();
    if (size == 0)
        return 0;
    const bool keyed = (data[0] & 0x80) != 0;
    const qsizetype chunk = 1 + (data[0] & 0x7F);
    QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    FakeHost host;
    host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("ala@tlen.pl");
    host.strings[QStringLiteral("Tlen/Pass")] = QStringLiteral("x");
    host.ints[QStringLiteral("Tlen/Avatar/Enable")] = 0;
    host.answers[QStringLiteral("ZAQ/FTAskForConfirmation")] = ZAQ_TRANSFER_ANSWER_NO;
    CTlenTransfers transfers({});
    CTlenSession::Environment environment;
    environment.filePacket = [&transfers](const CXmlElement& element) { transfers.OnFilePacket(element); };
    environment.readDispatched = [&transfers] { transfers.OnReadDispatched(); };
    CAvatars avatars({});
    CPictureTransfer pictures({});
    environment.avatars = &avatars;
    environment.pictures = &pictures;
    environment.netId = 1;
    environment.clock = [] { return int64_t(1700000000); };
    CTlenSession session(std::move(environment));
    const zaqNetEvent connected{sizeof(zaqNetEvent), zaqNetConnected, nullptr, 0, u"Tlen/Socket/1", 0};
    session.OnSocketEvent(&connected, 0);
    if (keyed) {
        TlenCipherState& cipher = session.Stream().Cipher();
        cipher.sessionKey.fill(0x42);
        cipher.receiveChain.fill(0x17);
        cipher.AesSetKey();
        TlenCipherState server = cipher;
        server.sendChain = cipher.receiveChain;
        if (stream.size() % 16 != 0)
            stream.append(16 - stream.size() % 16, '\0');
        for (qsizetype at = 0; at < stream.size(); at += 16) {
            auto* block = reinterpret_cast<uint8_t*>(stream.data() + at);
            server.CbcEncryptBlock(block, block);
        }
        session.encryptionOn = true;
    }
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const QByteArray piece = stream.mid(at, chunk);
        const zaqNetData bytes{sizeof(zaqNetData), static_cast<int32_t>(piece.size()),
                               reinterpret_cast<const uint8_t*>(piece.constData())};
        const zaqNetEvent received{sizeof(zaqNetEvent), zaqNetDataReceived, nullptr, 0, u"Tlen/Socket/1", 0};
        session.OnSocketEvent(&received, reinterpret_cast<intptr_t>(&bytes));
        if (session.Stream().Pending().size() > CTlenStream::kMaxPendingBytes)
            Fail("the pending text outgrew its bound");
    }
    for (const FakeHost::Event& event : host.events)
        if (event.type == zaqEventDataReceived && event.phase == zaqPhaseAfter &&
            !CXmlBalanceCheck().IsComplete(event.packet))
            Fail("a packet that is no whole XML was handed on");
    return 0;
}
