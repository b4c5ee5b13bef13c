/*
 * Builds index and data bytes in the reader's record layouts, so tests can make whole archives and
 * then spoil them by hand. Each Add call appends one index record or one chat line, and any offset
 * it writes points at the data file's current end before the text is appended. Records and their
 * texts therefore line up in call order. Put writes raw values at fixed offsets with no bounds
 * check.
 */
#pragma once

#include "LegacyArchiveReader.h"

#include <QByteArray>

#include <cstring>

// Index and data bytes of the older messenger's archive, built record by record as the tests need them. Texts are
// given as Windows-1250 bytes.
class LegacyArchiveFiles
{
public:
    void AddMessage(const QByteArray& id, double date, bool sent, const QByteArray& text)
    {
        QByteArray record(CLegacyArchiveReader::kMessageRecordSize, '\0');
        // Keeps at most 31 bytes of the id, so the 32-byte field always ends with a zero byte.
        Put(record, 0, id.left(31));
        Put(record, 32, date);
        record[40] = sent ? 1 : 0;
        Put(record, 44, static_cast<int32_t>(data.size()));
        Put(record, 48, static_cast<int32_t>(text.size()));
        index += record;
        data += text;
    }

    void AddSms(const QByteArray& phone, double date, int16_t direction, const QByteArray& text)
    {
        QByteArray record(CLegacyArchiveReader::kSmsRecordSize, '\0');
        // At most 15 bytes of the phone leave a zero in the 16-byte field.
        Put(record, 0, phone.left(15));
        Put(record, 16, date);
        Put(record, 28, static_cast<int32_t>(data.size()));
        Put(record, 32, static_cast<int16_t>(text.size()));
        Put(record, 34, direction);
        index += record;
        data += text;
    }

    // A conversation whose lines begin at the data file's current end.
    void AddChat(const QByteArray& id, int32_t lines, int32_t key)
    {
        QByteArray record(CLegacyArchiveReader::kChatRecordSize, '\0');
        Put(record, 0, id.left(31));
        // Lines added after this call start here; the reader steps over lines added with another
        // key in between.
        Put(record, 44, static_cast<int32_t>(data.size()));
        Put(record, 48, lines);
        Put(record, 52, key);
        index += record;
    }

    void AddChatLine(int32_t key, double date, bool sent, const QByteArray& text, bool skip = false)
    {
        QByteArray header(CLegacyArchiveReader::kChatLineHeaderSize, '\0');
        Put(header, 0, date);
        header[8] = sent ? 1 : 0;
        // A non-zero byte 9 hides the line from ReadChat.
        header[9] = skip ? 1 : 0;
        Put(header, 12, static_cast<int32_t>(text.size()));
        Put(header, 16, key);
        data += header + text;
    }

    template <typename T> static void Put(QByteArray& bytes, qsizetype at, T value)
    {
        // Copies the value's bytes in host order; at plus sizeof value must lie inside bytes.
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }

    static void Put(QByteArray& bytes, qsizetype at, const QByteArray& text)
    {
        std::memcpy(bytes.data() + at, text.constData(), static_cast<size_t>(text.size()));
    }

    QByteArray index;
    QByteArray data;
};
