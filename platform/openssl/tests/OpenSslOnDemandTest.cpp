#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <QByteArray>

#include <link.h>

#include <cstring>

namespace {

bool IsLoaded(const char* soname)
{
    auto visit = [](dl_phdr_info* info, size_t, void* wanted) {
        const char* path = info->dlpi_name;
        const char* name = std::strrchr(path, '/');
        return std::strcmp(name != nullptr ? name + 1 : path, static_cast<const char*>(wanted)) == 0 ? 1 : 0;
    };
    return dl_iterate_phdr(visit, const_cast<char*>(soname)) != 0;
}

} // namespace

// The program must not pay for loading OpenSSL at start-up; its first call loads it and reaches the real function.
TEST(OpenSslOnDemand, TheFirstCallLoadsTheLibraryAndReachesItsFunction)
{
    ASSERT_FALSE(IsLoaded("libssl.so.3"));
    ASSERT_FALSE(IsLoaded("libcrypto.so.3"));

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest("abc", 3, digest, &size, EVP_sha256(), nullptr), 1);

    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_TRUE(IsLoaded("libssl.so.3"));
    EXPECT_TRUE(IsLoaded("libcrypto.so.3"));
}
