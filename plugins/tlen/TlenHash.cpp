/*
 * Turns a password into a 16-hex-digit hash, then the login digest: the SHA-1 of the session id
 * followed by that hash.
 */
#include "TlenHash.h"

#include "mortar/Sha1.h"

#include <cstdint>
#include <cstdio>

QByteArray TlenHash(const QByteArray& password)
{
    uint32_t a = 1345345333u;
    uint32_t b = 0x12345671u;
    uint32_t add = 7;
    for (const char c : password) {
        // Spaces and tabs leave the hash unchanged.
        if (c == ' ' || c == '\t')
            continue;
        // Sign-extends the char, so a byte above 127 gives a value near 2^32; the arithmetic wraps
        // modulo 2^32.
        const auto value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        a ^= ((a & 63) + add) * value + (a << 8);
        b += (b << 8) ^ a;
        add += value;
    }
    char text[17];
    // Each half is masked to 31 bits and printed as exactly eight digits.
    std::snprintf(text, sizeof(text), "%08x%08x", a & 0x7FFFFFFFu, b & 0x7FFFFFFFu);
    return QByteArray(text, 16);
}

QByteArray DigestInput(const QByteArray& password, const QByteArray& sessionId)
{
    return sessionId + TlenHash(password);
}

QByteArray AuthDigest(const QByteArray& password, const QByteArray& sessionId)
{
    const QByteArray input = DigestInput(password, sessionId);
    return lutSHA1(input.constData(), static_cast<size_t>(input.size())).toLatin1();
}
