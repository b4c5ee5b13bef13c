#include "mortar/TextConvert.h"

#include <QByteArray>

#include <cstring>

std::unique_ptr<char[]> wtou(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(utf8.size()) + 1);
    std::memcpy(buffer.get(), utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
    return buffer;
}

QString mtow(const char* text)
{
    return text != nullptr ? QString::fromLocal8Bit(text) : QString();
}

QString BoundedText(const char16_t* text, qsizetype capacity)
{
    if (text == nullptr)
        return QString();
    qsizetype length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, length);
}

// Copied as it stands, which is faster than the decoder; a text that begins with a byte-order mark goes through the
// decoder, which reads the mark (and drops it).
QString FromUtf16(const char16_t* text)
{
    if (text == nullptr)
        return QString();
    const QStringView view(text);
    if (!view.isEmpty() && (view.front() == QChar::ByteOrderMark || view.front() == QChar::ByteOrderSwapped))
        return QString::fromUtf16(text);
    return view.toString();
}
