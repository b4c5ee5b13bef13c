/*
 * Base64 through OpenSSL. Encoding is one call over the whole buffer, while decoding strips white
 * space and runs OpenSSL's streaming decoder once over what is left.
 */
#include "mortar/Base64.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct EncodeContextFree
{
    void operator()(EVP_ENCODE_CTX* context) const { EVP_ENCODE_CTX_free(context); }
};

QByteArray WithoutBlanks(const QString& text)
{
    QByteArray kept;
    kept.reserve(text.size());
    // Non-ASCII characters become '!', which is not a Base64 character, so such text fails to
    // decode.
    for (const QChar c : text) {
        if (!c.isSpace())
            kept.append(static_cast<char>(c.unicode() < 0x80 ? c.unicode() : '!'));
    }
    return kept;
}

} // namespace

QString lutBase64Encode(const void* data, size_t length)
{
    if (length == 0)
        return {};
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. For 5 bytes this is 4*2+1 = 9, and truncate keeps the 8 characters
    // written.
    QByteArray encoded(static_cast<qsizetype>(4 * ((length + 2) / 3) + 1), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                        static_cast<const unsigned char*>(data), static_cast<int>(length));
    encoded.truncate(written);
    return QString::fromLatin1(encoded);
}

QByteArray lutBase64Decode(const QString& text)
{
    const QByteArray input = WithoutBlanks(text);
    if (input.isEmpty())
        return {};
    const std::unique_ptr<EVP_ENCODE_CTX, EncodeContextFree> context(EVP_ENCODE_CTX_new());
    if (!context)
        return {};
    EVP_DecodeInit(context.get());
    // Three bytes per four characters plus room for a partial group, so 8 characters get 9 bytes.
    QByteArray decoded(input.size() / 4 * 3 + 3, '\0');
    int written = 0;
    if (EVP_DecodeUpdate(context.get(), reinterpret_cast<unsigned char*>(decoded.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()), static_cast<int>(input.size())) < 0)
        return {};
    int last = 0;
    if (EVP_DecodeFinal(context.get(), reinterpret_cast<unsigned char*>(decoded.data()) + written, &last) < 0)
        return {};
    decoded.truncate(written + last);
    return decoded;
}
