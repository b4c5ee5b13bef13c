/*
 * Unsigned multiprecision arithmetic on fixed arrays of 16-bit digits: conversion from and to
 * hexadecimal text and big-endian bytes, comparison, addition, subtraction, multiplication,
 * division, modular products and modular exponentiation. The public functions are wrappers over
 * helpers in the anonymous namespace that work on the wider BigWide buffer. Multiply and Square
 * form full products there, DivideWide reduces them, and Narrow cuts results back to 256 digits
 * while reporting lost digits. ModExp picks Montgomery or plain remainders by the modulus's
 * parity; both paths build an odd-power table with OddPowers and then run WalkExponent through
 * lambdas. Most temporaries are wiped with Burn before returning.
 */
#include "BigNumber.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <strings.h>

namespace {

// Working numbers: a product of two 256-digit numbers has 512 digits, and Montgomery reduction adds one more.
constexpr size_t kWideDigits = 2 * kBigMaxDigits + 2;
using BigWide = std::array<uint16_t, kWideDigits + 1>;

// The fold expression wipes each argument over its whole object size, so arrays and scalars alike
// are cleared; explicit_bzero is used because a plain store to a dying object may be optimised
// away.
template <typename... Areas> void Burn(Areas&... areas)
{
    (explicit_bzero(&areas, sizeof(areas)), ...);
}

template <size_t N> void Normalize(std::array<uint16_t, N>& number)
{
    // Drops zero top digits by lowering the count; for example count 3 with digits 5, 0, 0 becomes
    // count 1, and an all-zero number ends at count 0.
    while (number[0] > 0 && number[number[0]] == 0)
        --number[0];
}

// Read-only form of Normalize: the effective length ignores zero top digits without changing the
// number, so helpers accept unnormalised operands. Word 0 must not exceed N - 1.
template <size_t N> int Length(const std::array<uint16_t, N>& number)
{
    int length = number[0];
    while (length > 0 && number[static_cast<size_t>(length)] == 0)
        --length;
    return length;
}

template <size_t To, size_t From>
void Assign(std::array<uint16_t, To>& target, const std::array<uint16_t, From>& source)
{
    // Silently keeps at most To - 1 digits, with no overflow result; DivideWide calls it only when
    // a < b, so a's length never exceeds the divisor's 256-digit limit.
    const int length = std::min<int>(Length(source), To - 1);
    std::fill(target.begin(), target.end(), 0);
    std::copy_n(source.begin() + 1, length, target.begin() + 1);
    target[0] = static_cast<uint16_t>(length);
}

// Orders numbers of any array size by effective length first, then digit by digit from the top.
template <size_t A, size_t B> int Compare(const std::array<uint16_t, A>& a, const std::array<uint16_t, B>& b)
{
    const int lengthA = Length(a);
    const int lengthB = Length(b);
    if (lengthA != lengthB)
        return lengthA > lengthB ? 1 : -1;
    for (int i = lengthA; i > 0; --i)
        if (a[static_cast<size_t>(i)] != b[static_cast<size_t>(i)])
            return a[static_cast<size_t>(i)] > b[static_cast<size_t>(i)] ? 1 : -1;
    return 0;
}

// a - b into target, for a >= b; target may be a.
template <size_t A, size_t B>
void Subtract(std::array<uint16_t, A>& target, const std::array<uint16_t, A>& a, const std::array<uint16_t, B>& b)
{
    // Requires a >= b; with a smaller a, the final borrow would be dropped.
    const int lengthA = Length(a);
    const int lengthB = Length(b);
    int32_t borrow = 0;
    // A negative digit borrows one from the next place and is stored plus 65536; for example
    // 0x0000 - 0x0001 stores 0xFFFF with borrow 1.
    for (int i = 1; i <= lengthA; ++i) {
        int32_t digit = static_cast<int32_t>(a[static_cast<size_t>(i)]) - borrow -
                        (i <= lengthB ? static_cast<int32_t>(b[static_cast<size_t>(i)]) : 0);
        borrow = digit < 0 ? 1 : 0;
        target[static_cast<size_t>(i)] = static_cast<uint16_t>(digit + (borrow << 16));
    }
    // Reads target's old count before it is overwritten, so digits above lengthA that a distinct
    // target held earlier are cleared.
    for (size_t i = static_cast<size_t>(lengthA) + 1; i < A && i <= target[0]; ++i)
        target[i] = 0;
    target[0] = static_cast<uint16_t>(lengthA);
    Normalize(target);
}

// The full product of two numbers into a wide number.
void Multiply(const BigNumber& a, const BigNumber& b, BigWide& product)
{
    product.fill(0);
    const int lengthA = Length(a);
    const int lengthB = Length(b);
    if (lengthA == 0 || lengthB == 0)
        return;
    // The longer operand drives the outer loop, so each row works over the shorter one.
    const BigNumber& outer = lengthA >= lengthB ? a : b;
    const BigNumber& inner = lengthA >= lengthB ? b : a;
    const int outerLength = std::max(lengthA, lengthB);
    const int innerLength = std::min(lengthA, lengthB);
    for (int i = 1; i <= outerLength; ++i) {
        uint32_t carry = 0;
        const uint32_t digit = outer[static_cast<size_t>(i)];
        for (int j = 1; j <= innerLength; ++j) {
            const size_t at = static_cast<size_t>(i + j - 1);
            // Bounded by (2^16 - 1)^2 + 2 * (2^16 - 1) = 2^32 - 1, so the sum always fits in 32
            // bits.
            const uint32_t sum = digit * inner[static_cast<size_t>(j)] + product[at] + carry;
            product[at] = static_cast<uint16_t>(sum);
            carry = sum >> 16;
        }
        // Earlier rows only reached position i - 1 + innerLength, so this slot is still zero and
        // can be assigned, not added to.
        product[static_cast<size_t>(i + innerLength)] = static_cast<uint16_t>(carry);
    }
    // At most 512 digits, within BigWide's 514-digit capacity.
    product[0] = static_cast<uint16_t>(lengthA + lengthB);
    Normalize(product);
}

// The square: each cross product once, doubled, then the squares of the digits added.
void Square(const BigNumber& a, BigWide& square)
{
    square.fill(0);
    const int length = Length(a);
    if (length == 0)
        return;
    for (int i = 1; i <= length; ++i) {
        uint32_t carry = 0;
        const uint32_t digit = a[static_cast<size_t>(i)];
        // Only pairs with j > i are formed, so each cross product a_i * a_j is computed once
        // before the doubling pass.
        for (int j = i + 1; j <= length; ++j) {
            const size_t at = static_cast<size_t>(i + j - 1);
            const uint32_t sum = digit * a[static_cast<size_t>(j)] + square[at] + carry;
            square[at] = static_cast<uint16_t>(sum);
            carry = sum >> 16;
        }
        square[static_cast<size_t>(i + length)] = static_cast<uint16_t>(carry);
    }
    uint32_t carry = 0;
    // Twice the sum of the cross products is at most the square, so the doubled value fits within
    // 2 * length digits.
    for (int i = 1; i <= 2 * length; ++i) {
        const uint32_t doubled = (static_cast<uint32_t>(square[static_cast<size_t>(i)]) << 1) + carry;
        square[static_cast<size_t>(i)] = static_cast<uint16_t>(doubled);
        carry = doubled >> 16;
    }
    carry = 0;
    for (int i = 1; i <= length; ++i) {
        const uint32_t digit = a[static_cast<size_t>(i)];
        // The diagonal term a_i^2 belongs at position 2i - 1; the sum is formed in 64 bits so the
        // square, the digit and the carry cannot wrap.
        const uint64_t low = static_cast<uint64_t>(digit) * digit + square[static_cast<size_t>(2 * i - 1)] + carry;
        square[static_cast<size_t>(2 * i - 1)] = static_cast<uint16_t>(low);
        const uint64_t high = (low >> 16) + square[static_cast<size_t>(2 * i)];
        square[static_cast<size_t>(2 * i)] = static_cast<uint16_t>(high);
        carry = static_cast<uint32_t>(high >> 16);
    }
    square[0] = static_cast<uint16_t>(2 * length);
    Normalize(square);
}

// Long division of a wide dividend by a number of at most 256 digits: Knuth's algorithm D in base 65536.
template <size_t N>
int32_t DivideWide(const std::array<uint16_t, N>& a, const BigNumber& b, BigWide* quotient, BigNumber& remainder)
{
    const int lengthB = Length(b);
    // A zero divisor returns before any output is written.
    if (lengthB == 0)
        return kBigZeroDivisor;
    BigWide q{};
    const int lengthA = Length(a);
    const int order = Compare(a, b);
    // A dividend below the divisor gives quotient zero and the dividend itself as remainder.
    if (lengthA == 0 || order < 0) {
        Assign(remainder, a);
        if (quotient != nullptr)
            *quotient = q;
        return kBigOk;
    }
    // Equal operands give quotient one and remainder zero.
    if (order == 0) {
        remainder.fill(0);
        if (quotient != nullptr) {
            q[0] = 1;
            q[1] = 1;
            *quotient = q;
        }
        return kBigOk;
    }
    // Short division for a one-digit divisor: rest stays below b[1], so (rest << 16) | digit fits
    // in 32 bits. Example: digits 1, 5 (65541) divided by 3 gives q[2] = 0 with rest 1, then q[1]
    // = 21847 with rest 0.
    if (lengthB == 1) {
        uint32_t rest = 0;
        for (int i = lengthA; i > 0; --i) {
            const uint32_t value = (rest << 16) | a[static_cast<size_t>(i)];
            q[static_cast<size_t>(i)] = static_cast<uint16_t>(value / b[1]);
            rest = value % b[1];
        }
        q[0] = static_cast<uint16_t>(lengthA);
        Normalize(q);
        remainder.fill(0);
        remainder[0] = rest != 0 ? 1 : 0;
        remainder[1] = static_cast<uint16_t>(rest);
        if (quotient != nullptr)
            *quotient = q;
        Burn(q, rest);
        return kBigOk;
    }
    // Normalise: shift both so that the divisor's top digit has its top bit set.
    int shift = 0;
    // Counts the left shift that sets the divisor's top bit; for a top digit 0x0123, shift is 7,
    // giving 0x9180. This keeps each quotient-digit estimate at most two too large.
    while ((static_cast<uint32_t>(b[static_cast<size_t>(lengthB)]) << shift & 0x8000) == 0)
        ++shift;
    std::array<uint16_t, kBigMaxDigits + 2> v{};
    std::array<uint16_t, kWideDigits + 3> u{};
    for (int i = lengthB; i >= 1; --i) {
        const uint32_t low = i > 1 ? b[static_cast<size_t>(i - 1)] : 0;
        v[static_cast<size_t>(i)] = static_cast<uint16_t>((static_cast<uint32_t>(b[static_cast<size_t>(i)]) << shift) |
                                                          (shift ? low >> (16 - shift) : 0));
    }
    // The extra top digit of u takes the bits shifted out of a's top digit, so the shifted
    // dividend loses nothing.
    u[static_cast<size_t>(lengthA + 1)] =
        static_cast<uint16_t>(shift ? static_cast<uint32_t>(a[static_cast<size_t>(lengthA)]) >> (16 - shift) : 0);
    for (int i = lengthA; i >= 1; --i) {
        const uint32_t low = i > 1 ? a[static_cast<size_t>(i - 1)] : 0;
        u[static_cast<size_t>(i)] = static_cast<uint16_t>((static_cast<uint32_t>(a[static_cast<size_t>(i)]) << shift) |
                                                          (shift ? low >> (16 - shift) : 0));
    }
    // The divisor has at least two digits here, so both leading digits exist for the estimate
    // test.
    const uint32_t top = v[static_cast<size_t>(lengthB)];
    const uint32_t second = v[static_cast<size_t>(lengthB - 1)];
    for (int j = lengthA - lengthB; j >= 0; --j) {
        // The window is u[j+1 .. j+lengthB+1].
        const size_t high = static_cast<size_t>(j + lengthB + 1);
        const uint32_t window = (static_cast<uint32_t>(u[high]) << 16) | u[high - 1];
        // When the window's top digit equals the divisor's top digit the division would give 65536
        // or more, so the estimate is capped at the largest digit, 0xFFFF.
        uint32_t estimate = u[high] == top ? 0xFFFF : window / top;
        uint64_t rest = static_cast<uint64_t>(window) - static_cast<uint64_t>(estimate) * top;
        // Lowers the estimate at most twice using the divisor's second digit; once rest reaches
        // 65536 the test can no longer hold, so the loop stops.
        for (int lowered = 0;
             lowered < 2 && rest < 0x10000 && static_cast<uint64_t>(estimate) * second > ((rest << 16) | u[high - 2]);
             ++lowered) {
            --estimate;
            rest += top;
        }
        int64_t borrow = 0;
        uint32_t carry = 0;
        // Subtracts estimate times the divisor from the window, carrying the product's high half
        // and the borrow separately.
        for (int i = 1; i <= lengthB; ++i) {
            const uint32_t product = estimate * v[static_cast<size_t>(i)] + carry;
            carry = product >> 16;
            const size_t at = static_cast<size_t>(j + i);
            const int64_t digit = static_cast<int64_t>(u[at]) - (product & 0xFFFF) - borrow;
            borrow = digit < 0 ? 1 : 0;
            u[at] = static_cast<uint16_t>(digit + (borrow << 16));
        }
        const int64_t digit = static_cast<int64_t>(u[high]) - carry - borrow;
        u[high] = static_cast<uint16_t>(digit);
        // A negative top means the estimate was one too large: one is taken off and the divisor
        // added back, and the carry out of the top digit is dropped because it cancels the borrow.
        if (digit < 0) {
            --estimate;
            uint32_t sum = 0;
            for (int i = 1; i <= lengthB; ++i) {
                const size_t at = static_cast<size_t>(j + i);
                sum = static_cast<uint32_t>(u[at]) + v[static_cast<size_t>(i)] + (sum >> 16);
                u[at] = static_cast<uint16_t>(sum);
            }
            u[high] = static_cast<uint16_t>(u[high] + (sum >> 16));
        }
        // Quotient digits are 1-based, so the digit for window offset j goes to j + 1.
        q[static_cast<size_t>(j + 1)] = static_cast<uint16_t>(estimate);
    }
    q[0] = static_cast<uint16_t>(lengthA - lengthB + 1);
    Normalize(q);
    remainder.fill(0);
    // The remainder is the low lengthB digits of u shifted right by the same shift, undoing the
    // normalisation.
    for (int i = 1; i <= lengthB; ++i) {
        const uint32_t upper = static_cast<uint32_t>(u[static_cast<size_t>(i + 1)]);
        remainder[static_cast<size_t>(i)] = static_cast<uint16_t>(
            (static_cast<uint32_t>(u[static_cast<size_t>(i)]) >> shift) | (shift ? upper << (16 - shift) : 0));
    }
    remainder[0] = static_cast<uint16_t>(lengthB);
    Normalize(remainder);
    if (quotient != nullptr)
        *quotient = q;
    Burn(q, u, v);
    return kBigOk;
}

// Keeps the low 256 digits of a wide number; kBigOverflow when digits were lost.
int32_t Narrow(const BigWide& wide, BigNumber& target)
{
    const int length = Length(wide);
    // Digits above 256 are discarded; the result code alone reports that the value was cut.
    const int kept = std::min(length, kBigMaxDigits);
    target.fill(0);
    std::copy_n(wide.begin() + 1, kept, target.begin() + 1);
    target[0] = static_cast<uint16_t>(kept);
    Normalize(target);
    return length > kBigMaxDigits ? kBigOverflow : kBigOk;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `width` bits of the exponent from bit `position` on; bits above the top digit are zero.
uint32_t ExponentChunk(const BigNumber& exponent, int position, int width)
{
    const int length = Length(exponent);
    // The 1-based digit holding bit `position`. The next digit is read too, so a chunk crossing a
    // digit boundary is joined; for position 14 with width 4, bits 14 and 15 come from digit 1 and
    // bits 16 and 17 from digit 2.
    const int digit = position / 16 + 1;
    const uint32_t low = digit <= length ? exponent[static_cast<size_t>(digit)] : 0;
    const uint32_t high = digit + 1 <= length ? exponent[static_cast<size_t>(digit + 1)] : 0;
    return (((high << 16) | low) >> (position % 16)) & ((1u << width) - 1);
}

// Trailing zero bits of a chunk and its odd part.
struct ChunkParts
{
    int zeros = 0;
    uint32_t odd = 0;
};

ChunkParts SplitChunk(uint32_t value)
{
    // For example 12 splits into 2 zeros and odd part 3; zero stays zero with no zeros counted, so
    // callers treat odd == 0 as an empty chunk.
    ChunkParts parts{0, value};
    while (parts.odd != 0 && (parts.odd & 1) == 0) {
        parts.odd >>= 1;
        ++parts.zeros;
    }
    return parts;
}

// The windowed walk over the exponent shared by both paths: `multiply` and `square` work in the path's own form,
// `table[(o - 1) / 2]` holds the odd powers o of the base in that form, and `start` is one in that form.
template <typename Multiply, typename SquareOp>
void WalkExponent(const BigNumber& exponent, int width, const std::vector<BigNumber>& table, const BigNumber& start,
                  BigNumber& accumulator, Multiply multiply, SquareOp square)
{
    const int bits = BigBitLength(exponent);
    // Chunks are aligned to multiples of width from bit 0; for 17 bits and width 4 the top chunk
    // starts at bit 16. The top bit always falls in the top chunk, so it is nonzero unless the
    // exponent is zero, when position is 0 and the walk starts from `start`.
    int position = (bits - 1) / width * width;
    const ChunkParts topChunk = SplitChunk(ExponentChunk(exponent, position, width));
    if (topChunk.odd != 0) {
        // Table entry of the odd part, then squared once per trailing zero, gives the base raised
        // to the whole top chunk.
        accumulator = table[(topChunk.odd - 1) / 2];
        for (int i = 0; i < topChunk.zeros; ++i)
            square(accumulator);
    } else {
        accumulator = start;
    }
    for (position -= width; position >= 0; position -= width) {
        const ChunkParts chunk = SplitChunk(ExponentChunk(exponent, position, width));
        if (chunk.odd == 0) {
            for (int i = 0; i < width; ++i)
                square(accumulator);
            continue;
        }
        // Squaring width - zeros times, multiplying by the odd power and squaring zeros more times
        // equals squaring width times and multiplying by the chunk; for chunk 12 and width 4,
        // (acc^4 * b^3)^4 = acc^16 * b^12.
        for (int i = 0; i < width - chunk.zeros; ++i)
            square(accumulator);
        multiply(accumulator, table[(chunk.odd - 1) / 2]);
        for (int i = 0; i < chunk.zeros; ++i)
            square(accumulator);
    }
}

// The odd powers 1, 3, ..., 2^width - 1 of `base`, each from the one two below times the square.
template <typename Multiply>
std::vector<BigNumber> OddPowers(const BigNumber& base, const BigNumber& squareOfBase, int width, Multiply multiply)
{
    // Entry i holds base^(2i + 1); for width 3 the four entries are base, base^3, base^5 and
    // base^7. The allocation may throw std::bad_alloc, which both callers catch.
    std::vector<BigNumber> table(static_cast<size_t>(1) << (width - 1));
    table[0] = base;
    for (size_t i = 1; i < table.size(); ++i) {
        table[i] = table[i - 1];
        multiply(table[i], squareOfBase);
    }
    return table;
}

void BurnTable(std::vector<BigNumber>& table)
{
    for (BigNumber& entry : table)
        Burn(entry);
}

int32_t ModExpMontgomery(const BigNumber& base, const BigNumber& exponent, BigNumber& target, const BigNumber& m)
{
    const int n = Length(m);
    BigWide r{};
    // R = 2^(16n) is a single 1 in digit n + 1, held in a wide buffer because it has one digit
    // more than m.
    r[static_cast<size_t>(n + 1)] = 1;
    r[0] = static_cast<uint16_t>(n + 1);
    BigNumber rModM{};
    // R mod m is the Montgomery form of one and is the walk's starting value.
    DivideWide(r, m, nullptr, rModM);
    const uint16_t constant = MontgomeryConstant(m);
    BigNumber baseM{};
    // baseM = base * R mod m, the Montgomery form of the base; the remainder also reduces a base
    // at or above m.
    BigMulMod(base, rModM, baseM, m);
    const int width = ModExpWindowWidth(BigBitLength(exponent));
    const auto multiply = [&](BigNumber& accumulator, const BigNumber& factor) {
        // The product is formed in a separate wide buffer before the target is written, so the
        // accumulator can be both operand and target.
        MontgomeryMul(accumulator, factor, m, constant, n, accumulator);
    };
    const auto square = [&](BigNumber& accumulator) { MontgomerySquare(accumulator, m, constant, n, accumulator); };
    std::vector<BigNumber> table;
    BigNumber squareOfBase{};
    BigNumber accumulator{};
    try {
        MontgomerySquare(baseM, m, constant, n, squareOfBase);
        table = OddPowers(baseM, squareOfBase, width, multiply);
    } catch (const std::bad_alloc&) {
        Burn(r, rModM, baseM, squareOfBase);
        return kBigNoMemory;
    }
    WalkExponent(exponent, width, table, rModM, accumulator, multiply, square);
    BigNumber one{};
    BigSetSmall(one, 1);
    // Montgomery multiplication by a plain 1 removes the factor R and leaves the ordinary result.
    MontgomeryMul(accumulator, one, m, constant, n, target);
    BurnTable(table);
    Burn(r, rModM, baseM, squareOfBase, accumulator);
    return kBigOk;
}

int32_t ModExpPlain(const BigNumber& base, const BigNumber& exponent, BigNumber& target, const BigNumber& m)
{
    BigNumber reduced{};
    // Reducing first keeps every table entry below m.
    BigMod(base, m, reduced);
    const int width = ModExpWindowWidth(BigBitLength(exponent));
    const auto multiply = [&](BigNumber& accumulator, const BigNumber& factor) {
        BigMulMod(accumulator, factor, accumulator, m);
    };
    const auto square = [&](BigNumber& accumulator) { BigSqrMod(accumulator, accumulator, m); };
    std::vector<BigNumber> table;
    BigNumber squareOfBase{};
    BigNumber accumulator{};
    try {
        BigSqrMod(reduced, squareOfBase, m);
        table = OddPowers(reduced, squareOfBase, width, multiply);
    } catch (const std::bad_alloc&) {
        Burn(reduced, squareOfBase);
        return kBigNoMemory;
    }
    BigNumber one{};
    BigSetSmall(one, 1);
    // In the plain path one is the ordinary value 1, not R mod m.
    WalkExponent(exponent, width, table, one, accumulator, multiply, square);
    target = accumulator;
    BurnTable(table);
    Burn(reduced, squareOfBase, accumulator);
    return kBigOk;
}

// The Montgomery reduction of a wide product t of two numbers below m: t * 2^(-16n) mod m.
void MontgomeryReduce(BigWide& t, const BigNumber& m, uint16_t constant, int n, BigNumber& target)
{
    // Pads t with zero digits up to 2n so every reduction row reads defined digits.
    if (t[0] < 2 * n) {
        for (size_t i = t[0] + 1u; i <= static_cast<size_t>(2 * n); ++i)
            t[i] = 0;
        t[0] = static_cast<uint16_t>(2 * n);
    }
    for (int i = 1; i <= n; ++i) {
        // Since constant is -m^-1 mod 65536, u * m[1] + t[i] is 0 mod 65536, so adding u * m
        // shifted by i - 1 digits clears digit i.
        const uint32_t u = static_cast<uint16_t>(static_cast<uint32_t>(t[static_cast<size_t>(i)]) * constant);
        uint32_t carry = 0;
        for (int j = 1; j <= n; ++j) {
            const size_t at = static_cast<size_t>(i + j - 1);
            const uint32_t sum = u * m[static_cast<size_t>(j)] + t[at] + carry;
            t[at] = static_cast<uint16_t>(sum);
            carry = sum >> 16;
        }
        // Carries ripple upward and can raise the count past its current value.
        for (size_t at = static_cast<size_t>(i + n); carry != 0; ++at) {
            if (at > t[0]) {
                t[0] = static_cast<uint16_t>(at);
                t[at] = 0;
            }
            const uint32_t sum = static_cast<uint32_t>(t[at]) + carry;
            t[at] = static_cast<uint16_t>(sum);
            carry = sum >> 16;
        }
    }
    BigWide high{};
    // After n rounds the low n digits are zero; taking the rest divides by 2^(16n).
    const int length = std::max(0, static_cast<int>(t[0]) - n);
    std::copy_n(t.begin() + n + 1, length, high.begin() + 1);
    high[0] = static_cast<uint16_t>(length);
    Normalize(high);
    // For inputs below m the reduced value stays below 2m, so one subtraction brings it under m.
    if (Compare(high, m) >= 0)
        Subtract(high, high, m);
    Narrow(high, target);
    Burn(high);
}

} // namespace

int32_t BigFromHex(BigNumber& target, const char* text)
{
    if (text == nullptr)
        return kBigNullPointer;
    target.fill(0);
    // The prefix is skipped only at the very start; with blanks in front, the 0 is read as a digit
    // and the x ends the number.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    for (; *text != '\0'; ++text) {
        if (IsBlank(*text))
            continue;
        const int digit = HexDigit(*text);
        // The first non-hexadecimal character ends parsing with kBigOk and the digits read so far;
        // an empty text gives zero.
        if (digit < 0)
            break;
        // Each digit shifts the value one hex place and adds; for "1f" the value goes 1, then 1 *
        // 16 + 15 = 31. Growing past 256 digits returns kBigOverflow.
        int32_t result = BigMulDigitLimited(target, 16, target);
        if (result == kBigOk)
            result = BigAddSmall(target, static_cast<uint16_t>(digit), target);
        if (result != kBigOk)
            return result;
    }
    return kBigOk;
}

