/*
 * Decides which log lines the log window shows and formats its lines, its uptime line and its
 * title.
 */
#include "LogFormat.h"

namespace LogFormat {

namespace {

constexpr int kHighestPlainLevel = 3;
constexpr int kDebugLevel = 6;

// Splits seconds into days, hours, minutes and seconds. For example, 90061 gives 90061/86400 = 1
// day, 90061/3600 % 24 = 1 hour, 90061/60 % 60 = 1 minute and 90061 % 60 = 1 second, so "01d 01h
// 01m 01s". A day count above 99 just widens its field.
QString FormatSpan(qint64 seconds)
{
    return QString::asprintf("%02dd %02dh %02dm %02ds", static_cast<int>(seconds / 86400),
                             static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
                             static_cast<int>(seconds % 60));
}

} // namespace

bool IsShown(int level, bool verboseTicked, bool debugFlag)
{
    // Levels 4 to 6 need the verbose box, and level 6 also needs the debug flag. Levels of 3 and
    // below, negative ones included, always show.
    if (!verboseTicked && level > kHighestPlainLevel)
        return false;
    if (!debugFlag && level == kDebugLevel)
        return false;
    return true;
}

QString FormatLine(const QTime& time, const QString& tag, const QString& text)
{
    // The time is written with no separators: 09:05:03 becomes "090503".
    return QStringLiteral("[%1::%2] %3").arg(time.toString(QStringLiteral("HHmmss")), tag, text);
}

QString FormatUptime(qint64 programSeconds, qint64 systemSeconds)
{
    return QStringLiteral("Current UpTime is, ZAQ: %1, SYS: %2")
        .arg(FormatSpan(programSeconds), FormatSpan(systemSeconds));
}

QString WindowTitle(const char* buildDate, const char* buildTime)
{
    return QStringLiteral("Log (ZAQ Compiled On: %1 / %2)").arg(QLatin1String(buildDate), QLatin1String(buildTime));
}

} // namespace LogFormat
