#pragma once

#include <QString>

#include <cstdint>

// The rows the archive hands out: listings, filter entries and the lines of the conversation preload.

// One conversation of the listing, with the number of its lines.
struct ArchiveChatRow
{
    int32_t id = 0;
    QString contactId;
    int64_t startTime = 0;
    QString netClass;
    int32_t lineCount = 0;
};

// One single message of the listing.
struct ArchiveMessageRow
{
    int32_t id = 0;
    QString contactId;
    int64_t time = 0;
    uint32_t flags = 0;
    QString netClass;
};

// One SMS of the listing.
struct ArchiveSmsRow
{
    int32_t id = 0;
    QString phoneNumber;
    int64_t time = 0;
    int32_t flags = 0;
};

// A contact as the archive keys it: contact id and net class. The SMS filter list gives phone numbers in contactId
// with an empty net class.
struct FilterEntry
{
    QString contactId;
    QString netClass;

    bool operator==(const FilterEntry&) const = default;
};

// One line of the newest conversation, as the conversation tab preloads it.
struct ArchivedLine
{
    QString contactId;
    QString netClass;
    QString profileName;
    QString text;
    int64_t time = 0;
    uint32_t flags = 0;
};
