/*
 * Converts between Unicode text and ISO-8859-2 bytes through one table built from iconv. On top of
 * that conversion it builds and reads the URL-encoded wire form and computes the password hash and
 * the SHA-1 login digest.
 */
#include "TlenWire.h"

#include <QHash>

#include <openssl/sha.h>

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Unicode characters of ISO-8859-2, by byte, as iconv knows them.
QHash<char16_t, char> MakeIso88592Table()
{
    // Each byte from 1 to 255 is converted on its own and stored by its UTF-16 unit. Byte 0 and
    // any byte iconv refuses get no entry. If iconv_open fails the table stays empty, so every
    // character later becomes "?".
    QHash<char16_t, char> table;
    iconv_t codec = iconv_open("UTF-16LE", "ISO-8859-2");
    if (codec == reinterpret_cast<iconv_t>(-1))
        return table;
    for (int byte = 1; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char16_t out = 0;
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(&out);
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        if (iconv(codec, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1))
            table.insert(out, in);
    }
    iconv_close(codec);
    return table;
}

const QHash<char16_t, char>& Iso88592Table()
{
    // The table is built once, on first use, and the initialisation of the local static is
    // thread-safe.
    static const QHash<char16_t, char> table = MakeIso88592Table();
    return table;
}

bool TravelsUnencoded(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_' || byte == '.';
}

} // namespace

QByteArray ToIso88592(const QString& text)
{
    const QHash<char16_t, char>& table = Iso88592Table();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar character : text)
        bytes.append(table.value(character.unicode(), '?'));
    return bytes;
}

QString EncodeWireText(const QString& text)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    QString encoded;
    // Example: "a b/ł" gives "a+%2F%B3": a as it is, the blank as +, / as byte 0x2F and ł as
    // ISO-8859-2 byte 0xB3.
    for (char signedByte : ToIso88592(text)) {
        const auto byte = static_cast<unsigned char>(signedByte);
        if (TravelsUnencoded(byte)) {
            encoded.append(QLatin1Char(static_cast<char>(byte)));
        } else if (byte == ' ') {
            encoded.append(QLatin1Char('+'));
        } else {
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(kHexDigits[byte >> 4]));
            encoded.append(QLatin1Char(kHexDigits[byte & 15]));
        }
    }
    return encoded;
}

QString DecodeWireText(const QString& text)
{
    // Literal "+" becomes a blank before percent decoding, so an encoded "%2B" still reads back as
    // "+".
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toLatin1().replace('+', ' '));
    QString decoded;
    decoded.reserve(bytes.size());
    const QHash<char16_t, char>& table = Iso88592Table();
    for (char byte : bytes)
        decoded.append(QChar(table.key(byte, u'?')));
    return decoded;
}

QByteArray TlenPasswordHash(const QByteArray& password)
{
    uint32_t a = 0x50305735;
    uint32_t b = 0x12345671;
    uint32_t add = 7;
    for (char byte : password) {
        if (byte == ' ' || byte == '\t')
            continue;
        // The cast chain sign-extends bytes from 0x80 up, so 0xB3 becomes 0xFFFFFFB3. All the
        // unsigned arithmetic wraps modulo 2^32.
        const auto value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
        a ^= ((a & 63) + add) * value + (a << 8);
        b += (b << 8) ^ a;
        add += value;
    }
    char text[17];
    // Clearing the top bit keeps each word in 31 bits, so each is at most eight hex digits. The
    // 17-byte buffer leaves room for the NUL, which the returned 16 bytes leave out.
    std::snprintf(text, sizeof(text), "%08x%08x", a & 0x7fffffffu, b & 0x7fffffffu);
    return QByteArray(text, 16);
}

QByteArray TlenLoginDigest(const QByteArray& sessionId, const QByteArray& password)
{
    const QByteArray input = sessionId + TlenPasswordHash(password);
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(input.constData()), static_cast<size_t>(input.size()), digest.data());
    return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<qsizetype>(digest.size())).toHex();
}
