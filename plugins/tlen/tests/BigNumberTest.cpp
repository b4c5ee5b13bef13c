/*
 * Checks the BigNumber routines in two ways: against their own documented results and against
 * OpenSSL's BIGNUM. The table tests cover hex parsing, byte conversion, the small operations with
 * their result codes, the ModExp edge cases and the window-width thresholds. Seeded random tests
 * compare ModExp and BigDivMod with OpenSSL at sizes up to 4096 bits, for both odd and even
 * moduli, and also the 16-byte key exchange. The helpers bring both libraries' results to one
 * form, lowercase hex without leading zeros, so they can be compared as strings.
 */
#include "BigNumber.h"

#include <QRandomGenerator>

#include <openssl/bn.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

BigNumber FromHex(const std::string& text)
{
    BigNumber number{};
    // A failed parse is a non-fatal expectation that names the text, and the number is still
    // returned.
    EXPECT_EQ(BigFromHex(number, text.c_str()), kBigOk) << text;
    return number;
}

struct BnFree
{
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn OpenSslNumber(const std::string& hex)
{
    BIGNUM* number = nullptr;
    // BN_hex2bn allocates the number; the Bn wrapper frees it with BN_free.
    BN_hex2bn(&number, hex.c_str());
    return Bn(number);
}

// BN_bn2hex gives uppercase digits that may start with zeros. They are lowered and trimmed here,
// with "0" for zero, to match BigToHex.
std::string OpenSslHex(const BIGNUM* number)
{
    char* text = BN_bn2hex(number);
    std::string hex(text);
    OPENSSL_free(text);
    for (char& c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

std::string RandomHex(QRandomGenerator& random, int bits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Gives (bits + 3) / 4 digits, for example 5 digits for 17 bits. The first digit may be 0, so
    // the value can be shorter than asked.
    for (int i = 0; i < (bits + 3) / 4; ++i)
        hex += kDigits[random.bounded(16)];
    return hex;
}

} // namespace

// From the table: blanks anywhere are skipped, and reading stops at the first non-hex character
// ("12g4" gives 12). A leading 0x or 0X is dropped, but "0b1F" reads b as a digit, and "x12" gives
// 0.
TEST(BigNumber, ReadsHexTextAsThePrefixBlanksAndStopsSay)
{
    const struct
    {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "0"},
        {"1f 2a", "1f2a"},
        {"12g4", "12"},
        {"0x1F", "1f"},
        {"0X1f", "1f"},
        {"0b1F", "b1f"},
        {"0B", "b"},
        {"\t00ff\n", "ff"},
        {"0", "0"},
        {"0000", "0"},
        {"ABCDEF", "abcdef"},
        {"x12", "0"},
        {"1 2 3 4 5", "12345"},
    };
    for (const auto& [text, hex] : cases)
        EXPECT_EQ(BigToHex(FromHex(text)), hex) << text;

    BigNumber number{};
    EXPECT_EQ(BigFromHex(number, nullptr), kBigNullPointer);
    // 1024 digits make 4096 bits, the largest accepted value. A 1025th significant digit reports
    // overflow.
    EXPECT_EQ(BigFromHex(number, std::string(1024, 'f').c_str()), kBigOk);
    EXPECT_EQ(BigBitLength(number), 4096);
    EXPECT_EQ(BigFromHex(number, ("1" + std::string(1024, '0')).c_str()), kBigOverflow);
}

TEST(BigNumber, BytesAndHexOfZeroAndOfIvs)
{
    const BigNumber zero{};
    EXPECT_EQ(BigToHex(zero), "0");
    // Zero converts to a single zero byte, not an empty array.
    EXPECT_EQ(BigToBytes(zero), QByteArray(1, '\0'));

    const uint8_t iv[16] = {0x0a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xff};
    BigNumber number{};
    ASSERT_EQ(BigFromBytes16(number, iv), kBigOk);
    // The first byte 0x0a prints as "a", so this 16-byte value has 31 digits.
    EXPECT_EQ(BigToHex(number), "a0102030405060708090a0b0c0d0eff") << "no leading zero: 31 digits";
    EXPECT_EQ(BigToBytes(number), QByteArray(reinterpret_cast<const char*>(iv), 16));
    EXPECT_EQ(BigFromBytes16(number, nullptr), kBigNullPointer);

    // A value whose top byte is 0 converts back to 15 bytes, so a caller that needs 16 bytes must
    // pad.
    EXPECT_EQ(BigToBytes(FromHex("00" + std::string(30, '7'))).size(), 15) << "an IV starting 00 is short";
    EXPECT_EQ(BigToBytes(FromHex("80" + std::string(30, '7'))).size(), 16);
}

TEST(BigNumber, SmallOperationsAndTheirResultCodes)
{
    BigNumber a = FromHex("10000");
    // BigSetBit returns the bit's previous value: 0 the first time and 1 the second. 0x10000 with
    // bit 3 set gives 0x10008.
    EXPECT_EQ(BigSetBit(a, 3), 0);
    EXPECT_EQ(BigSetBit(a, 3), 1);
    EXPECT_EQ(BigToHex(a), "10008");
    EXPECT_EQ(BigSetBit(a, 100), 0);
    EXPECT_EQ(BigBitLength(a), 101);

    BigNumber quotient{};
    BigNumber remainder{};
    // A zero divisor or modulus gives kBigZeroDivisor for all four operations.
    EXPECT_EQ(BigDivMod(a, BigNumber{}, quotient, remainder), kBigZeroDivisor);
    EXPECT_EQ(BigMod(a, BigNumber{}, remainder), kBigZeroDivisor);
    EXPECT_EQ(BigMulMod(a, a, remainder, BigNumber{}), kBigZeroDivisor);
    EXPECT_EQ(BigSqrMod(a, remainder, BigNumber{}), kBigZeroDivisor);
    ASSERT_EQ(BigDivMod(FromHex("5"), FromHex("9"), quotient, remainder), kBigOk);
    EXPECT_EQ(BigToHex(quotient), "0");
    EXPECT_EQ(BigToHex(remainder), "5");
    ASSERT_EQ(BigDivMod(FromHex("9"), FromHex("9"), quotient, remainder), kBigOk);
    EXPECT_EQ(BigToHex(quotient), "1");
    EXPECT_EQ(BigToHex(remainder), "0");

    uint16_t rest = 0;
    // 0x123456789 divided by 0x100 gives the quotient 0x1234567 and the remainder 0x89.
    BigDivDigit(FromHex("123456789"), 0x100, quotient, rest);
    EXPECT_EQ(BigToHex(quotient), "1234567");
    EXPECT_EQ(rest, 0x89);

    BigNumber top = FromHex(std::string(1024, 'f'));
    // Adding 1 to the largest value wraps around to 0 and reports overflow.
    EXPECT_EQ(BigAddSmall(top, 1, top), kBigOverflow);
    EXPECT_EQ(BigToHex(top), "0") << "the low 256 digits are kept";
    BigNumber big = FromHex(std::string(1024, 'f'));
    // 2 × (2^4096 − 1) = 2^4097 − 2, which keeps the low 4096 bits ff…fe and reports overflow.
    EXPECT_EQ(BigMulDigitLimited(big, 2, big), kBigOverflow);
    EXPECT_EQ(BigToHex(big), std::string(1023, 'f') + "e");
    BigSub(FromHex("10000"), FromHex("1"), big);
    EXPECT_EQ(BigToHex(big), "ffff");
    EXPECT_EQ(BigCompare(FromHex("ffff"), big), 0);
    // BigEqual gives 0 for unequal numbers, while BigCompare gives 1 when the first is larger.
    EXPECT_EQ(BigEqual(FromHex("fffe"), big), 0);
    EXPECT_EQ(BigCompare(FromHex("10000"), big), 1);
}

TEST(BigNumber, ModExpEdgeCases)
{
    BigNumber result = FromHex("1234");
    // The zero modulus is refused even though the result already holds a value. With modulus 1,
    // every result is 0.
    EXPECT_EQ(ModExp(FromHex("5"), FromHex("3"), result, BigNumber{}), kBigZeroDivisor);
    ASSERT_EQ(ModExp(FromHex("5"), FromHex("3"), result, FromHex("1")), kBigOk);
    EXPECT_EQ(BigToHex(result), "0");
    // 0x61 is odd and 0x60 is even, so both paths see x^0 = 1 and 0^5 = 0.
    for (const char* modulus : {"61", "60"}) {
        ASSERT_EQ(ModExp(FromHex("5"), BigNumber{}, result, FromHex(modulus)), kBigOk);
        EXPECT_EQ(BigToHex(result), "1");
        ASSERT_EQ(ModExp(BigNumber{}, FromHex("5"), result, FromHex(modulus)), kBigOk);
        EXPECT_EQ(BigToHex(result), "0");
    }
}

TEST(BigNumber, WindowWidthFollowsTheExponentsBitLength)
{
    const struct
    {
        int bits;
        int width;
    } cases[] = {{1, 1},   {9, 1},   {10, 2},  {17, 2},   {25, 2},   {26, 3},   {70, 3},   {71, 4},  {197, 4},
                 {198, 5}, {539, 5}, {540, 6}, {1434, 6}, {1435, 7}, {3715, 7}, {3716, 8}, {4096, 8}};
    for (const auto& [bits, width] : cases)
        EXPECT_EQ(ModExpWindowWidth(bits), width) << bits;
}

// Both paths (odd and even moduli) at every size up to 4096 bits agree with OpenSSL, and so does the division.
TEST(BigNumber, ModExpAndDivisionAgreeWithOpenSslOnRandomNumbers)
{
    // The fixed seed makes every run draw the same numbers.
    QRandomGenerator random(4096);
    BN_CTX* context = BN_CTX_new();
    const int sizes[] = {8, 16, 17, 31, 64, 127, 128, 255, 512, 1000, 1024, 2048, 3000, 4096};
    for (const int bits : sizes) {
        for (const bool odd : {true, false}) {
            std::string modulusHex = RandomHex(random, bits);
            // A first digit of 8 to f sets the top bit, so the modulus has four bits per digit; 17
            // bits becomes a 20-bit modulus. The last digit, 5 or 4, makes it odd or even.
            modulusHex[0] = "89abcdef"[random.bounded(8)];
            modulusHex.back() = odd ? '5' : '4';
            const std::string baseHex = RandomHex(random, bits);
            // Above 128 bits, the exponent's length is drawn between 128 and the modulus size.
            const std::string exponentHex = RandomHex(random, bits <= 128 ? bits : 128 + random.bounded(bits - 127));
            SCOPED_TRACE(std::to_string(bits) + (odd ? " odd" : " even"));

            BigNumber result{};
            ASSERT_EQ(ModExp(FromHex(baseHex), FromHex(exponentHex), result, FromHex(modulusHex)), kBigOk);
            const Bn expected(BN_new());
            BN_mod_exp(expected.get(), OpenSslNumber(baseHex).get(), OpenSslNumber(exponentHex).get(),
                       OpenSslNumber(modulusHex).get(), context);
            EXPECT_EQ(BigToHex(result), OpenSslHex(expected.get()));

            BigNumber quotient{};
            BigNumber remainder{};
            const std::string dividendHex = RandomHex(random, bits);
            const std::string divisorHex = RandomHex(random, 1 + random.bounded(bits));
            ASSERT_EQ(BigDivMod(FromHex(dividendHex), FromHex(divisorHex), quotient, remainder), kBigOk);
            const Bn q(BN_new());
            const Bn r(BN_new());
            // The OpenSSL comparison is skipped when the drawn divisor is zero.
            if (BN_is_zero(OpenSslNumber(divisorHex).get()))
                continue;
            BN_div(q.get(), r.get(), OpenSslNumber(dividendHex).get(), OpenSslNumber(divisorHex).get(), context);
            EXPECT_EQ(BigToHex(quotient), OpenSslHex(q.get()));
            EXPECT_EQ(BigToHex(remainder), OpenSslHex(r.get()));
        }
    }
    BN_CTX_free(context);
}

// The key exchange: a 16-byte key raised to the server's exponent modulo its modulus, as OpenSSL computes it.
TEST(BigNumber, KeyWrapAgreesWithOpenSsl)
{
    QRandomGenerator random(1024);
    BN_CTX* context = BN_CTX_new();
    for (const int bits : {512, 1024, 2048, 4096}) {
        // Each size is tried with the exponents 0x10001 and 3, and with a random one 8 bits
        // shorter than the modulus.
        for (const std::string& exponentHex : {std::string("10001"), std::string("3"), RandomHex(random, bits - 8)}) {
            uint8_t key[16];
            for (uint8_t& byte : key)
                byte = static_cast<uint8_t>(random.bounded(256));
            // A leading c sets the top bits, and a last digit of b makes the modulus odd.
            std::string modulusHex = "c" + RandomHex(random, bits - 4);
            modulusHex.back() = 'b';
            BigNumber keyNumber{};
            ASSERT_EQ(BigFromBytes16(keyNumber, key), kBigOk);
            BigNumber wrapped{};
            ASSERT_EQ(ModExp(keyNumber, FromHex(exponentHex), wrapped, FromHex(modulusHex)), kBigOk);

            // BN_bin2bn reads big-endian bytes, the same order BigFromBytes16 uses, as the IV test
            // shows.
            const Bn keyBn(BN_bin2bn(key, sizeof(key), nullptr));
            const Bn expected(BN_new());
            BN_mod_exp(expected.get(), keyBn.get(), OpenSslNumber(exponentHex).get(), OpenSslNumber(modulusHex).get(),
                       context);
            EXPECT_EQ(BigToHex(wrapped), OpenSslHex(expected.get())) << bits << " " << exponentHex;
        }
    }
    BN_CTX_free(context);
}

TEST(BigNumber, MontgomeryConstantInvertsTheLowestDigit)
{
    // Only odd digits have an inverse modulo 2^16. The constant makes digit × constant ≡ 0xFFFF,
    // so digit 1 gives 0xFFFF.
    for (uint32_t digit = 1; digit < 0x10000; digit += 2) {
        BigNumber m{};
        BigSetSmall(m, static_cast<uint16_t>(digit));
        const uint16_t constant = MontgomeryConstant(m);
        ASSERT_EQ(static_cast<uint16_t>(digit * constant), 0xFFFF) << digit;
    }
}
