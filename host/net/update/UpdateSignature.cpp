/*
 * Signs and checks update files with Ed25519 through OpenSSL's one-shot digest calls. Signing and
 * checking both build the same message with UpdateSignedData, so a signature from SignUpdateFile
 * verifies with VerifyUpdateSignature only when both get the same path and the same bytes. ReadKey
 * parses a PEM key held in memory and refuses any key that is not Ed25519. The small deleter
 * structs let unique_ptr own each OpenSSL object, so every early return frees what was made so
 * far.
 */
#include "UpdateSignature.h"

#include <QUrl>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// Ed25519 signatures are always 64 bytes. Verify rejects any other length before it parses the
// key, and Sign checks that OpenSSL wrote exactly this many.
constexpr size_t kSignatureSize = 64;
// Leads every signed message, so these signatures are bound to this use of the key. Changing the
// text makes every published signature fail.
constexpr char kDomain[] = "zaq update signature 1";

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Returns null when the buffer cannot be wrapped, when the PEM does not parse, or when the key is
// of another type, so callers test a single pointer.
Key ReadKey(const QByteArray& pem, bool isPrivate)
{
    // A read-only memory BIO over the QByteArray's storage; pem must stay alive while the key is
    // read.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    Key key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Rejects RSA or EC keys that parse correctly as PEM, since the fixed 64-byte signature size
    // holds only for Ed25519.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

// OpenSSL takes unsigned char pointers; this only reinterprets the QByteArray's storage.
const unsigned char* Bytes(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

} // namespace

QByteArray UpdateSignedData(const QString& serverPath, const QByteArray& bytes)
{
    // For example, path "/a.xml" and bytes "xyz" give "zaq update signature 1\n/a.xml\nxyz".
    return QByteArray(kDomain) + '\n' + serverPath.toUtf8() + '\n' + bytes;
}

QString UpdateServerPath(const QString& address)
{
    // FullyEncoded keeps percent escapes as requested, so signer and checker agree on "%20" rather
    // than a space. path() leaves out the query and the fragment.
    const QString path = QUrl(address).path(QUrl::FullyEncoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

bool VerifyUpdateSignature(const QString& serverPath, const QByteArray& bytes, const QByteArray& signature,
                           const QByteArray& publicKeyPem)
{
    if (size_t(signature.size()) != kSignatureSize)
        return false;
    const Key key = ReadKey(publicKeyPem, false);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 takes a null digest because it hashes internally, so it must use the one-shot
    // EVP_DigestVerify rather than Update and Final.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const QByteArray signedData = UpdateSignedData(serverPath, bytes);
    return EVP_DigestVerify(context.get(), Bytes(signature), size_t(signature.size()), Bytes(signedData),
                            size_t(signedData.size())) == 1;
}

QByteArray SignUpdateFile(const QString& serverPath, const QByteArray& bytes, const QByteArray& privateKeyPem)
{
    const Key key = ReadKey(privateKeyPem, true);
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    const QByteArray signedData = UpdateSignedData(serverPath, bytes);
    QByteArray signature(kSignatureSize, '\0');
    // In and out: the buffer's capacity goes in and the length written comes out, and that length
    // is checked below.
    size_t size = kSignatureSize;
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, Bytes(signedData),
                       size_t(signedData.size())) != 1 ||
        size != kSignatureSize)
        return {};
    return signature;
}
