/*
 * Unit tests for the mortar helpers. They cover the Rijndael cipher against standard vectors, its
 * padding and its error results, CRC-32, SHA-1 and MD5 against known digests, the UTF-8 and
 * bounded UTF-16 conversions, XML escaping and restoring, and Base64. The Encrypt and Decrypt
 * helpers build a fresh cipher for each call and size their output for up to 16 bytes of padding.
 */
#include "mortar/Base64.h"
#include "mortar/CRC_32.h"
#include "mortar/Md5.h"
#include "mortar/Rijndael.h"
#include "mortar/Sha1.h"
#include "mortar/TextConvert.h"
#include "mortar/XmlEscape.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Test vectors are written as hexadecimal text and turned into their bytes here.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

const uint8_t* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const uint8_t*>(data.constData());
}

// The output is trimmed to the length padEncrypt returns, so callers see exactly the ciphertext.
std::vector<uint8_t> Encrypt(const QByteArray& key, const QByteArray& input)
{
    Rijndael cipher;
    EXPECT_EQ(cipher.init(Rijndael::ECB, Rijndael::Encrypt, Bytes(key), static_cast<Rijndael::KeyLength>(key.size())),
              Rijndael::Success);
    std::vector<uint8_t> output(static_cast<size_t>(input.size()) + 16, 0);
    const int length = cipher.padEncrypt(Bytes(input), static_cast<int>(input.size()), output.data());
    EXPECT_GT(length, 0);
    output.resize(static_cast<size_t>(length));
    return output;
}

// The result of init is not checked here, so a bad key or bad input shows up in the value
// padDecrypt returns.
int Decrypt(const QByteArray& key, const std::vector<uint8_t>& input, std::vector<uint8_t>& output)
{
    Rijndael cipher;
    cipher.init(Rijndael::ECB, Rijndael::Decrypt, Bytes(key), static_cast<Rijndael::KeyLength>(key.size()));
    output.assign(input.size() + 16, 0);
    return cipher.padDecrypt(input.data(), static_cast<int>(input.size()), output.data());
}

// Thirty-two bytes, so init receives Key32Bytes through key.size().
const QByteArray kKey256 = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

} // namespace

TEST(Rijndael, Aes256EcbMatchesTheStandardVectorAndPadsAWholeBlock)
{
    // FIPS-197, appendix C.3; a 16-byte input gets a full block of padding after it.
    const std::vector<uint8_t> output = Encrypt(kKey256, Hex("00112233445566778899aabbccddeeff"));
    // 16 bytes of input plus a whole block of padding give 32; only the first block is compared
    // with the vector.
    ASSERT_EQ(output.size(), 32u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(output.data()), 16), Hex("8ea2b7ca516745bfeafc49904b496089"));
}

TEST(Rijndael, OutputIsWholeBlocksAtMostSixteenBytesLongerAndDecryptsBack)
{
    // Lengths around the block borders: 0 and 15 give 16 bytes, while 16 and 17 give 32.
    for (const int length : {0, 1, 15, 16, 17, 31, 32, 100}) {
        const QByteArray input(length, 'x');
        const std::vector<uint8_t> encrypted = Encrypt(kKey256, input);
        EXPECT_EQ(encrypted.size() % 16, 0u) << length;
        EXPECT_GT(encrypted.size(), static_cast<size_t>(length)) << length;
        EXPECT_LE(encrypted.size(), static_cast<size_t>(length) + 16) << length;
        std::vector<uint8_t> decrypted;
        // padDecrypt answers with the length left once the padding is removed.
        ASSERT_EQ(Decrypt(kKey256, encrypted, decrypted), length);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(decrypted.data()), length), input);
    }
}

