#pragma once

#include "PacketElement.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <vector>

// Reads what a client sends on the Tlen stream, in pieces of any size as they arrive: the opening start tag of its
// stream element, then the packets (the elements inside it), the blanks between them, of which every 16 are a
// keep-alive, and its end tag "</s>". The bytes are taken as ISO-8859-1, one character each, so that any byte a
// client sends comes back unchanged in the packet's text. Anything that is not such a stream is an error, after which
// the reader reads nothing more; so is a packet (or an unfinished tag) longer than kMaxPacketBytes.
class StreamReader
{
public:
    static constexpr qsizetype kMaxPacketBytes = 4 * 1024 * 1024;

    struct Item
    {
        enum Kind
        {
            Opening,
            Packet,
            KeepAlive,
            End,
            Error
        };
        Kind kind;
        // The opening's start tag or the packet as the client wrote it; the description of an error.
        QByteArray text;
        // The opening's element (without children) or the packet's.
        PacketElement element;
    };

    std::vector<Item> Feed(const QByteArray& bytes);
    bool Failed() const { return m_failed; }

private:
    void ReadTokens(std::vector<Item>& items);
    void OnStartElement(std::vector<Item>& items);
    void OnEndElement(std::vector<Item>& items);
    void OnCharacters(std::vector<Item>& items);
    // Counts the blanks after the last packet that have arrived so far, a keep-alive for every 16.
    void CountBlanks(std::vector<Item>& items);
    void Fail(std::vector<Item>& items, const QString& why);
    // Where the start tag that ends where the reader stands begins; the text from there to where it stands.
    qint64 StartTagBegin() const;
    QByteArray TextFrom(qint64 start) const;
    void DropTextBefore(qint64 offset);

    QXmlStreamReader m_reader;
    // The text from the offset m_base on: what the packet being read (or the next one) may still need.
    QString m_text;
    qint64 m_base = 0;
    bool m_opened = false;
    bool m_ended = false;
    bool m_failed = false;
    // The elements of the packet being read, the packet itself first.
    std::vector<PacketElement> m_open;
    qint64 m_packetStart = 0;
    // Between packets: where the blanks after the last one have been counted to, and how many there are.
    qint64 m_counted = -1;
    qint64 m_blanks = 0;
};
