/*
 * Form-value URL encoding and its inverse: the encoder keeps letters, digits and "-_." and turns
 * every other byte into '+' or "%XX". The two decoders undo that one character at a time. The wide
 * decoder also gathers the bytes of consecutive escapes into a run that is read as UTF-8 once a
 * plain character or the end of the text arrives.
 */
#include "UrlCodec.h"

namespace {

// Plain char ranges, so a byte above 0x7f fails every test whether char is signed or not, and is
// escaped.
bool StaysAsItIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// -1 marks a character that is no hexadecimal digit; callers test for >= 0 before using the value.
int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray lutURLEncodeA(const QByteArray& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (StaysAsItIs(c)) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // Unsigned, so the byte 0xE9 splits into the digits 14 and 9 and gives "%E9" instead
            // of a shift of a negative value.
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

QByteArray lutURLDecodeA(const QByteArray& bytes)
{
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '+') {
            decoded += ' ';
            continue;
        }
        // i + 2 < size means both digits lie inside the array; "%4" at the end or "%zz" falls
        // through to the plain copy and keeps its '%'.
        if (c == '%' && i + 2 < bytes.size() && HexValue(bytes[i + 1]) >= 0 && HexValue(bytes[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(bytes[i + 1]) * 16 + HexValue(bytes[i + 2]));
            i += 2;
            continue;
        }
        decoded += c;
    }
    return decoded;
}

QString lutURLDecode(const QString& text)
{
    QString decoded;
    QByteArray pending;
    // A multibyte sequence such as "%C4%85" is decoded as one character only because its bytes
    // wait here together until the flush.
    const auto flush = [&decoded, &pending] {
        decoded += QString::fromUtf8(pending);
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%' && i + 2 < text.size() && HexValue(text[i + 1].unicode()) >= 0 &&
            HexValue(text[i + 2].unicode()) >= 0) {
            pending += static_cast<char>(HexValue(text[i + 1].unicode()) * 16 + HexValue(text[i + 2].unicode()));
            i += 2;
            continue;
        }
        // Flushed before the plain character so that the decoded run keeps its place in front of
        // it.
        flush();
        decoded += c == u'+' ? QChar(u' ') : QChar(c);
    }
    // Escapes at the very end of the text are still pending here.
    flush();
    return decoded;
}