int32_t BigFromBytes16(BigNumber& target, const uint8_t* bytes)
{
    if (bytes == nullptr)
        return kBigNullPointer;
    target.fill(0);
    // Each byte shifts the value by 256 and is added, most significant first; 16 bytes need only 8
    // digits.
    for (int i = 0; i < 16; ++i) {
        int32_t result = BigMulDigitLimited(target, 256, target);
        if (result == kBigOk)
            result = BigAddSmall(target, bytes[i], target);
        if (result != kBigOk)
            return result;
    }
    return kBigOk;
}

std::string BigToHex(const BigNumber& number)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const int length = Length(number);
    if (length == 0)
        return "0";
    std::string text;
    text.reserve(static_cast<size_t>(length) * 4);
    bool leading = true;
    for (int i = length; i > 0; --i) {
        // Four nibbles per digit from the top; leading suppresses zero nibbles only until the
        // first nonzero one, so digits 0x0001, 0x00ab give "100ab".
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (number[static_cast<size_t>(i)] >> shift) & 0xF;
            if (leading && digit == 0)
                continue;
            leading = false;
            text += kDigits[digit];
        }
    }
    return text;
}

QByteArray BigToBytes(const BigNumber& number)
{
    const int length = Length(number);
    if (length == 0)
        return QByteArray(1, '\0');
    QByteArray bytes;
    bytes.reserve(length * 2);
    for (int i = length; i > 0; --i) {
        const uint16_t digit = number[static_cast<size_t>(i)];
        // Only the top digit's high byte can be skipped; afterwards every byte is kept, so
        // 0x00051234 gives bytes 05 12 34.
        if (!bytes.isEmpty() || (digit >> 8) != 0)
            bytes += static_cast<char>(digit >> 8);
        bytes += static_cast<char>(digit & 0xFF);
    }
    return bytes;
}

