#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

struct evp_pkey_st;

// The server's RSA key pair, made once when the server starts. Clients wrap their session key with its public half
// (raw RSA, no padding) and send the result in hexadecimal; the server unwraps it with the private half.
class ServerKey
{
public:
    explicit ServerKey(int bits);
    ~ServerKey();

    ServerKey(const ServerKey&) = delete;
    ServerKey& operator=(const ServerKey&) = delete;

    bool IsValid() const { return m_key != nullptr; }
    // The public exponent and the modulus in lower-case hexadecimal, as the stream's opening carries them.
    QByteArray ExponentHex() const { return m_exponentHex; }
    QByteArray ModulusHex() const { return m_modulusHex; }
    // The 16-byte session key from its wrapped form; nothing when the text is not hexadecimal, is not below the
    // modulus, or does not unwrap to a number below 2^128.
    std::optional<QByteArray> Unwrap(const QByteArray& wrappedHex) const;

private:
    evp_pkey_st* m_key = nullptr;
    QByteArray m_exponentHex;
    QByteArray m_modulusHex;
};

// Bytes from OpenSSL's generator.
QByteArray RandomBytes(int count);
// A number in hexadecimal (either case, no prefix, leading zeros allowed) as COUNT big-endian bytes; nothing when the
// text is not hexadecimal or the number needs more bytes.
std::optional<QByteArray> HexToBytes(const QByteArray& hex, int count);
