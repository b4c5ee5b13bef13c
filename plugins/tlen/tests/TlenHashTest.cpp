/*
 * Checks the Tlen password hash and the login digest built from it: fixed known hashes, the
 * 16-digit lowercase shape of every hash of random passwords, and the digest as SHA-1 of the
 * session id followed by the hash. A local helper over OpenSSL's SHA1 gives the reference digest,
 * and the FIPS vectors check lutSHA1 directly.
 */
#include "TlenHash.h"

#include "mortar/Sha1.h"

#include <QRandomGenerator>

#include <openssl/sha.h>

#include <gtest/gtest.h>

namespace {

// Reference digest from OpenSSL, independent of the code under test, as 40 lowercase hex digits.
QByteArray OpenSslSha1Hex(const QByteArray& bytes)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()), digest);
    return QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toHex();
}

} // namespace

TEST(TlenHash, KnownPasswordsAndSignedBytes)
{
    EXPECT_EQ(TlenHash("test"), QByteArray("378b243e220ca493"));
    EXPECT_EQ(TlenHash("\xE6"), QByteArray("606779dd66655f4e")) << "0xE6 enters as -26";
    // Spaces and tabs anywhere in the password are skipped, so they leave the hash unchanged.
    EXPECT_EQ(TlenHash(" t\te s t "), TlenHash("test"));
    // A password of nothing but whitespace hashes like the empty one.
    EXPECT_EQ(TlenHash(" \t \t"), TlenHash(""));
}

TEST(TlenHash, IsAlwaysSixteenLowerCaseDigitsOfTwo31BitWords)
{
    // The fixed seed makes the 200 random passwords the same on every run.
    QRandomGenerator random(41);
    for (int round = 0; round < 200; ++round) {
        QByteArray password(static_cast<qsizetype>(random.bounded(1, 40)), '\0');
        for (char& c : password)
            c = static_cast<char>(random.bounded(1, 256));
        const QByteArray hash = TlenHash(password);
        ASSERT_EQ(hash.size(), 16);
        EXPECT_EQ(hash, hash.toLower());
        // Each 8-digit half, read as base 16, must stay below 0x80000000, that is, fit in 31 bits.
        EXPECT_LT(hash.left(8).toUInt(nullptr, 16), 0x80000000u);
        EXPECT_LT(hash.mid(8).toUInt(nullptr, 16), 0x80000000u);
    }
}

TEST(AuthDigest, IsSha1OfTheWholeSessionIdAndTheHash)
{
    // Session ids from empty to 2000 bytes, so the digest input ranges from the bare hash to many
    // SHA-1 blocks.
    for (const QByteArray& session : {QByteArray("8a7b6c5d"), QByteArray(""), QByteArray(24, 'i'),
                                      QByteArray(100, 'x') + "tail", QByteArray(2000, '7')}) {
        SCOPED_TRACE(session.size());
        EXPECT_EQ(DigestInput("hasło", session), session + TlenHash("hasło"));
        const QByteArray digest = AuthDigest("hasło", session);
        EXPECT_EQ(digest, OpenSslSha1Hex(session + TlenHash("hasło")));
        EXPECT_EQ(digest.size(), 40);
    }
    EXPECT_NE(AuthDigest("password", QByteArray(30, 'i')), AuthDigest("other", QByteArray(30, 'i')))
        << "a long session id keeps the password in the digest";
}

TEST(AuthDigest, Sha1AgreesWithTheFipsVectorsAcrossTheBlockBorder)
{
    const struct
    {
        QByteArray message;
        QByteArray digest;
    } vectors[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {QByteArray(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [message, digest] : vectors)
        EXPECT_EQ(lutSHA1(message.constData(), static_cast<size_t>(message.size())).toLatin1(), digest);
    // Texts that end inside a block, fill it up to the length field, fill it exactly, and spill over.
    for (const int length : {39, 40, 48, 55, 56, 63, 64, 65, 119, 120}) {
        // The hash adds 16 bytes, so the digest input is exactly `length` long; 55 is the longest
        // text whose padding and 8-byte length field still fit one 64-byte block, and 56 pushes
        // them into a second.
        const QByteArray session(length - 16, 'q');
        EXPECT_EQ(AuthDigest("p", session), OpenSslSha1Hex(session + TlenHash("p"))) << length;
    }
}
