#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>

// Unsigned integers of up to 4096 bits for the key exchange: the session key raised to the server's RSA exponent
// modulo its modulus, and the initialisation vectors between hexadecimal text and bytes.
//
// A number is an array of 16-bit words: word 0 is the count of digits in use, words 1 to count the digits in base
// 65536, least significant first. Zero has count 0. Every operation leaves its result normalised (no zero top digit)
// and zeroes its temporaries before it returns. Operands are taken by reference; a target may be one of them.
constexpr int kBigMaxDigits = 256;
using BigNumber = std::array<uint16_t, kBigMaxDigits + 1>;

// Results of the operations that can fail.
enum BigResult : int32_t
{
    kBigOk = 0,
    kBigZeroDivisor = -1, // a zero divisor or modulus
    kBigNoMemory = -4,    // the exponentiation's tables could not be allocated
    kBigNullPointer = -8, // a null text or byte pointer
    kBigOverflow = 254    // the result needed more than 256 digits; its low 256 digits are kept
};

// Hexadecimal text, an optional "0x" first; blanks are skipped anywhere; the first other character that is not a
// hexadecimal digit ends the number.
int32_t BigFromHex(BigNumber& target, const char* text);
// 16 bytes read as a big-endian integer.
int32_t BigFromBytes16(BigNumber& target, const uint8_t* bytes);
// Lower-case hexadecimal, most significant first, no leading zeros; zero is "0".
std::string BigToHex(const BigNumber& number);
// Big-endian bytes without leading zero bytes; zero is one zero byte.
QByteArray BigToBytes(const BigNumber& number);

int BigCompare(const BigNumber& a, const BigNumber& b); // 1, 0 or -1; leading zero digits are skipped
int BigEqual(const BigNumber& a, const BigNumber& b);
void BigCopy(BigNumber& target, const BigNumber& source);
void BigSetSmall(BigNumber& target, uint16_t value);
// Sets bit `bit` (below 4096), extending the number with zero digits as needed; answers the bit's previous value.
int BigSetBit(BigNumber& target, int bit);
int BigBitLength(const BigNumber& number);

// a + b; kBigOverflow when the sum does not fit.
int32_t BigAddLimited(const BigNumber& a, const BigNumber& b, BigNumber& target);
int32_t BigAddSmall(const BigNumber& a, uint16_t value, BigNumber& target);
// a - b, for a >= b.
void BigSub(const BigNumber& a, const BigNumber& b, BigNumber& target);
int32_t BigMulDigitLimited(const BigNumber& a, uint16_t value, BigNumber& target);
void BigDivDigit(const BigNumber& a, uint16_t divisor, BigNumber& quotient, uint16_t& remainder);
int32_t BigDivMod(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder);
int32_t BigMod(const BigNumber& a, const BigNumber& m, BigNumber& target);
int32_t BigMulMod(const BigNumber& a, const BigNumber& b, BigNumber& target, const BigNumber& m);
int32_t BigSqrMod(const BigNumber& a, BigNumber& target, const BigNumber& m);

// -m^-1 mod 65536 of an odd modulus, from its lowest digit.
uint16_t MontgomeryConstant(const BigNumber& m);
// a * b * 2^(-16n) mod m, for a modulus m of n digits and a, b below m.
void MontgomeryMul(const BigNumber& a, const BigNumber& b, const BigNumber& m, uint16_t constant, int n,
                   BigNumber& target);
void MontgomerySquare(const BigNumber& a, const BigNumber& m, uint16_t constant, int n, BigNumber& target);

// base^exponent mod modulus: through Montgomery products for an odd modulus, through plain remainders for an even
// one. kBigZeroDivisor for a zero modulus.
int32_t ModExp(const BigNumber& base, const BigNumber& exponent, BigNumber& target, const BigNumber& modulus);

// The window width of the exponentiation for an exponent of `bits` bits.
int ModExpWindowWidth(int bits);