TEST(Rijndael, ShorterKeysWork)
{
    // FIPS-197, appendix C.1.
    const std::vector<uint8_t> output =
        Encrypt(Hex("000102030405060708090a0b0c0d0e0f"), Hex("00112233445566778899aabbccddeeff"));
    ASSERT_EQ(output.size(), 32u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(output.data()), 16), Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(Rijndael, BadInputIsRefused)
{
    // "settings" is 8 bytes, which pads to one block.
    std::vector<uint8_t> encrypted = Encrypt(kKey256, "settings");
    std::vector<uint8_t> output;
    const QByteArray otherKey(32, '\x07');
    // Only a negative result is required, not which one.
    EXPECT_LT(Decrypt(otherKey, encrypted, output), 0) << "wrong key: padding does not check out";

    // 15 bytes are no whole block; the empty input that follows fails the rule that the length
    // must be positive.
    encrypted.pop_back();
    EXPECT_EQ(Decrypt(kKey256, encrypted, output), Rijndael::CorruptedData) << "not whole blocks";
    EXPECT_EQ(Decrypt(kKey256, {}, output), Rijndael::CorruptedData);

    Rijndael uninitialized;
    uint8_t buffer[32] = {};
    // A cipher that was never initialised refuses to work.
    EXPECT_EQ(uninitialized.padEncrypt(buffer, 16, buffer), Rijndael::NotInitialized);

    Rijndael decryptor;
    decryptor.init(Rijndael::ECB, Rijndael::Decrypt, Bytes(kKey256), Rijndael::Key32Bytes);
    // A cipher set up for decryption refuses to encrypt; the two init calls that follow fail on a
    // null key and on a length of 20.
    EXPECT_EQ(decryptor.padEncrypt(buffer, 16, buffer), Rijndael::BadDirection);
    EXPECT_EQ(decryptor.init(Rijndael::ECB, Rijndael::Encrypt, nullptr, Rijndael::Key32Bytes), Rijndael::BadKey);
    EXPECT_EQ(decryptor.init(Rijndael::ECB, Rijndael::Encrypt, buffer, static_cast<Rijndael::KeyLength>(20)),
              Rijndael::BadKey);
}

TEST(CRC_32, IsTheZipChecksum)
{
    CRC_32 crc;
    // 0xCBF43926 is the standard CRC-32 check value for "123456789"; empty input gives 0.
    EXPECT_EQ(crc.CalcCRC("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc.CalcCRC("", 0), 0u);
}

TEST(Sha1, DigestTextIsLowerCaseHex)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // 56 bytes: the length no longer fits the first block's padding.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // Bytes above 0x7f and a zero byte are hashed as they are.
        {std::string("\x00\xff\x80", 3), "e4bc8a01806054986edd720593bc12f760eca5b9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lutSHA1(c.input.data(), c.input.size()), QString::fromLatin1(c.digest)) << c.digest;
}

TEST(Md5, DigestTextIsLowerCaseHex)
{
    EXPECT_EQ(lutMD5("abc", 3), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(lutMD5("", 0), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(TextConvert, Utf8BothWays)
{
    // Letters with diacritics plus an emoji, which takes four UTF-8 bytes and a surrogate pair in
    // UTF-16.
    const QString text = QStringLiteral("Zażółć gęślą jaźń 😀");
    const std::unique_ptr<char[]> utf8 = wtou(text);
    EXPECT_EQ(QByteArray(utf8.get()), text.toUtf8());
    // mtow decodes in the local 8-bit encoding, so this round trip expects that encoding to be
    // UTF-8.
    EXPECT_EQ(mtow(utf8.get()), text);
    // Empty text still gives a buffer that holds the terminator.
    EXPECT_EQ(wtou(QString()).get()[0], '\0');
    EXPECT_EQ(mtow(nullptr), QString());
}

TEST(TextConvert, BoundedTextEndsAtItsTerminatorOrAtTheBuffersEnd)
{
    // `full` has no terminator, so BoundedText has to stop at the capacity given.
    const char16_t full[4] = {u'a', u'b', u'c', u'd'};
    const char16_t shorter[4] = {u'a', u'b', 0, u'd'};
    EXPECT_EQ(BoundedText(full, 4), QStringLiteral("abcd")) << "no terminator is read past the buffer";
    EXPECT_EQ(BoundedText(full, 2), QStringLiteral("ab"));
    EXPECT_EQ(BoundedText(shorter, 4), QStringLiteral("ab"));
    // A capacity of zero reads nothing at all.
    EXPECT_EQ(BoundedText(full, 0), QString());
    EXPECT_EQ(BoundedText(nullptr, 4), QString());
}

TEST(XmlEscape, EscapesWhatXmlCannotCarryAsItIs)
{
    // The fourth case splits its literal so that the letter after "\x01" or "\x1F" is not read as
    // a further hex digit of the escape; those two characters and U+FFFE are dropped.
    const struct
    {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("plain ąę"), QStringLiteral("plain ąę")},
        {QStringLiteral("a&b<c>d\"e'f"), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&apos;f")},
        {QStringLiteral("1\t2\n3\r4"), QStringLiteral("1&#9;2&#10;3&#13;4")},
        {QString::fromUtf16(u"a\x01"
                            u"b\x1F"
                            u"c\uFFFE"
                            u"d"),
         QStringLiteral("abcd")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lutXMLEscape(c.text), c.escaped) << c.text.toStdString();
}

TEST(Base64, EncodesPaddedAndDecodesBack)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    // One, two and three bytes show "==", "=" and no padding; bytes 0x00 and 0xff are covered too,
    // and 100 bytes are compared with Qt's own encoder.
    const Case cases[] = {{"", ""},
                          {"A", "QQ=="},
                          {"AB", "QUI="},
                          {"ABC", "QUJD"},
                          {QByteArray("\0\xff\x10", 3), "AP8Q"},
                          {QByteArray(100, 'x'), QString::fromLatin1(QByteArray(100, 'x').toBase64())}};
    for (const Case& c : cases) {
        EXPECT_EQ(lutBase64Encode(c.bytes.constData(), static_cast<size_t>(c.bytes.size())), c.text)
            << c.text.toStdString();
        EXPECT_EQ(lutBase64Decode(c.text), c.bytes) << c.text.toStdString();
    }
}

TEST(Base64, DecodingSkipsLineBreaksAndRefusesWhatIsNotBase64)
{
    // Line breaks inside the text are skipped.
    EXPECT_EQ(lutBase64Decode("QU\r\nJD\n"), QByteArray("ABC"));
    // A character outside the alphabet, a non-ASCII letter and a lone character are each expected
    // to give an empty result.
    for (const QString& bad : {QStringLiteral("QUJ*"), QStringLiteral("QUJDą"), QStringLiteral("Q")})
        EXPECT_TRUE(lutBase64Decode(bad).isEmpty()) << bad.toStdString();
}

TEST(XmlEscape, RestorReversesEscapeAndReadsCharacterReferences)
{
    // Round trips, including text that already looks escaped.
    for (const QString& text : {QStringLiteral("a&b<c>d\"e'f"), QStringLiteral("1\t2\n3\r4 ąę"),
                                QStringLiteral("&amp;lt; already escaped"), QString()})
        EXPECT_EQ(lutXMLRestor(lutXMLEscape(text)), text) << text.toStdString();

    // "&amp" has no ';' and "&#00000000065;" has its ';' too far from the '&', so both stay as
    // written.
    const struct
    {
        QString escaped;
        QString restored;
    } cases[] = {
        {QStringLiteral("&#65;&#x42;&#X43;"), QStringLiteral("ABC")},
        {QStringLiteral("&#x1F600;"), QString::fromUcs4(U"\U0001F600", 1)},
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&nbsp; &unknown; & alone &;"), QStringLiteral("&nbsp; &unknown; & alone &;")},
        {QStringLiteral("&#0; &#xD800; &#x110000; &#-5; &#; &#x;"),
         QStringLiteral("&#0; &#xD800; &#x110000; &#-5; &#; &#x;")},
        {QStringLiteral("&amp"), QStringLiteral("&amp")},
        {QStringLiteral("&#00000000065;"), QStringLiteral("&#00000000065;")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lutXMLRestor(c.escaped), c.restored) << c.escaped.toStdString();
}
