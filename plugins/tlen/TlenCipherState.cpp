/*
 * Implements AES-128 block encryption and decryption with lookup tables, plus CBC chaining over
 * the state's two per-direction chains. Tables() builds the S-boxes, the round tables and the
 * InvMixColumns tables once per process, on first use. AesSetKey must run after sessionKey is set
 * and before any block call, because it fills both expanded key schedules. Every CBC call reads
 * and then replaces sendChain or receiveChain, so blocks must pass through in stream order.
 * CbcDecrypt sends groups of four blocks through DecryptLanes and finishes any remainder one block
 * at a time.
 */
#include "TlenCipherState.h"

#include <cerrno>
#include <algorithm>

#include <sys/random.h>

namespace {

// The tables of the four-table rounds, computed once per process from the field's arithmetic.
struct AesTables
{
    // Forward S-box: the multiplicative inverse in GF(2^8) followed by the FIPS-197 affine
    // transform.
    std::array<uint8_t, 256> sbox{};
    std::array<uint8_t, 256> inverseSbox{};
    // te[k] is te[0] rotated right by 8k bits, so one lookup per state byte does SubBytes and
    // MixColumns together, and the choice of column does ShiftRows.
    std::array<std::array<uint32_t, 256>, 4> te{};
    // The inverse counterpart of te: the inverse S-box combined with the InvMixColumns
    // coefficients 0E, 09, 0D, 0B, rotated the same way.
    std::array<std::array<uint32_t, 256>, 4> td{};
    std::array<std::array<uint32_t, 256>, 4> inverseMix{}; // InvMixColumns of one byte in each position
    // Rcon in the top byte: repeated XTime from 1 gives 01, 02, 04, 08, 10, 20, 40, 80, 1B, 36.
    std::array<uint32_t, 10> roundConstants{};
};

// Multiplication by x modulo x^8+x^4+x^3+x+1: shift left and fold in 0x1B when the top bit falls
// out, e.g. 0x80 becomes 0x1B and 0x57 becomes 0xAE.
uint8_t XTime(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0));
}

// Callers here pass only 8, 16 or 24.
uint32_t RotateRight(uint32_t word, int bits)
{
    return (word >> bits) | (word << (32 - bits));
}

// Big-endian packing: b0 becomes the most significant byte, matching the column byte order of
// FIPS-197.
uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (static_cast<uint32_t>(b0) << 24) | (static_cast<uint32_t>(b1) << 16) | (static_cast<uint32_t>(b2) << 8) |
           b3;
}

// Index 0 is the most significant byte, so Byte undoes Word.
uint8_t Byte(uint32_t word, int index)
{
    return static_cast<uint8_t>(word >> (24 - 8 * index));
}

