#pragma once

#include <QByteArray>
#include <QString>

// The Tlen wire's text forms and the login digest, written for the server on their own so that it checks a client
// instead of sharing its faults.

// ISO-8859-2 bytes of the text; "?" stands for every character the code page lacks.
QByteArray ToIso88592(const QString& text);
// Free text as it travels on the wire: ISO-8859-2, then URL-encoded (letters, digits and "-_." as they are, a blank
// as "+", every other byte as "%XX").
QString EncodeWireText(const QString& text);
// The wire form read back (a byte ISO-8859-2 does not use becomes "?").
QString DecodeWireText(const QString& text);
// The 16-character password hash (two 31-bit words in lower-case hexadecimal); blanks and tabs do not count.
QByteArray TlenPasswordHash(const QByteArray& password);
// The login digest: lower-case hexadecimal SHA-1 of the session id followed by the password hash.
QByteArray TlenLoginDigest(const QByteArray& sessionId, const QByteArray& password);
