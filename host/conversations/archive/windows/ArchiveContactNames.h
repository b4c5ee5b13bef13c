#pragma once

#include <QString>

#include <functional>

// How the archive windows name the contacts of their rows: the contact list's display name of a contact, and of the
// contact whose mobile number ("cell") is a phone number; empty when the list has none.
struct ArchiveContactNames
{
    std::function<QString(const QString& contactId, const QString& netClass)> byContact;
    std::function<QString(const QString& phoneNumber)> byCell;
};