int BigCompare(const BigNumber& a, const BigNumber& b)
{
    return Compare(a, b);
}

int BigEqual(const BigNumber& a, const BigNumber& b)
{
    return Compare(a, b) == 0 ? 1 : 0;
}

void BigCopy(BigNumber& target, const BigNumber& source)
{
    if (&target != &source)
        target = source;
    // Normalising after the copy also turns an unnormalised source into a normalised copy.
    Normalize(target);
}

void BigSetSmall(BigNumber& target, uint16_t value)
{
    target.fill(0);
    // The count is 1 only for a nonzero value, keeping zero at count 0.
    target[0] = value != 0 ? 1 : 0;
    target[1] = value;
}

int BigSetBit(BigNumber& target, int bit)
{
    // An out-of-range bit leaves the number unchanged and answers 0.
    if (bit < 0 || bit >= 16 * kBigMaxDigits)
        return 0;
    const int digit = bit / 16 + 1;
    // Digits between the old count and the new digit are zeroed before the count is raised.
    if (digit > target[0]) {
        std::fill(target.begin() + target[0] + 1, target.begin() + digit + 1, 0);
        target[0] = static_cast<uint16_t>(digit);
    }
    const uint16_t mask = static_cast<uint16_t>(1u << (bit % 16));
    const int previous = (target[static_cast<size_t>(digit)] & mask) != 0 ? 1 : 0;
    target[static_cast<size_t>(digit)] |= mask;
    return previous;
}

