/*
 * Holds two OpenSSL AES-128-CBC contexts, one encrypting with the send IV and one decrypting with
 * the receive IV. Both are made in the constructor and freed in the destructor. They are only ever
 * updated, never finalised, so each chain carries its last ciphertext block over from one call to
 * the next.
 */
#include "StreamCipher.h"

#include <openssl/evp.h>

namespace {

EVP_CIPHER_CTX* MakeChain(const QByteArray& key, const QByteArray& iv, int encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                      reinterpret_cast<const unsigned char*>(iv.constData()), encrypt);
    // With padding off, whole blocks go straight through and nothing is held back for a final
    // call.
    EVP_CIPHER_CTX_set_padding(context, 0);
    return context;
}

QByteArray RunChain(EVP_CIPHER_CTX* context, const QByteArray& blocks)
{
    // The output is sized to the input, and truncate keeps only what was written. Any trailing
    // partial block stays buffered inside the context.
    QByteArray out(blocks.size(), '\0');
    int written = 0;
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                     reinterpret_cast<const unsigned char*>(blocks.constData()), static_cast<int>(blocks.size()));
    out.truncate(written);
    return out;
}

} // namespace

StreamCipher::StreamCipher(const QByteArray& key, const QByteArray& sendIv, const QByteArray& receiveIv)
    : m_encrypt(MakeChain(key, sendIv, 1)), m_decrypt(MakeChain(key, receiveIv, 0))
{
}

StreamCipher::~StreamCipher()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

QByteArray StreamCipher::Encrypt(const QByteArray& blocks)
{
    return RunChain(m_encrypt, blocks);
}

QByteArray StreamCipher::Decrypt(const QByteArray& blocks)
{
    return RunChain(m_decrypt, blocks);
}
