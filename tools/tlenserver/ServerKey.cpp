/*
 * Holds the server's RSA key pair, generated with OpenSSL, and publishes its exponent and modulus
 * as lower-case hex. Unwrap recovers a client key sent as a hex number by raw modular
 * exponentiation with the private exponent, with no padding scheme. Small helpers keep each BIGNUM
 * in a unique_ptr, so it is cleared and freed on every path. If generation fails, m_key stays null
 * and both hex strings stay empty.
 */
#include "ServerKey.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <cctype>

namespace {

struct BignumFree
{
    // BN_clear_free zeroes the number's memory before freeing it.
    void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

struct ContextFree
{
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};

QByteArray LowerHex(const BIGNUM* number)
{
    char* text = BN_bn2hex(number);
    QByteArray hex = QByteArray(text).toLower();
    OPENSSL_free(text);
    // Strips leading zeros but keeps one digit for zero: BN_bn2hex of 65537 gives "010001", which
    // becomes "10001".
    while (hex.size() > 1 && hex.startsWith('0'))
        hex.remove(0, 1);
    return hex;
}

Bignum Parameter(const EVP_PKEY* key, const char* name)
{
    BIGNUM* number = nullptr;
    // On failure the pointer stays null, and the caller receives an empty Bignum.
    EVP_PKEY_get_bn_param(key, name, &number);
    return Bignum(number);
}

bool IsHex(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char character : text) {
        if (!std::isxdigit(static_cast<unsigned char>(character)))
            return false;
    }
    return true;
}

Bignum FromHex(const QByteArray& hex)
{
    if (!IsHex(hex))
        return nullptr;
    BIGNUM* number = nullptr;
    Bignum owned;
    // BN_hex2bn returns the number of hex digits it consumed, so only a parse of the full text is
    // kept.
    if (BN_hex2bn(&number, hex.constData()) == hex.size())
        owned.reset(number);
    else
        BN_free(number);
    return owned;
}

std::optional<QByteArray> ToBytes(const BIGNUM* number, int count)
{
    // A number that needs more than count bytes is rejected. A shorter one is left-padded with
    // zeros, e.g. 0x1234 in 4 bytes gives 00 00 12 34.
    if (BN_num_bytes(number) > count)
        return std::nullopt;
    QByteArray bytes(count, '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

} // namespace

ServerKey::ServerKey(int bits)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    if (context != nullptr && EVP_PKEY_keygen_init(context) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(context, bits) > 0)
        EVP_PKEY_generate(context, &m_key);
    EVP_PKEY_CTX_free(context);
    if (m_key == nullptr)
        return;
    m_exponentHex = LowerHex(Parameter(m_key, OSSL_PKEY_PARAM_RSA_E).get());
    m_modulusHex = LowerHex(Parameter(m_key, OSSL_PKEY_PARAM_RSA_N).get());
}

ServerKey::~ServerKey()
{
    EVP_PKEY_free(m_key);
}

std::optional<QByteArray> ServerKey::Unwrap(const QByteArray& wrappedHex) const
{
    const Bignum wrapped = FromHex(wrappedHex);
    const Bignum modulus = Parameter(m_key, OSSL_PKEY_PARAM_RSA_N);
    const Bignum privateExponent = Parameter(m_key, OSSL_PKEY_PARAM_RSA_D);
    // The wrapped value must be a valid hex number below the modulus.
    if (!wrapped || !modulus || !privateExponent || BN_cmp(wrapped.get(), modulus.get()) >= 0)
        return std::nullopt;
    std::unique_ptr<BN_CTX, ContextFree> context(BN_CTX_new());
    Bignum key(BN_new());
    // Computes wrapped to the power d, modulo n.
    if (!context || !key ||
        BN_mod_exp(key.get(), wrapped.get(), privateExponent.get(), modulus.get(), context.get()) != 1)
        return std::nullopt;
    // The result must fit in 16 bytes; a larger value is rejected rather than truncated.
    return ToBytes(key.get(), 16);
}

QByteArray RandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

std::optional<QByteArray> HexToBytes(const QByteArray& hex, int count)
{
    // Any hex text whose value fits count bytes passes, so "0" gives count zero bytes.
    const Bignum number = FromHex(hex);
    if (!number)
        return std::nullopt;
    return ToBytes(number.get(), count);
}