int BigBitLength(const BigNumber& number)
{
    const int length = Length(number);
    if (length == 0)
        return 0;
    // Full bits of the lower digits plus the top digit's bit length; a two-digit number with top
    // digit 0x0123 has 16 + 9 = 25 bits.
    int bits = 16 * (length - 1);
    for (uint32_t top = number[static_cast<size_t>(length)]; top != 0; top >>= 1)
        ++bits;
    return bits;
}

int32_t BigAddLimited(const BigNumber& a, const BigNumber& b, BigNumber& target)
{
    // Summed in a wide buffer so a 257th digit can appear; Narrow then reports kBigOverflow.
    BigWide sum{};
    const int length = std::max(Length(a), Length(b));
    uint32_t carry = 0;
    for (int i = 1; i <= length; ++i) {
        carry += static_cast<uint32_t>(i <= Length(a) ? a[static_cast<size_t>(i)] : 0) +
                 (i <= Length(b) ? b[static_cast<size_t>(i)] : 0);
        sum[static_cast<size_t>(i)] = static_cast<uint16_t>(carry);
        carry >>= 16;
    }
    sum[static_cast<size_t>(length + 1)] = static_cast<uint16_t>(carry);
    sum[0] = static_cast<uint16_t>(length + 1);
    Normalize(sum);
    const int32_t result = Narrow(sum, target);
    Burn(sum);
    return result;
}

