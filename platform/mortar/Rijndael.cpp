/*
 * AES in ECB mode with OpenSSL's default block padding, behind the Rijndael class's init,
 * padEncrypt and padDecrypt. init checks and stores the key length, the direction and a copy of
 * the key. Each pad call then builds a fresh cipher context from these and copies the result into
 * the caller's buffer, and errors come back as the class's negative codes.
 */
#include "mortar/Rijndael.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kBlockSize = 16;

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const EVP_CIPHER* EcbCipher(Rijndael::KeyLength keyLength)
{
    switch (keyLength) {
    case Rijndael::Key16Bytes:
        return EVP_aes_128_ecb();
    case Rijndael::Key24Bytes:
        return EVP_aes_192_ecb();
    case Rijndael::Key32Bytes:
        return EVP_aes_256_ecb();
    }
    return nullptr;
}

// Runs the whole input through the cipher; answers the output length or a negative result.
int Run(const EVP_CIPHER* cipher, const uint8_t* key, bool encrypt, const uint8_t* input, int inputOctets,
        std::vector<uint8_t>& output)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return Rijndael::CipherFailure;
    // Room for the input plus two blocks covers what update and final can add: encrypting 20 bytes
    // gives 32, and encrypting 32 bytes gives 48.
    output.assign(static_cast<size_t>(inputOctets) + 2 * kBlockSize, 0);
    int written = 0;
    // Update is skipped for empty input, yet encrypting nothing still yields one block of padding
    // from final.
    if (inputOctets > 0 && EVP_CipherUpdate(context.get(), output.data(), &written, input, inputOctets) != 1)
        return Rijndael::CipherFailure;
    int last = 0;
    // On decryption, final fails when the padding is wrong, hence CorruptedData.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1)
        return encrypt ? Rijndael::CipherFailure : Rijndael::CorruptedData;
    return written + last;
}

} // namespace

int Rijndael::init(Mode mode, Direction direction, const uint8_t* key, KeyLength keyLength, const uint8_t*)
{
    // Cleared first, so a failed init leaves the object refusing both pad calls until a later init
    // succeeds.
    m_initialized = false;
    if (mode != ECB || key == nullptr || EcbCipher(keyLength) == nullptr)
        return BadKey;
    if (direction != Encrypt && direction != Decrypt)
        return BadDirection;
    m_direction = direction;
    m_keyLength = keyLength;
    m_key.fill(0);
    // The KeyLength value serves as the number of key bytes copied.
    std::memcpy(m_key.data(), key, static_cast<size_t>(keyLength));
    m_initialized = true;
    return Success;
}

int Rijndael::padEncrypt(const uint8_t* input, int inputOctets, uint8_t* output) const
{
    if (!m_initialized)
        return NotInitialized;
    if (m_direction != Encrypt)
        return BadDirection;
    if (inputOctets < 0 || (inputOctets > 0 && input == nullptr) || output == nullptr)
        return CorruptedData;
    std::vector<uint8_t> result;
    const int length = Run(EcbCipher(m_keyLength), m_key.data(), true, input, inputOctets, result);
    // A negative length is an error code and copies nothing. The output must hold (inputOctets /
    // 16 + 1) * 16 bytes, a full extra block when the input is already whole blocks.
    if (length > 0)
        std::memcpy(output, result.data(), static_cast<size_t>(length));
    return length;
}

int Rijndael::padDecrypt(const uint8_t* input, int inputOctets, uint8_t* output) const
{
    if (!m_initialized)
        return NotInitialized;
    if (m_direction != Decrypt)
        return BadDirection;
    // Ciphertext must be whole blocks, and a single block that is all padding decrypts to length
    // 0.
    if (inputOctets <= 0 || inputOctets % kBlockSize != 0 || input == nullptr || output == nullptr)
        return CorruptedData;
    std::vector<uint8_t> result;
    const int length = Run(EcbCipher(m_keyLength), m_key.data(), false, input, inputOctets, result);
    if (length > 0)
        std::memcpy(output, result.data(), static_cast<size_t>(length));
    return length;
}
