// The numbers of the Tlen key exchange as the server sends them: hexadecimal texts of the RSA exponent, the modulus
// and the receive IV. The input is three texts separated by NUL bytes.
//
// Checks: a number read without overflow writes back as the same digits, 16-byte values go through bytes and back,
// and a key raised to any exponent modulo any modulus lands below the modulus, as its remainder does.
#include "FuzzFail.h"
#include "BigNumber.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

BigNumber Read(const QByteArray& text)
{
    BigNumber number{};
    const int32_t result = BigFromHex(number, text.constData());
    if (result != kBigOk && result != kBigOverflow)
        Fail("a text gave an unexpected result code");
    if (result == kBigOk) {
        BigNumber again{};
        if (BigFromHex(again, BigToHex(number).c_str()) != kBigOk || BigCompare(again, number) != 0)
            Fail("a number does not read back from its hexadecimal text");
    }
    return number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> texts =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    const BigNumber exponent = Read(texts.value(0));
    const BigNumber modulus = Read(texts.value(1));
    const BigNumber iv = Read(texts.value(2));

    const QByteArray bytes = BigToBytes(iv);
    if (bytes.size() == 16) {
        BigNumber back{};
        if (BigFromBytes16(back, reinterpret_cast<const uint8_t*>(bytes.constData())) != kBigOk ||
            BigCompare(back, iv) != 0)
            Fail("16 bytes do not read back as the same number");
        if (BigBitLength(back) <= 120)
            Fail("a 16-byte value below 2^120");
    }
    if (BigBitLength(exponent) > 512 || BigBitLength(modulus) == 0)
        return 0;
    BigNumber result{};
    if (ModExp(iv, exponent, result, modulus) != kBigOk)
        Fail("the exponentiation failed");
    if (BigCompare(result, modulus) >= 0)
        Fail("the exponentiation is not below the modulus");
    BigNumber one{};
    BigSetSmall(one, 1);
    BigNumber remainder{};
    BigMod(iv, modulus, remainder);
    if (BigCompare(modulus, one) != 0 && ModExp(iv, one, result, modulus) == kBigOk &&
        BigCompare(result, remainder) != 0)
        Fail("x^1 mod m is not x mod m");
    return 0;
}