int32_t BigAddSmall(const BigNumber& a, uint16_t value, BigNumber& target)
{
    BigNumber small{};
    BigSetSmall(small, value);
    return BigAddLimited(a, small, target);
}

void BigSub(const BigNumber& a, const BigNumber& b, BigNumber& target)
{
    // a is copied into target first, so the subtraction runs in place on target.
    if (&target != &a)
        target = a;
    Subtract(target, target, b);
}

int32_t BigMulDigitLimited(const BigNumber& a, uint16_t value, BigNumber& target)
{
    BigWide product{};
    const int length = Length(a);
    uint32_t carry = 0;
    for (int i = 1; i <= length; ++i) {
        // 65535 * 65535 + 65535 fits in 32 bits, so carry cannot wrap.
        carry += static_cast<uint32_t>(a[static_cast<size_t>(i)]) * value;
        product[static_cast<size_t>(i)] = static_cast<uint16_t>(carry);
        carry >>= 16;
    }
    product[static_cast<size_t>(length + 1)] = static_cast<uint16_t>(carry);
    product[0] = static_cast<uint16_t>(length + 1);
    Normalize(product);
    const int32_t result = Narrow(product, target);
    Burn(product);
    return result;
}

void BigDivDigit(const BigNumber& a, uint16_t divisor, BigNumber& quotient, uint16_t& remainder)
{
    // A zero divisor clears the quotient and gives remainder 0, with no error code.
    if (divisor == 0) {
        quotient.fill(0);
        remainder = 0;
        return;
    }
    BigNumber q{};
    uint32_t rest = 0;
    const int length = Length(a);
    for (int i = length; i > 0; --i) {
        const uint32_t value = (rest << 16) | a[static_cast<size_t>(i)];
        q[static_cast<size_t>(i)] = static_cast<uint16_t>(value / divisor);
        rest = value % divisor;
    }
    q[0] = static_cast<uint16_t>(length);
    Normalize(q);
    // Digits go into a local q first, so quotient may be the same array as a.
    quotient = q;
    remainder = static_cast<uint16_t>(rest);
    Burn(q, rest);
}

