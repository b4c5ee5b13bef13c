#pragma once

#include "ArchiveFixture.h"
#include "ArchiveContactNames.h"
#include "ThemeParser.h"
#include "TimeZones.h"

#include <QDir>
#include <QFile>

#include <memory>

// A theme of the given file name, each kind written out so that a test reads which template made what.
inline std::unique_ptr<CThemeParser> MarkedTheme(const QTemporaryDir& program, const QString& fileName)
{
    QDir().mkpath(program.filePath(QStringLiteral("theme/htmlChat")));
    QFile file(program.filePath(QStringLiteral("theme/htmlChat/") + fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    file.write("<!-- HEADER::BEGIN --><html><body><!-- HEADER::END -->\n"
               "<!-- FOOTER::BEGIN --></body></html><!-- FOOTER::END -->\n");
    for (const char* section : {"CHAT-FULL-RECV", "CHAT-PART-RECV", "CHAT-FULL-SEND", "CHAT-PART-SEND"})
        file.write(
            QStringLiteral("<!-- %1::BEGIN --><p>%1 %name%: %text%</p><!-- %1::END -->\n").arg(section).toUtf8());
    file.close();
    ThemeSources nobody;
    nobody.findContact = [](const QString&, const QString&) { return std::optional<ThemeSources::Contact>(); };
    return std::make_unique<CThemeParser>(fileName, QString(), program.path() + u'/', nobody);
}

// The contact list of the tests: "ala" on TLEN is "Ala", the phone 600100200 belongs to her.
inline ArchiveContactNames TestContactNames()
{
    ArchiveContactNames names;
    names.byContact = [](const QString& contactId, const QString& netClass) {
        return contactId == u"ala" && netClass == u"TLEN" ? QStringLiteral("Ala") : QString();
    };
    names.byCell = [](const QString& phone) { return phone == u"600100200" ? QStringLiteral("Ala") : QString(); };
    return names;
}
