#include "LoadedLibraries.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <QByteArray>

// The program must not pay for loading OpenSSL at start-up; its first call loads it and reaches the real function.
TEST(OpenSslOnDemand, TheFirstCallLoadsTheLibraryAndReachesItsFunction)
{
    ASSERT_FALSE(IsLibraryLoaded("libssl.so.3"));
    ASSERT_FALSE(IsLibraryLoaded("libcrypto.so.3"));

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest("abc", 3, digest, &size, EVP_sha256(), nullptr), 1);

    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(IsLibraryLoaded("libssl.so.3"));
    EXPECT_TRUE(IsLibraryLoaded("libcrypto.so.3"));
}
