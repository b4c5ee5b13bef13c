#pragma once

#include <QByteArray>

// The Tlen login never sends the password: it sends SHA-1 over the server's session id followed by a 16-character
// hash of the password. Password and session id are 8-bit texts (ISO-8859-2, as on the wire).

// The password hash: 16 lower-case hexadecimal characters. Blanks and tabs are skipped; bytes count as signed.
QByteArray TlenHash(const QByteArray& password);

// The text the digest is taken of: the whole session id, then the password hash.
QByteArray DigestInput(const QByteArray& password, const QByteArray& sessionId);

// The login digest: SHA-1 of DigestInput as 40 lower-case hexadecimal characters.
QByteArray AuthDigest(const QByteArray& password, const QByteArray& sessionId);