int32_t BigDivMod(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder)
{
    BigWide q{};
    BigNumber r{};
    // The quotient of a 256-digit dividend fits in 256 digits, so Narrow keeps all of it; on
    // failure neither output changes.
    const int32_t result = DivideWide(a, b, &q, r);
    if (result == kBigOk) {
        Narrow(q, quotient);
        remainder = r;
    }
    Burn(q, r);
    return result;
}

int32_t BigMod(const BigNumber& a, const BigNumber& m, BigNumber& target)
{
    BigNumber r{};
    const int32_t result = DivideWide(a, m, nullptr, r);
    if (result == kBigOk)
        target = r;
    Burn(r);
    return result;
}

int32_t BigMulMod(const BigNumber& a, const BigNumber& b, BigNumber& target, const BigNumber& m)
{
    if (Length(m) == 0)
        return kBigZeroDivisor;
    BigWide product{};
    Multiply(a, b, product);
    // The up to 512-digit product is divided directly, and the remainder, below m, is written to
    // target.
    const int32_t result = DivideWide(product, m, nullptr, target);
    Burn(product);
    return result;
}

int32_t BigSqrMod(const BigNumber& a, BigNumber& target, const BigNumber& m)
{
    if (Length(m) == 0)
        return kBigZeroDivisor;
    BigWide square{};
    Square(a, square);
    const int32_t result = DivideWide(square, m, nullptr, target);
    Burn(square);
    return result;
}

