#include "UpdateKeys.h"
#include "UpdateSignature.h"

#include <gtest/gtest.h>

TEST(UpdateSignature, OnlyTheExactBytesSignedWithTheMatchingEd25519KeyPass)
{
    const CTestSigningKey key;
    const CTestSigningKey otherKey;
    const QByteArray manifest = "<update><updateInfo arch=\"x64\" version=\"0.3.25.319\"/></update>";
    const QByteArray signature = key.Sign(manifest);
    ASSERT_EQ(signature.size(), 64);

    EXPECT_TRUE(VerifyUpdateSignature(manifest, signature, key.PublicPem()));

    QByteArray changed = manifest;
    changed[10] = 'X';
    QByteArray damagedSignature = signature;
    damagedSignature[0] = char(damagedSignature[0] ^ 1);
    const CTestSigningKey rsa(EVP_PKEY_RSA);
    const struct
    {
        const char* what;
        QByteArray data;
        QByteArray signature;
        QByteArray key;
    } refused[] = {
        {"changed data", changed, signature, key.PublicPem()},
        {"data with a byte more", manifest + '\n', signature, key.PublicPem()},
        {"damaged signature", manifest, damagedSignature, key.PublicPem()},
        {"short signature", manifest, signature.left(63), key.PublicPem()},
        {"no signature", manifest, QByteArray(), key.PublicPem()},
        {"another key", manifest, signature, otherKey.PublicPem()},
        {"an RSA key", manifest, rsa.Sign(manifest).left(64), rsa.PublicPem()},
        {"no key", manifest, signature, QByteArray()},
        {"damaged key", manifest, signature, key.PublicPem().left(40)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(VerifyUpdateSignature(c.data, c.signature, c.key)) << c.what;
}
