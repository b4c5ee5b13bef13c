/*
 * Scans an INI file line by line for one key and ends the scan at the section after the first
 * matching one, so a later repeat of that section is never read.
 */
#include "sys/PrivateProfile.h"

#include <QFile>
#include <QStringList>

namespace {

QString Unquoted(const QString& value)
{
    // Only a matching pair is stripped: 'a' gives a, but 'a" is kept whole.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool IsSectionLine(const QString& line)
{
    return line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'));
}

QString SectionName(const QString& line)
{
    // Takes the text up to the first ']': "[ Main ] x" gives "Main".
    return line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
}

} // namespace

QString GetPrivateProfileStringW(const QString& section, const QString& key, const QString& defaultValue,
                                 const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    QString text = QString::fromUtf8(file.readAll());
    // A leading byte order mark would keep the first line from being seen as a section or key.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    bool inSection = false;
    bool sectionSeen = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (IsSectionLine(line)) {
            if (sectionSeen)
                break;
            inSection = SectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            sectionSeen = inSection;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Keys before the first section and lines without '=' are skipped.
        if (!inSection || equals < 0)
            continue;
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return Unquoted(line.mid(equals + 1).trimmed());
    }
    return defaultValue;
}
