#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One message of "msgs.idx" and "msgs.dat", as the archive stores it.
struct LegacyMessage
{
    QString contactId;
    QString netClass;
    QString text;
    int64_t time = 0;
    uint32_t flags = 0;
};

// One SMS of "sms.idx" and "sms.dat".
struct LegacySms
{
    QString phoneNumber;
    QString text;
    int64_t time = 0;
    int32_t flags = 0;
};

// One line of a conversation of "chats.dat".
struct LegacyChatLine
{
    QString text;
    int64_t time = 0;
    uint32_t flags = 0;
};

// One conversation of "chats.idx" with its own lines.
struct LegacyChat
{
    QString contactId;
    QString netClass;
    std::vector<LegacyChatLine> lines;
};

// What one index record gives: an item to write, nothing (the record is skipped as the format allows), or damage;
// `damagedData` tells whether the fault lies in the data file rather than in the index. A damaged conversation keeps
// the lines read before the damage in `item`, and `keepsItem` says that they are worth writing.
template <typename Item> struct LegacyRecord
{
    enum State
    {
        kItem,
        kSkipped,
        kDamaged
    };
    State state = kSkipped;
    Item item;
    bool damagedData = false;
    bool keepsItem = false;
};

// Reads the archive files of the older messenger from their bytes, one index record at a time. Every offset, length,
// count and record is checked against the bytes it points into; texts are Windows-1250. Dates are converted as
// local time (the TZ of the process). Pure functions: any thread may call them.
class CLegacyArchiveReader
{
public:
    static constexpr size_t kMessageRecordSize = 56;
    static constexpr size_t kSmsRecordSize = 40;
    static constexpr size_t kChatRecordSize = 56;
    static constexpr size_t kChatLineHeaderSize = 24;

    // The number of index records, counting a cut last record, which reads as damaged.
    static size_t RecordCount(QByteArrayView index, size_t recordSize);

    static LegacyRecord<LegacyMessage> ReadMessage(QByteArrayView index, QByteArrayView data, size_t record);
    static LegacyRecord<LegacySms> ReadSms(QByteArrayView index, QByteArrayView data, size_t record);
    static LegacyRecord<LegacyChat> ReadChat(QByteArrayView index, QByteArrayView data, size_t record);

    // An OLE automation date (days since 1899-12-30) as seconds since 1970, read as local time. A date that is not
    // a number or lies outside the years 100 to 9999 converts as failed: year, day and time -1, month -2.
    static int64_t OleDateToTime(double date);
    // The time written in an SMS text after "Czas:" ("Czas:  2009-03-07 14:05:09") as local time; nothing when the
    // text has no "Czas:" or its digits do not all lie inside the text.
    static std::optional<int64_t> SmsTextTime(QByteArrayView text);
    // The contact of an id: a number above 100 is a "GG" number; anything else is a Tlen login, which gets "@" and
    // the Tlen domain.
    static void MapContact(const QString& id, QString& contactId, QString& netClass);
    // Windows-1250 text up to its first zero byte; bytes the code page leaves undefined become U+FFFD.
    static QString DecodeText(QByteArrayView bytes);
};
