/*
 * Reads a proxy's answer for one negotiation stage from the bytes received so far. Each reader
 * answers in one of three ways: an empty ProxyAnswer (not complete) while bytes are still short,
 * Complete with the answer's length and value once it is whole, or Malformed when the bytes cannot
 * be that answer. Because `length` marks where the answer ends, any bytes after it are not part of
 * the answer.
 */
#include "ProxyAnswer.h"

#include <QList>

namespace {

constexpr unsigned char kSocks4Granted = 0x5A;
constexpr char kSocks5AddressIpv4 = 1;
constexpr char kSocks5AddressName = 3;
constexpr char kSocks5AddressIpv6 = 4;
constexpr qsizetype kIpv4Length = 4;
constexpr qsizetype kIpv6Length = 16;
constexpr qsizetype kPortLength = 2;

ProxyAnswer Complete(qsizetype length, int value)
{
    ProxyAnswer answer;
    answer.complete = true;
    answer.length = length;
    answer.value = value;
    return answer;
}

ProxyAnswer Malformed()
{
    ProxyAnswer answer;
    answer.complete = true;
    answer.malformed = true;
    return answer;
}

// At least 5 bytes are needed so that the name-length byte at index 4 can be read. For example, a
// name "ab" has bytes[4] = 2, so addressLength is 3 and the length is 4 + 3 + 2 = 9.
ProxyAnswer ReadSocks5Reply(const QByteArray& bytes)
{
    if (bytes.size() < 5)
        return {};
    qsizetype addressLength = 0;
    switch (bytes[3]) {
    case kSocks5AddressIpv4:
        addressLength = kIpv4Length;
        break;
    case kSocks5AddressIpv6:
        addressLength = kIpv6Length;
        break;
    case kSocks5AddressName:
        addressLength = 1 + static_cast<unsigned char>(bytes[4]);
        break;
    default:
        return Malformed();
    }
    const qsizetype length = 4 + addressLength + kPortLength;
    if (bytes.size() < length)
        return {};
    // The value is 1 only when the result byte is 0; any other result gives 0.
    return Complete(length, bytes[1] == 0 ? 1 : 0);
}

ProxyAnswer ReadHttpReply(const QByteArray& bytes)
{
    // Nothing is read until the empty line arrives. The length counts the four bytes of
    // "\r\n\r\n", so "HTTP/1.1 200 Connection established\r\n\r\n" has end 35 and length 39.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return {};
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    bool isNumber = false;
    // A status line with fewer than two fields, or without an "HTTP/1." version, leaves isNumber
    // false and so becomes Malformed, as does a second field that is not a number.
    const int status =
        statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1.") ? statusLine[1].toInt(&isNumber) : 0;
    if (!isNumber)
        return Malformed();
    ProxyAnswer answer = Complete(end + 4, status);
    // Every line is lowered first, so both the header name and "basic" match in any case. The word
    // "basic" anywhere on a Proxy-Authenticate line counts.
    for (const QByteArray& line : lines) {
        const QByteArray lower = line.toLower();
        if (lower.startsWith("proxy-authenticate:") && lower.contains("basic"))
            answer.offersBasic = true;
    }
    return answer;
}

} // namespace

ProxyAnswer ReadProxyAnswer(ProxyStage stage, const QByteArray& bytes)
{
    switch (stage) {
    case ProxyStage::Socks4Reply:
        // Only 0x5A counts as granted; every other result code gives 0.
        return bytes.size() < 8 ? ProxyAnswer{}
                                : Complete(8, static_cast<unsigned char>(bytes[1]) == kSocks4Granted ? 1 : 0);
    case ProxyStage::Socks5Method:
        // The chosen method byte is passed through as it is, so 0xFF stays 255.
        return bytes.size() < 2 ? ProxyAnswer{} : Complete(2, static_cast<unsigned char>(bytes[1]));
    case ProxyStage::Socks5Auth:
        return bytes.size() < 2 ? ProxyAnswer{} : Complete(2, bytes[1] == 0 ? 1 : 0);
    case ProxyStage::Socks5Reply:
        return ReadSocks5Reply(bytes);
    case ProxyStage::HttpReply:
        return ReadHttpReply(bytes);
    }
    // This is reached only for a stage value outside the enum.
    return Malformed();
}