uint16_t MontgomeryConstant(const BigNumber& m)
{
    // x becomes m^-1 mod 2^16 one bit at a time: while m * x is 1 modulo 2^i, adding 2^i fixes bit i when needed.
    const uint32_t m0 = m[1];
    uint32_t x = 1;
    for (int i = 1; i < 16; ++i)
        if (((m0 * x) >> i & 1) != 0)
            x += 1u << i;
    // x stays odd, so 65536 - x is nonzero and fits 16 bits; for m[1] = 3, x = 43691 (3 * 43691 =
    // 2 * 65536 + 1) and the constant is 21845. m must be odd.
    return static_cast<uint16_t>(0x10000 - (x & 0xFFFF));
}

void MontgomeryMul(const BigNumber& a, const BigNumber& b, const BigNumber& m, uint16_t constant, int n,
                   BigNumber& target)
{
    BigWide t{};
    Multiply(a, b, t);
    MontgomeryReduce(t, m, constant, n, target);
    Burn(t);
}

void MontgomerySquare(const BigNumber& a, const BigNumber& m, uint16_t constant, int n, BigNumber& target)
{
    BigWide t{};
    Square(a, t);
    MontgomeryReduce(t, m, constant, n, target);
    Burn(t);
}

int ModExpWindowWidth(int bits)
{
    // Takes the largest width whose threshold (c - 1) * c * 4^(c - 1) / (2^c - c - 1) is below
    // bits - 1: thresholds 8, 24, 69, 196, 538, 1433, 3714 for widths 2 to 8, so 17 bits gives 2,
    // 4096 bits gives 8, and 9 bits or fewer gives 1.
    for (int c = 8; c >= 2; --c) {
        const uint64_t numerator = static_cast<uint64_t>(c - 1) * (static_cast<uint64_t>(c) << (2 * (c - 1)));
        const uint64_t denominator = (1u << c) - static_cast<uint64_t>(c) - 1;
        if (static_cast<int64_t>(numerator / denominator) < bits - 1)
            return c;
    }
    return 1;
}

int32_t ModExp(const BigNumber& base, const BigNumber& exponent, BigNumber& target, const BigNumber& modulus)
{
    if (Length(modulus) == 0)
        return kBigZeroDivisor;
    BigNumber one{};
    BigSetSmall(one, 1);
    // Modulus 1 gives 0 before the exponent is checked, so 0^0 mod 1 is 0.
    if (Compare(modulus, one) == 0) {
        target.fill(0);
        return kBigOk;
    }
    // A zero exponent gives 1 even for a zero base.
    if (Length(exponent) == 0) {
        target = one;
        return kBigOk;
    }
    if (Length(base) == 0) {
        target.fill(0);
        return kBigOk;
    }
    BigNumber result{};
    // The lowest digit's low bit decides parity; Montgomery needs an odd modulus for
    // MontgomeryConstant.
    const int32_t code = (modulus[1] & 1) != 0 ? ModExpMontgomery(base, exponent, result, modulus)
                                               : ModExpPlain(base, exponent, result, modulus);
    // target changes only on success.
    if (code == kBigOk)
        target = result;
    Burn(result);
    return code;
}
