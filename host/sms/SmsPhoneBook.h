#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One row of the phone book: a name and a phone number.
struct SmsPhoneBookEntry
{
    QString name;
    QString phone;

    bool operator==(const SmsPhoneBookEntry&) const = default;
};

// The entries of a phone-book file in file order: every child of the root, whatever the names, with its "name" and
// "phone" attributes (missing ones empty). Text that is not XML yields none.
std::vector<SmsPhoneBookEntry> ParsePhoneBook(const QByteArray& xml);
// The same from a file; one that cannot be opened yields none.
std::vector<SmsPhoneBookEntry> ReadPhoneBookFile(const QString& path);
// The file names in `folder` that end in ".pbook.xml", letter case aside, in directory order.
QStringList FindPhoneBookFiles(const QString& folder);
// The contacts of the contact list that have a mobile number, in the list's order.
std::vector<SmsPhoneBookEntry> ReadContactBook();
// What choosing the rows gives the recipients box: each phone followed by "; ".
QString JoinChosenPhones(const QStringList& phones);
