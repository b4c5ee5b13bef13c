#pragma once

#include <array>
#include <cstdint>

// The Rijndael (AES) block cipher with PKCS#7 padding: padEncrypt always adds 1 to 16 bytes so that the output is a
// whole number of 16-byte blocks; padDecrypt checks and removes them.
class Rijndael
{
public:
    enum Mode
    {
        ECB
    };
    enum Direction
    {
        Encrypt,
        Decrypt
    };
    enum KeyLength
    {
        Key16Bytes = 16,
        Key24Bytes = 24,
        Key32Bytes = 32
    };
    // Results of the operations below; padEncrypt and padDecrypt answer the output length when they succeed.
    enum Result
    {
        Success = 0,
        NotInitialized = -1,
        BadKey = -2,
        BadDirection = -3,
        CorruptedData = -4,
        CipherFailure = -5
    };

    Rijndael() = default;

    // ECB works without an initialisation vector; `initVector` is ignored.
    int init(Mode mode, Direction direction, const uint8_t* key, KeyLength keyLength,
             const uint8_t* initVector = nullptr);

    // `output` must hold inputOctets + 16 bytes.
    int padEncrypt(const uint8_t* input, int inputOctets, uint8_t* output) const;

    // `output` must hold inputOctets bytes; inputOctets must be a positive multiple of 16.
    int padDecrypt(const uint8_t* input, int inputOctets, uint8_t* output) const;

private:
    bool m_initialized = false;
    Direction m_direction = Encrypt;
    KeyLength m_keyLength = Key32Bytes;
    std::array<uint8_t, 32> m_key{};
};
