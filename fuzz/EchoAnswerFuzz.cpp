// The address-echo service's answer: whatever it sends, an accepted address is a dotted IPv4 literal of four numbers
// up to 255, and nothing else changes the address kept.
#include "EchoAnswer.h"
#include "FuzzFail.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString address = QStringLiteral("kept");
    if (!AcceptEchoAnswer(answer, address)) {
        if (address != u"kept")
            Fail(QStringLiteral("a refused answer changed the address"));
        return 0;
    }
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol ||
        parsed.toString() != address)
        Fail(QStringLiteral("an accepted address is no IPv4 literal: ") + address);
    return 0;
}
