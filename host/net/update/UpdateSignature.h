#pragma once

#include <QByteArray>

// Whether `signature` is the detached Ed25519 signature of exactly `data` made with the private key whose public key
// `publicKeyPem` holds (a PEM "PUBLIC KEY" block). Any other kind of key, a damaged key or signature answers false.
bool VerifyUpdateSignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);
