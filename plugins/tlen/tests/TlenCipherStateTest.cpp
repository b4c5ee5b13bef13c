/*
 * Checks TlenCipherState against known AES-128 vectors and against OpenSSL's CBC mode. The state
 * holds a session key, whose schedule AesSetKey builds, and two chains. CbcEncryptBlock carries
 * sendChain from block to block and the decrypt calls carry receiveChain, so packets sent one
 * after another form a single CBC stream. The tests draw keys and IVs with FillRandom16, then
 * compare wire bytes and plain text in both directions.
 */
#include "TlenCipherState.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

namespace {

QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

TlenCipherState::Block FromHex(const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    TlenCipherState::Block block{};
    // The hex must give at least 16 bytes, because memcpy copies a whole block whatever the parsed
    // length.
    std::memcpy(block.data(), bytes.constData(), block.size());
    return block;
}

// AES-128-CBC without padding as OpenSSL computes it.
QByteArray OpenSslCbc(bool encrypt, const TlenCipherState::Block& key, const TlenCipherState::Block& iv,
                      const QByteArray& input)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context, 0);
    // The output has 16 spare bytes and is then cut to the length CipherUpdate reports. With
    // padding off and whole-block inputs, that length equals the input's length.
    QByteArray output(input.size() + 16, '\0');
    int length = 0;
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(output.data()), &length,
                     reinterpret_cast<const unsigned char*>(input.constData()), static_cast<int>(input.size()));
    EVP_CIPHER_CTX_free(context);
    output.truncate(length);
    return output;
}

QByteArray RandomBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace

TEST(TlenCipherState, Fips197ExampleBothWays)
{
    TlenCipherState state;
    state.sessionKey = FromHex("000102030405060708090a0b0c0d0e0f");
    // AesSetKey must follow every change of sessionKey. The second key below checks that the
    // schedule is rebuilt rather than kept.
    state.AesSetKey();
    const TlenCipherState::Block plain = FromHex("00112233445566778899aabbccddeeff");
    TlenCipherState::Block cipher{};
    state.AesEncryptBlock(plain.data(), cipher.data());
    EXPECT_EQ(Bytes(cipher.data(), 16).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
    TlenCipherState::Block back{};
    state.AesDecryptBlock(cipher.data(), back.data());
    EXPECT_EQ(back, plain);

    state.sessionKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    state.AesSetKey();
    const TlenCipherState::Block appendix = FromHex("3243f6a8885a308d313198a2e0370734");
    state.AesEncryptBlock(appendix.data(), cipher.data());
    EXPECT_EQ(Bytes(cipher.data(), 16).toHex(), QByteArray("3925841d02dc09fbdc118597196a0b32"))
        << "a second key rebuilds the schedule";
}

TEST(TlenCipherState, ChainsAgreeWithOpenSslAcrossPackets)
{
    // The fixed seed 141 makes packet sizes and contents repeat from run to run; the keys and IVs
    // still come from FillRandom16.
    QRandomGenerator random(141);
    for (int round = 0; round < 50; ++round) {
        TlenCipherState sender;
        TlenCipherState receiver;
        ASSERT_TRUE(TlenCipherState::FillRandom16(sender.sessionKey.data()));
        ASSERT_TRUE(TlenCipherState::FillRandom16(sender.sendChain.data()));
        const TlenCipherState::Block iv = sender.sendChain;
        sender.AesSetKey();
        receiver.sessionKey = sender.sessionKey;
        // The receiver starts its chain from the sender's IV, as the other end of the stream
        // would.
        receiver.receiveChain = iv;
        receiver.AesSetKey();

        // Packets one after the other give the bytes of one long packet.
        QByteArray wire;
        QByteArray plain;
        for (int packet = 0; packet < 4; ++packet) {
            // Draws 1 to 19 blocks, that is 16 to 304 bytes, because bounded's upper limit is
            // exclusive.
            QByteArray text = RandomBytes(random, 16 * random.bounded(1, 20));
            plain += text;
            for (qsizetype at = 0; at < text.size(); at += 16) {
                auto* block = reinterpret_cast<uint8_t*>(text.data() + at);
                // Encrypts in place: input and output are the same block. sendChain moves on to
                // this cipher block for the next call, even across packets.
                sender.CbcEncryptBlock(block, block);
            }
            wire += text;
        }
        ASSERT_EQ(wire, OpenSslCbc(true, sender.sessionKey, iv, plain));

        QByteArray decrypted(wire.size(), '\0');
        for (qsizetype at = 0; at < wire.size(); at += 16)
            receiver.CbcDecryptBlock(reinterpret_cast<const uint8_t*>(wire.constData() + at),
                                     reinterpret_cast<uint8_t*>(decrypted.data() + at));
        EXPECT_EQ(decrypted, plain);
        // After decryption the receive chain holds the last cipher block, ready for the next
        // packet.
        EXPECT_EQ(Bytes(receiver.receiveChain.data(), 16), wire.right(16));
        EXPECT_EQ(OpenSslCbc(false, sender.sessionKey, iv, wire), plain);

        // The same wire in pieces of any number of blocks through the interleaved decryption.
        TlenCipherState pieces = receiver;
        pieces.receiveChain = iv;
        QByteArray inPlace = wire;
        for (qsizetype at = 0; at < inPlace.size();) {
            // Takes 1 to 10 blocks but never goes past the end: with 3 blocks left and 7 drawn, 3
            // are taken.
            const qsizetype blocks = std::min<qsizetype>(random.bounded(1, 11), (inPlace.size() - at) / 16);
            pieces.CbcDecrypt(reinterpret_cast<uint8_t*>(inPlace.data() + at), static_cast<size_t>(blocks));
            at += 16 * blocks;
        }
        EXPECT_EQ(inPlace, plain);
        EXPECT_EQ(pieces.receiveChain, receiver.receiveChain);
    }
}

TEST(TlenCipherState, DecryptingInPlaceGivesWhatASeparateOutputGets)
{
    TlenCipherState a;
    a.sessionKey = FromHex("00112233445566778899aabbccddeeff");
    a.receiveChain = FromHex("0f0e0d0c0b0a09080706050403020100");
    a.AesSetKey();
    TlenCipherState b = a;
    TlenCipherState::Block block = FromHex("6a84867cd77e12ad07ea1be895c53fa3");
    const TlenCipherState::Block received = block;
    TlenCipherState::Block separate{};
    b.CbcDecryptBlock(block.data(), separate.data());
    // Decrypting into the input buffer must keep the cipher block for the chain before writing
    // over it. b, which decrypts into a separate output, is the reference.
    a.CbcDecryptBlock(block.data(), block.data());
    EXPECT_EQ(block, separate);
    // The chain takes the received cipher block, not the plain text written over it.
    EXPECT_EQ(a.receiveChain, received);
}

TEST(TlenCipherState, KeysAndIvsAreDrawnAnew)
{
    // 64 draws of 16 bytes each; any two alike would show a fixed or repeating source.
    std::vector<TlenCipherState::Block> drawn(64);
    for (TlenCipherState::Block& block : drawn)
        ASSERT_TRUE(TlenCipherState::FillRandom16(block.data()));
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]);
}
