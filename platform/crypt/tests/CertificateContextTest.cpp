/*
 * Tests FromPem with certificates and keys issued by TestAuthority. The inputs are a matching
 * pair, another certificate's key, swapped texts, a cut-off certificate and an empty key, each
 * with the error text it should give. A second test checks that a duplicate stays usable after the
 * original is freed.
 */
#include "crypt/CertificateContext.h"

#include "TestAuthority.h"

#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(CertificateContext, IsMadeOnlyFromACertificateAndItsOwnKey)
{
    TestAuthority authority;
    const TestAuthority::Server mine = authority.Issue("mine", "127.0.0.1");
    const TestAuthority::Server other = authority.Issue("other", "127.0.0.1");
    const std::string certificate = Contents(mine.certificateFile);
    const std::string key = Contents(mine.keyFile);
    struct Case
    {
        const char* what;
        std::string certificatePem;
        std::string keyPem;
        const char* error;
    };
    // An empty error string marks the one case expected to succeed. Half the certificate lacks its
    // END line, so it is not PEM. A key given as the certificate fails the certificate check
    // first.
    const Case cases[] = {
        {"matching pair", certificate, key, ""},
        {"another certificate's key", certificate, Contents(other.keyFile),
         "the private key does not belong to the certificate"},
        {"key in place of the certificate", key, key, "the certificate is not a PEM certificate"},
        {"certificate in place of the key", certificate, certificate, "the key is not an unencrypted PEM private key"},
        {"cut-off certificate", certificate.substr(0, certificate.size() / 2), key,
         "the certificate is not a PEM certificate"},
        {"empty key", certificate, "", "the key is not an unencrypted PEM private key"},
    };
    for (const Case& c : cases) {
        std::string error;
        PCCERT_CONTEXT context = CCertificateContext::FromPem(c.certificatePem, c.keyPem, &error);
        // A context must exist exactly when no error is expected.
        EXPECT_EQ(context != nullptr, *c.error == 0) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (context != nullptr) {
            EXPECT_EQ(X509_check_private_key(context->Certificate(), context->PrivateKey()), 1) << c.what;
        }
        // Freeing is checked in every case, including for a null context.
        EXPECT_EQ(CertFreeCertificateContext(context), 1) << c.what;
    }
}

TEST(CertificateContext, DuplicateOutlivesTheOriginal)
{
    TestAuthority authority;
    const TestAuthority::Server mine = authority.Issue("mine", "127.0.0.1");
    PCCERT_CONTEXT original = CCertificateContext::FromPem(Contents(mine.certificateFile), Contents(mine.keyFile));
    ASSERT_NE(original, nullptr);
    const auto duplicate = original->Duplicate();
    // The original is freed before the duplicate is used, so the key check that follows shows the
    // duplicate holds references of its own.
    CertFreeCertificateContext(original);
    EXPECT_EQ(X509_check_private_key(duplicate->Certificate(), duplicate->PrivateKey()), 1);
}
