/*
 * Converts descriptions to and from their stored text. Encode doubles each backslash and turns
 * carriage returns and line feeds into backslash escapes. Decode picks one of two readers:
 * DecodeEscaped is the exact inverse of Encode, and DecodeUnescaped reads files written without
 * the version mark.
 */
#include "DescriptionCodec.h"

namespace DescriptionCodec {

QString Encode(const QString& description)
{
    QString stored;
    stored.reserve(description.size());
    // Example: a typed backslash followed by "n" is stored as two backslashes and "n".
    // DecodeEscaped reads that back as a backslash and "n", not as a line feed.
    for (const QChar character : description) {
        if (character == u'\\')
            stored += QStringLiteral("\\\\");
        else if (character == u'\r')
            stored += QStringLiteral("\\r");
        else if (character == u'\n')
            stored += QStringLiteral("\\n");
        else
            stored += character;
    }
    return stored;
}

namespace {

QString DecodeUnescaped(QString stored)
{
    // Older files never doubled the backslash, so any literal backslash-n in them becomes a line
    // feed here.
    stored.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    stored.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return stored;
}

QString DecodeEscaped(const QString& stored)
{
    QString description;
    description.reserve(stored.size());
    for (qsizetype index = 0; index < stored.size(); ++index) {
        const QChar character = stored[index];
        // Past the end, `next` is a null QChar, so a trailing lone backslash is kept as it is.
        const QChar next = index + 1 < stored.size() ? stored[index + 1] : QChar();
        // A backslash followed by any other character, such as "\x", is kept unchanged.
        if (character != u'\\' || (next != u'\\' && next != u'r' && next != u'n')) {
            description += character;
            continue;
        }
        description += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : QChar(u'\\');
        // Skips the escape character that was just consumed.
        ++index;
    }
    return description;
}

} // namespace

QString Decode(const QString& stored, bool escaped)
{
    return escaped ? DecodeEscaped(stored) : DecodeUnescaped(stored);
}

} // namespace DescriptionCodec
