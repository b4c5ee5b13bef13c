/*
 * Makes OpenSSL key pairs for the update tests and signs with them. Sign() first wraps the bytes
 * with their server path through UpdateSignedData(), so its signatures tie the data to that path.
 * SignRaw() signs whatever it is given, which lets tests show that a signature over the bare bytes
 * is refused. PublicPem() and PrivatePem() export the single key held in m_key, which is freed
 * together with the object.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "UpdateSignature.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Signing keys made for the tests, and detached signatures made with them: Sign() signs an update file at its path on
// the server as the signing tool does, SignRaw() any bytes.
class CTestSigningKey
{
public:
    // An RSA key needs its bit size set after keygen_init and before keygen; the other key types
    // take no parameters here.
    explicit CTestSigningKey(int type = EVP_PKEY_ED25519)
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(type, nullptr);
        EVP_PKEY_keygen_init(context);
        if (type == EVP_PKEY_RSA)
            EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        m_key.reset(key);
    }

    QByteArray PublicPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key.get());
        char* data = nullptr;
        // The BIO still owns the bytes `data` points at, so they are copied into the QByteArray
        // before BIO_free.
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, static_cast<qsizetype>(size));
        BIO_free(bio);
        return pem;
    }

    QByteArray PrivatePem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, m_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, static_cast<qsizetype>(size));
        BIO_free(bio);
        return pem;
    }

    QByteArray Sign(const QString& serverPath, const QByteArray& data) const
    {
        return SignRaw(UpdateSignedData(serverPath, data));
    }

    QByteArray SignRaw(const QByteArray& data) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        size_t size = 0;
        // No digest is named because Ed25519 signs the message in one pass. The one-shot
        // EVP_DigestSign is therefore called twice: first with a null buffer to learn the largest
        // signature size, then to write the signature. left() trims the result to the size the
        // second call reports.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                       size_t(data.size()));
        QByteArray signature(static_cast<qsizetype>(size), '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature.left(static_cast<qsizetype>(size));
    }

private:
    struct KeyFree
    {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    // Owns the key. KeyFree releases it with EVP_PKEY_free, and the unique_ptr makes the class
    // movable but not copyable.
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
};
