#pragma once

#include <QByteArray>
#include <QString>

// The answer of the address-echo service: taken when it is not empty, holds a dot and no ">", and, trimmed, is an
// IPv4 address in dotted decimal (no leading zeros, which some readers take as octal); `address` then receives the
// trimmed text.
bool AcceptEchoAnswer(const QByteArray& answer, QString& address);