AesTables BuildTables()
{
    AesTables tables;
    // Powers and logarithms of the generator 3, since x ^ XTime(x) is 3·x; because 3^255 = 1,
    // logarithm[1] ends at 255 rather than 0, which the % 255 in multiply and the 255 - logarithm
    // in the inverse both absorb.
    std::array<uint8_t, 256> power{};
    std::array<uint8_t, 256> logarithm{};
    uint8_t x = 1;
    for (int i = 0; i < 256; ++i) {
        power[static_cast<size_t>(i)] = x;
        logarithm[x] = static_cast<uint8_t>(i);
        x = static_cast<uint8_t>(x ^ XTime(x));
    }
    // Zero has no logarithm and is handled separately.
    const auto multiply = [&](uint8_t a, uint8_t b) -> uint8_t {
        if (a == 0 || b == 0)
            return 0;
        return power[(logarithm[a] + logarithm[b]) % 255];
    };
    uint8_t constant = 1;
    for (uint32_t& roundConstant : tables.roundConstants) {
        roundConstant = static_cast<uint32_t>(constant) << 24;
        constant = XTime(constant);
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse of a is 3^(255 - log a); zero maps to zero, as FIPS-197 defines.
        uint8_t inverse = i == 0 ? 0 : power[static_cast<size_t>(255 - logarithm[static_cast<size_t>(i)])];
        uint8_t s = inverse;
        // Affine transform: b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63, so input 0
        // gives 0x63.
        for (int shift = 1; shift <= 4; ++shift)
            s ^= static_cast<uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
        s ^= 0x63;
        tables.sbox[static_cast<size_t>(i)] = s;
        tables.inverseSbox[s] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t s = tables.sbox[static_cast<size_t>(i)];
        // The MixColumns column (2s, s, s, 3s) for S-box output s.
        const uint32_t te0 = Word(XTime(s), s, s, static_cast<uint8_t>(XTime(s) ^ s));
        const uint8_t v = tables.inverseSbox[static_cast<size_t>(i)];
        const uint32_t td0 = Word(multiply(0x0E, v), multiply(0x09, v), multiply(0x0D, v), multiply(0x0B, v));
        for (int k = 0; k < 4; ++k) {
            tables.te[static_cast<size_t>(k)][static_cast<size_t>(i)] = k == 0 ? te0 : RotateRight(te0, 8 * k);
            tables.td[static_cast<size_t>(k)][static_cast<size_t>(i)] = k == 0 ? td0 : RotateRight(td0, 8 * k);
        }
    }
    // td[k] applied to sbox[i] cancels td's built-in inverse S-box, leaving InvMixColumns of byte
    // i alone; AesSetKey needs this for the middle decryption round keys.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            tables.inverseMix[static_cast<size_t>(k)][static_cast<size_t>(i)] =
                tables.td[static_cast<size_t>(k)][tables.sbox[static_cast<size_t>(i)]];
    return tables;
}

const AesTables& Tables()
{
    // A function-local static, so C++ builds it once, even under concurrent first calls.
    static const AesTables tables = BuildTables();
    return tables;
}

