/*
 * MD5 through OpenSSL's one-shot EVP_Digest. The 16-byte digest is turned into hex, and a failed
 * digest gives an empty string.
 */
#include "mortar/Md5.h"

#include <QByteArray>

#include <openssl/evp.h>

QString lutMD5(const void* data, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_md5(), nullptr) != 1)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(digestLength)).toHex());
}
