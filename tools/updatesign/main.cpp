// zaq-update-sign: signs an update file for the place it is published at.
//
//   zaq-update-sign PRIVATE-KEY.pem SERVER-PATH FILE [SIGNATURE]
//
// PRIVATE-KEY.pem is the Ed25519 private key whose public half the program carries as "update-key.pem" (made with
// `openssl genpkey -algorithm ed25519 -out key.pem` and `openssl pkey -in key.pem -pubout -out update-key.pem`).
// SERVER-PATH is the path of the file's address on the update server, as requested and without the query
// ("/update/zaqMain.xml", "/cabs/0.3.25.319/core.cab", "/go/7/"); the signature holds for that path only. The
// signature goes to SIGNATURE, by default FILE with ".sig" appended, which is published at the file's address with
// ".sig" appended to its path.
#include "UpdateSignature.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool ReadWhole(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

int Fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "zaq-update-sign: %s: %s\n", what, QFile::encodeName(path).constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: zaq-update-sign PRIVATE-KEY.pem SERVER-PATH FILE [SIGNATURE]\n");
        return 2;
    }
    const QString keyPath = QFile::decodeName(argv[1]);
    const QString serverPath = QString::fromUtf8(argv[2]);
    const QString filePath = QFile::decodeName(argv[3]);
    const QString signaturePath = argc == 5 ? QFile::decodeName(argv[4]) : filePath + QStringLiteral(".sig");
    if (!serverPath.startsWith(u'/'))
        return Fail("the server path must begin with '/'", serverPath);

    QByteArray key;
    QByteArray bytes;
    if (!ReadWhole(keyPath, key))
        return Fail("cannot read the key", keyPath);
    if (!ReadWhole(filePath, bytes))
        return Fail("cannot read the file", filePath);
    const QByteArray signature = SignUpdateFile(serverPath, bytes, key);
    if (signature.isEmpty())
        return Fail("not an Ed25519 private key", keyPath);
    QFile output(signaturePath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(signature) != signature.size() ||
        !output.flush())
        return Fail("cannot write the signature", signaturePath);
    return 0;
}
