#pragma once

#include <QByteArray>
#include <QString>

// Converts words between the program's text and one 8-bit or UTF-8 encoding, through iconv. A word that the
// encoding cannot hold converts to nothing. Not shared between threads.
class CWordCodec
{
public:
    // `encoding` is an iconv name, e.g. "ISO-8859-2"; an unknown name falls back to UTF-8.
    explicit CWordCodec(const QByteArray& encoding);
    ~CWordCodec();
    CWordCodec(const CWordCodec&) = delete;
    CWordCodec& operator=(const CWordCodec&) = delete;

    QByteArray Encoding() const { return m_encoding; }
    // The word in the encoding; empty when a character has no place in it.
    QByteArray Encode(const QString& word) const;
    QString Decode(const QByteArray& bytes) const;

private:
    QByteArray m_encoding;
    void* m_toEncoding;
    void* m_fromEncoding;
};
