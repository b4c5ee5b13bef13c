#pragma once

#include <QString>
#include <QTime>

// The log window's rules for which lines it shows and how it writes them.
namespace LogFormat {

// Levels above 3 need the verbose box ticked; level 6 also needs the debug flag.
bool IsShown(int level, bool verboseTicked, bool debugFlag);

// "[HHMMSS::TAG] text"
QString FormatLine(const QTime& time, const QString& tag, const QString& text);

// The uptime line from the program's and the system's uptime in seconds.
QString FormatUptime(qint64 programSeconds, qint64 systemSeconds);

// "Log (ZAQ Compiled On: Mar 28 2009 / 12:34:56)" from the build date and time.
QString WindowTitle(const char* buildDate, const char* buildTime);

} // namespace LogFormat
