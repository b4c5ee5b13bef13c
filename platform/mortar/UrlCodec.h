#pragma once

#include <QByteArray>
#include <QString>

// URL encoding of form values: letters, digits and "-_." stay, a blank becomes "+", every other byte "%XX" with
// upper-case hexadecimal digits.
QByteArray lutURLEncodeA(const QByteArray& bytes);

// The inverse: "+" becomes a blank and "%XX" (either case) its byte; a "%" not followed by two hexadecimal digits
// stays as it stands.
QByteArray lutURLDecodeA(const QByteArray& bytes);

// lutURLDecodeA on wide text: the escaped bytes are read as UTF-8; characters outside ASCII pass unchanged.
QString lutURLDecode(const QString& text);
