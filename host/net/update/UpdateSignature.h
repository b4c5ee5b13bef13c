#pragma once

#include <QByteArray>
#include <QString>

// Update files carry detached Ed25519 signatures. A signature covers the file's path on its server together with
// its bytes (UpdateSignedData), so it holds for that file at that place only: a file the key signed for another path
// (an older updater, a cabinet of another package, another manifest) does not pass.

// What is signed: the text "zaq update signature 1", a line feed, the path, a line feed, then the bytes.
QByteArray UpdateSignedData(const QString& serverPath, const QByteArray& bytes);

// The path of an address on its server as the signature names it: percent-encoded as it is requested, without the
// query, "/" when empty. "https://update.example/update/zaqMain.xml?key=1" gives "/update/zaqMain.xml".
QString UpdateServerPath(const QString& address);

// Whether `signature` is the Ed25519 signature of UpdateSignedData(serverPath, bytes) made with the private key whose
// public key `publicKeyPem` holds (a PEM "PUBLIC KEY" block). Any other kind of key, a damaged key or signature
// answers false.
bool VerifyUpdateSignature(const QString& serverPath, const QByteArray& bytes, const QByteArray& signature,
                           const QByteArray& publicKeyPem);

// The signature of UpdateSignedData(serverPath, bytes) with an Ed25519 private key (a PEM "PRIVATE KEY" block), as the
// signing tool writes it; empty when the key is no such key.
QByteArray SignUpdateFile(const QString& serverPath, const QByteArray& bytes, const QByteArray& privateKeyPem);