uint32_t LoadWord(const uint8_t* bytes)
{
    return Word(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void StoreWord(uint32_t word, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = Byte(word, i);
}

uint32_t SubWord(const AesTables& tables, uint32_t word)
{
    return Word(tables.sbox[Byte(word, 0)], tables.sbox[Byte(word, 1)], tables.sbox[Byte(word, 2)],
                tables.sbox[Byte(word, 3)]);
}

// The inverse cipher on `Lanes` blocks at once, their rounds interleaved.
template <size_t Lanes>
void DecryptLanes(const AesTables& t, const uint32_t* keys, const uint8_t* input, uint8_t* output)
{
    // Each lane keeps its own state, and the inner lane loop places independent lookups from
    // different blocks side by side; the round count 10 and the final key at word 40 are written
    // out here and must match kRounds.
    uint32_t s[Lanes][4];
    for (size_t lane = 0; lane < Lanes; ++lane)
        for (int i = 0; i < 4; ++i)
            s[lane][i] = LoadWord(input + 16 * lane + 4 * static_cast<size_t>(i)) ^ keys[i];
    for (int round = 1; round < 10; ++round) {
        const uint32_t* roundKeys = keys + 4 * round;
        for (size_t lane = 0; lane < Lanes; ++lane) {
            const uint32_t* w = s[lane];
            // Inverse ShiftRows: row r of column c is taken from column (c - r) mod 4, so n0 takes
            // rows 1, 2, 3 from w[3], w[2], w[1].
            const uint32_t n0 = t.td[0][Byte(w[0], 0)] ^ t.td[1][Byte(w[3], 1)] ^ t.td[2][Byte(w[2], 2)] ^
                                t.td[3][Byte(w[1], 3)] ^ roundKeys[0];
            const uint32_t n1 = t.td[0][Byte(w[1], 0)] ^ t.td[1][Byte(w[0], 1)] ^ t.td[2][Byte(w[3], 2)] ^
                                t.td[3][Byte(w[2], 3)] ^ roundKeys[1];
            const uint32_t n2 = t.td[0][Byte(w[2], 0)] ^ t.td[1][Byte(w[1], 1)] ^ t.td[2][Byte(w[0], 2)] ^
                                t.td[3][Byte(w[3], 3)] ^ roundKeys[2];
            const uint32_t n3 = t.td[0][Byte(w[3], 0)] ^ t.td[1][Byte(w[2], 1)] ^ t.td[2][Byte(w[1], 2)] ^
                                t.td[3][Byte(w[0], 3)] ^ roundKeys[3];
            s[lane][0] = n0;
            s[lane][1] = n1;
            s[lane][2] = n2;
            s[lane][3] = n3;
        }
    }
    for (size_t lane = 0; lane < Lanes; ++lane)
        for (int i = 0; i < 4; ++i) {
            // The last round has no InvMixColumns: only the inverse S-box, the inverse row shift
            // and the final round key.
            const uint32_t word =
                Word(t.inverseSbox[Byte(s[lane][i], 0)], t.inverseSbox[Byte(s[lane][(i + 3) % 4], 1)],
                     t.inverseSbox[Byte(s[lane][(i + 2) % 4], 2)], t.inverseSbox[Byte(s[lane][(i + 1) % 4], 3)]);
            StoreWord(word ^ keys[40 + i], output + 16 * lane + 4 * static_cast<size_t>(i));
        }
}

} // namespace

void TlenCipherState::AesSetKey()
{
    const AesTables& tables = Tables();
    for (int i = 0; i < 4; ++i)
        m_encryptKeys[static_cast<size_t>(i)] = LoadWord(sessionKey.data() + 4 * i);
    // Standard key expansion into 44 words: each word is the one four places back XORed with the
    // previous word.
    for (size_t i = 4; i < m_encryptKeys.size(); ++i) {
        uint32_t word = m_encryptKeys[i - 1];
        // Every fourth word applies RotWord (rotate left by 8), then SubWord, then Rcon; word 4
        // uses roundConstants[0], which is 0x01000000.
        if (i % 4 == 0)
            word = SubWord(tables, (word << 8) | (word >> 24)) ^ tables.roundConstants[i / 4 - 1];
        m_encryptKeys[i] = m_encryptKeys[i - 4] ^ word;
    }
    // The equivalent inverse cipher: round keys in reverse order, the middle ones through InvMixColumns.
    for (int round = 0; round <= kRounds; ++round) {
        for (int column = 0; column < 4; ++column) {
            // Decryption round r uses encryption round 10 - r.
            const uint32_t word = m_encryptKeys[static_cast<size_t>(4 * (kRounds - round) + column)];
            // The first and last keys are added outside any InvMixColumns step, so they stay as
            // expanded.
            const bool middle = round > 0 && round < kRounds;
            m_decryptKeys[static_cast<size_t>(4 * round + column)] =
                middle ? tables.inverseMix[0][Byte(word, 0)] ^ tables.inverseMix[1][Byte(word, 1)] ^
                             tables.inverseMix[2][Byte(word, 2)] ^ tables.inverseMix[3][Byte(word, 3)]
                       : word;
        }
    }
}

// Input and output may alias, because the whole input is read into s before any output is stored.
void TlenCipherState::AesEncryptBlock(const uint8_t* input, uint8_t* output) const
{
    const AesTables& t = Tables();
    uint32_t s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = LoadWord(input + 4 * i) ^ m_encryptKeys[static_cast<size_t>(i)];
    for (int round = 1; round < kRounds; ++round) {
        uint32_t next[4];
        // Forward ShiftRows: row r of column i comes from column (i + r) mod 4.
        for (int i = 0; i < 4; ++i)
            next[i] = t.te[0][Byte(s[i], 0)] ^ t.te[1][Byte(s[(i + 1) % 4], 1)] ^ t.te[2][Byte(s[(i + 2) % 4], 2)] ^
                      t.te[3][Byte(s[(i + 3) % 4], 3)] ^ m_encryptKeys[static_cast<size_t>(4 * round + i)];
        for (int i = 0; i < 4; ++i)
            s[i] = next[i];
    }
    for (int i = 0; i < 4; ++i) {
        const uint32_t word = Word(t.sbox[Byte(s[i], 0)], t.sbox[Byte(s[(i + 1) % 4], 1)],
                                   t.sbox[Byte(s[(i + 2) % 4], 2)], t.sbox[Byte(s[(i + 3) % 4], 3)]);
        StoreWord(word ^ m_encryptKeys[static_cast<size_t>(4 * kRounds + i)], output + 4 * i);
    }
}

void TlenCipherState::AesDecryptBlock(const uint8_t* input, uint8_t* output) const
{
    const AesTables& t = Tables();
    uint32_t s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = LoadWord(input + 4 * i) ^ m_decryptKeys[static_cast<size_t>(i)];
    for (int round = 1; round < kRounds; ++round) {
        uint32_t next[4];
        // Same inverse row shift as DecryptLanes, on one block.
        for (int i = 0; i < 4; ++i)
            next[i] = t.td[0][Byte(s[i], 0)] ^ t.td[1][Byte(s[(i + 3) % 4], 1)] ^ t.td[2][Byte(s[(i + 2) % 4], 2)] ^
                      t.td[3][Byte(s[(i + 1) % 4], 3)] ^ m_decryptKeys[static_cast<size_t>(4 * round + i)];
        for (int i = 0; i < 4; ++i)
            s[i] = next[i];
    }
    for (int i = 0; i < 4; ++i) {
        const uint32_t word = Word(t.inverseSbox[Byte(s[i], 0)], t.inverseSbox[Byte(s[(i + 3) % 4], 1)],
                                   t.inverseSbox[Byte(s[(i + 2) % 4], 2)], t.inverseSbox[Byte(s[(i + 1) % 4], 3)]);
        StoreWord(word ^ m_decryptKeys[static_cast<size_t>(4 * kRounds + i)], output + 4 * i);
    }
}

void TlenCipherState::CbcEncryptBlock(const uint8_t* input, uint8_t* output)
{
    Block mixed;
    // Working on a copy lets output overlap input; the chain is taken from output only once
    // encryption has finished.
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = input[i] ^ sendChain[i];
    AesEncryptBlock(mixed.data(), output);
    std::copy_n(output, sendChain.size(), sendChain.begin());
}

void TlenCipherState::CbcDecryptBlock(const uint8_t* input, uint8_t* output)
{
    Block received;
    // The ciphertext is copied first, so that in-place decryption still leaves the next chain
    // value available.
    std::copy_n(input, received.size(), received.begin());
    AesDecryptBlock(received.data(), output);
    for (size_t i = 0; i < received.size(); ++i)
        output[i] ^= receiveChain[i];
    receiveChain = received;
}

bool TlenCipherState::FillRandom16(uint8_t* area)
{
    size_t filled = 0;
    while (filled < 16) {
        // Flags 0 draw from the urandom source and block until it is initialised; interrupted
        // calls are retried, short reads continue, and an error leaves area partly filled.
        const ssize_t got = getrandom(area + filled, 16 - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}

void TlenCipherState::CbcDecrypt(uint8_t* data, size_t blocks)
{
    constexpr size_t kLanes = 4;
    const AesTables& tables = Tables();
    size_t block = 0;
    // Whole groups of four: 10 blocks give two groups, then two single blocks through
    // CbcDecryptBlock.
    for (; block + kLanes <= blocks; block += kLanes) {
        uint8_t* group = data + 16 * block;
        std::array<uint8_t, 16 * kLanes> received;
        std::copy_n(group, received.size(), received.begin());
        DecryptLanes<kLanes>(tables, m_decryptKeys.data(), received.data(), group);
        // DecryptLanes has written the raw decryptions into group; the first block XORs with the
        // chain and each later one with the ciphertext before it, taken from the copy.
        for (size_t i = 0; i < 16; ++i)
            group[i] ^= receiveChain[i];
        for (size_t i = 16; i < received.size(); ++i)
            group[i] ^= received[i - 16];
        // The group's last ciphertext block becomes the chain for whatever follows.
        std::copy_n(received.end() - 16, 16, receiveChain.begin());
    }
    for (; block < blocks; ++block)
        CbcDecryptBlock(data + 16 * block, data + 16 * block);
}
