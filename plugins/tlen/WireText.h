#pragma once

#include <QByteArray>
#include <QString>

// Text on the Tlen wire. Packets travel as ISO-8859-2 bytes (a character the code page cannot hold becomes "?");
// free text inside them (messages, subjects, descriptions, roster names and groups) is ISO-8859-2 and URL-encoded
// besides, so that the XML itself stays ASCII.

// Free text to its wire form, in place.
void EncodeWireText(QString& text);
// The wire form back to free text, in place.
void DecodeWireText(QString& text);

// A whole packet as the bytes that go on the wire, and received bytes as text.
QByteArray ToWire(const QString& packet);
QString FromWire(const QByteArray& bytes);
