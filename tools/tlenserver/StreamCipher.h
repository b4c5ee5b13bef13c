#pragma once

#include <QByteArray>

struct evp_cipher_ctx_st;

// AES-128-CBC of one connection, a chain for each direction that runs on from packet to packet for the whole
// connection (OpenSSL's cipher, no padding). Both take and give whole 16-byte blocks only.
class StreamCipher
{
public:
    StreamCipher(const QByteArray& key, const QByteArray& sendIv, const QByteArray& receiveIv);
    ~StreamCipher();

    StreamCipher(const StreamCipher&) = delete;
    StreamCipher& operator=(const StreamCipher&) = delete;

    QByteArray Encrypt(const QByteArray& blocks);
    QByteArray Decrypt(const QByteArray& blocks);

private:
    evp_cipher_ctx_st* m_encrypt = nullptr;
    evp_cipher_ctx_st* m_decrypt = nullptr;
};
