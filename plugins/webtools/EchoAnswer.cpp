/*
 * Accepts an echo answer only as a canonical IPv4 literal, checking cheap byte conditions first
 * and then the trimmed text with IsDottedQuad.
 */
#include "EchoAnswer.h"

#include <QList>

namespace {

bool IsDottedQuad(const QString& text)
{
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts) {
        // Each part is 1 to 3 digits, at most 255, with no leading zero: "0" passes, but "01" and
        // "256" fail.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return false;
        for (const QChar character : part)
            if (character < u'0' || character > u'9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

bool AcceptEchoAnswer(const QByteArray& answer, QString& address)
{
    if (answer.isEmpty() || answer.contains('>') || !answer.contains('.'))
        return false;
    const QString trimmed = QString::fromUtf8(answer).trimmed();
    if (!IsDottedQuad(trimmed))
        return false;
    address = trimmed;
    return true;
}
