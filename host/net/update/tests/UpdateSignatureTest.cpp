/*
 * Tests the detached-signature check for update files: VerifyUpdateSignature must accept only the
 * exact bytes, signed together with their server path by the matching Ed25519 key. It also fixes
 * how UpdateServerPath takes that path from a download address. It then runs the signing tool at
 * UPDATE_SIGN_PROGRAM to show that its .sig output verifies for the path it was given and that bad
 * arguments fail.
 */
#include "UpdateKeys.h"
#include "UpdateSignature.h"

#include "BuildPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path of the main manifest on the server, which is part of what gets signed.
const QString kPath = QStringLiteral("/update/zaqMain.xml");

} // namespace

TEST(UpdateSignature, OnlyTheExactBytesAtTheirPathSignedWithTheMatchingEd25519KeyPass)
{
    const CTestSigningKey key;
    const CTestSigningKey otherKey;
    const QByteArray manifest = "<update><updateInfo arch=\"x64\" version=\"0.3.25.319\"/></update>";
    const QByteArray signature = key.Sign(kPath, manifest);
    // Ed25519 signatures are always 64 bytes.
    ASSERT_EQ(signature.size(), 64);

    EXPECT_TRUE(VerifyUpdateSignature(kPath, manifest, signature, key.PublicPem()));

    QByteArray changed = manifest;
    changed[10] = 'X';
    QByteArray damagedSignature = signature;
    damagedSignature[0] = char(damagedSignature[0] ^ 1);
    const CTestSigningKey rsa(EVP_PKEY_RSA);
    // Each case breaks one thing: the bytes, the path (including its letter case), the tie to the
    // path, the signature or the key. The RSA signature cut to 64 bytes has the right length, so
    // length alone cannot let it through. A PEM cut short must not load.
    const struct
    {
        const char* what;
        QString path;
        QByteArray data;
        QByteArray signature;
        QByteArray key;
    } refused[] = {
        {"changed data", kPath, changed, signature, key.PublicPem()},
        {"data with a byte more", kPath, manifest + '\n', signature, key.PublicPem()},
        {"another path", QStringLiteral("/update/corvet.xml"), manifest, signature, key.PublicPem()},
        {"the path spelt otherwise", QStringLiteral("/update/zaqmain.xml"), manifest, signature, key.PublicPem()},
        {"the bytes alone signed", kPath, manifest, key.SignRaw(manifest), key.PublicPem()},
        {"damaged signature", kPath, manifest, damagedSignature, key.PublicPem()},
        {"short signature", kPath, manifest, signature.left(63), key.PublicPem()},
        {"no signature", kPath, manifest, QByteArray(), key.PublicPem()},
        {"another key", kPath, manifest, signature, otherKey.PublicPem()},
        {"an RSA key", kPath, manifest, rsa.Sign(kPath, manifest).left(64), rsa.PublicPem()},
        {"no key", kPath, manifest, signature, QByteArray()},
        {"damaged key", kPath, manifest, signature, key.PublicPem().left(40)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(VerifyUpdateSignature(c.path, c.data, c.signature, c.key)) << c.what;
}

TEST(UpdateSignature, TheServerPathIsTheAddressesPathAsRequestedWithoutItsQuery)
{
    // The path is taken as requested: percent escapes stay encoded, the query is dropped, and an
    // address with no path gives "/".
    const struct
    {
        const char* address;
        const char* path;
    } cases[] = {
        {"https://update.example/update/zaqMain.xml?key=ab&o=6.1.0&v=0.3.25.318", "/update/zaqMain.xml"},
        {"https://go.example/go/7/", "/go/7/"},
        {"http://127.0.0.1:8080/cabs/a%20b.cab", "/cabs/a%20b.cab"},
        {"https://update.example", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateServerPath(QString::fromLatin1(c.address)), QString::fromLatin1(c.path)) << c.address;
}

TEST(UpdateSignature, TheSigningToolSignsAFileForItsPath)
{
    const CTestSigningKey key;
    QTemporaryDir folder;
    const QString keyFile = folder.filePath(QStringLiteral("key.pem"));
    const QString file = folder.filePath(QStringLiteral("core.cab"));
    // Writes the private key PEM and the file to be signed into the temporary folder.
    for (const auto& [path, content] : {std::pair(keyFile, key.PrivatePem()), std::pair(file, QByteArray("MSCF..."))}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // Runs the tool with the given arguments, waits up to 30 seconds, and returns its exit code.
    const auto sign = [&](const QStringList& arguments) {
        QProcess tool;
        tool.start(QString::fromUtf8(UPDATE_SIGN_PROGRAM), arguments);
        EXPECT_TRUE(tool.waitForFinished(30000));
        return tool.exitCode();
    };

    // The arguments are key file, server path and file. The tool writes the signature beside the
    // file, with .sig added to its name.
    ASSERT_EQ(sign({keyFile, QStringLiteral("/cabs/0.3.25.319/core.cab"), file}), 0);
    QFile signature(file + QStringLiteral(".sig"));
    ASSERT_TRUE(signature.open(QIODevice::ReadOnly));
    const QByteArray bytes = signature.readAll();
    EXPECT_TRUE(VerifyUpdateSignature(QStringLiteral("/cabs/0.3.25.319/core.cab"), "MSCF...", bytes, key.PublicPem()));
    // The same bytes under another path fail, which shows that the tool signed the path too.
    EXPECT_FALSE(VerifyUpdateSignature(QStringLiteral("/cabs/core.cab"), "MSCF...", bytes, key.PublicPem()));

    // A file that is not a key, a path without its leading slash, and a missing file argument each
    // end with a nonzero exit code.
    EXPECT_NE(sign({file, QStringLiteral("/cabs/core.cab"), file}), 0) << "not a key";
    EXPECT_NE(sign({keyFile, QStringLiteral("cabs/core.cab"), file}), 0) << "not a server path";
    EXPECT_NE(sign({keyFile, QStringLiteral("/cabs/core.cab")}), 0) << "no file";
}
