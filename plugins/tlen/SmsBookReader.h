#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The phone book another Tlen client keeps in "smsbook.dat": a 16-bit little-endian round count, then scrambled
// Windows-1250 XML whose root holds one element per phone number. Pure functions over the file's bytes.

struct SmsBookEntry
{
    QString id;   // attribute "id": the contact's identifier
    QString pt;   // attribute "pt": the network, "TLEN" for ours
    QString text; // the phone number
};

// The text bytes after the count, unscrambled; empty for a file shorter than the count.
QByteArray UnscrambleSmsBook(const QByteArray& file);
// Every child of the document's root, in order; none when the file is too short, the text is not Windows-1250 or
// the document does not parse.
std::vector<SmsBookEntry> ReadSmsBook(const QByteArray& file);
