#include "mortar/Sha1.h"

#include <QByteArrayView>
#include <QCryptographicHash>

// Qt's own digest rather than OpenSSL's: the machine identifier is hashed while the program starts, and the first
// OpenSSL digest pays for loading the library's providers, which nothing else needs that early.
QString lutSHA1(const void* data, size_t length)
{
    const QByteArrayView bytes(static_cast<const char*>(data), static_cast<qsizetype>(length));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}
