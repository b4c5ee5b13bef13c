/*
 * Registers a file type for the current user by writing a shared-mime-info package and a desktop
 * entry under the XDG data folder, optionally recording that entry as the type's default in
 * mimeapps.list, and then running the database tools. RegisterXdgFileType drives the sequence, and
 * the MIME type and desktop file name helpers are used by the package, the entry and the default
 * alike, so all three name the same things. The Exec line is built by splitting the stored command
 * arguments, turning a bare %1 into the %f field code and quoting the rest by the desktop entry
 * rules.
 */
#include "sys/XdgFileType.h"

#include "sys/XdgDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Upper bound, in milliseconds, on how long RunTool waits for each database tool before going on.
constexpr int kToolTimeoutMs = 30000;
// Header of the mimeapps.list section that maps types to default applications; it is matched only
// as an exact whole line.
const QString kDefaultApplications = QStringLiteral("[Default Applications]");

// Creates the parent folder first, then writes through QSaveFile, so the target is replaced only
// when commit succeeds and is otherwise left as it was. False when either step fails; the callers
// ignore the result.
bool WriteFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// Builds a package with a single mime-type element, a subclass of application/octet-stream, with
// the description as its comment and a glob on the extension; extension "abc" gives the pattern
// "*.abc".
QByteArray MimePackage(const XdgFileType& type)
{
    QByteArray content;
    QXmlStreamWriter xml(&content);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), XdgMimeTypeName(type.className));
    xml.writeEmptyElement(QStringLiteral("sub-class-of"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
    xml.writeTextElement(QStringLiteral("comment"), type.description);
    xml.writeEmptyElement(QStringLiteral("glob"));
    xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + type.extension);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return content;
}

// A desktop entry's string value holds no line breaks; its backslashes are escaped.
QString DesktopValue(QString text)
{
    // Backslashes are escaped first; if they came after the others, the backslashes added for \n
    // and \r would be doubled again.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

// Each value goes through DesktopValue so that no line break can split a key; NoDisplay keeps the
// entry out of menus while it still serves as a handler, and the MimeType list ends with the
// semicolon the format requires.
QByteArray DesktopEntry(const XdgFileType& type)
{
    const QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + DesktopValue(QStringLiteral("zaq (%1)").arg(type.verb)),
        QStringLiteral("Comment=") + DesktopValue(type.description),
        QStringLiteral("Exec=") + DesktopValue(XdgExecLine(type.programPath, type.commandArguments)),
        QStringLiteral("MimeType=") + XdgMimeTypeName(type.className) + QLatin1Char(';'),
        QStringLiteral("NoDisplay=true"),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// An argument of an Exec line: quoted when it holds a reserved character, with the characters that stay special
// inside quotes escaped; a literal percent sign is doubled.
QString ExecArgument(QString argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Percent signs are doubled before the quoting check, since a single percent in an Exec line
    // starts a field code.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument is quoted as well, so it survives as "" instead of vanishing from the
    // line.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(),
                                                               [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes)
        return argument;
    QString quoted;
    // Inside double quotes only the double quote, backtick, dollar and backslash keep a meaning,
    // so only those get a backslash; /opt/my app becomes "/opt/my app".
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Splits a command line at blanks outside double quotes; the quotes themselves are dropped.
QStringList SplitArguments(const QString& commandArguments)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool started = false;
    // Only the space character separates; a tab stays inside the argument. started lets a quoted
    // empty pair give an empty argument while runs of spaces give none: a "" "b c" yields a, an
    // empty string and b c.
    for (QChar c : commandArguments) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            started = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments << current;
    return arguments;
}

QString SetDefaultApplication(const QString& list, const QString& mimeType, const QString& desktopFile)
{
    // A trailing newline would split into a final empty line; dropping it keeps each rewrite from
    // adding a blank line.
    QStringList lines = list.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    const QString entry = mimeType + QLatin1Char('=') + desktopFile + QLatin1Char(';');
    const qsizetype section = lines.indexOf(kDefaultApplications);
    if (section < 0) {
        lines << kDefaultApplications << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    qsizetype end = section + 1;
    // The section runs up to the next line starting with '['; blank lines at its end are then
    // excluded, so a new entry goes right after the last existing one instead of after the gap.
    while (end < lines.size() && !lines[end].startsWith(QLatin1Char('[')))
        ++end;
    while (end > section + 1 && lines[end - 1].trimmed().isEmpty())
        --end;
    // Keys are trimmed but compared with case; when the type appears more than once, only the last
    // match is replaced.
    qsizetype existing = -1;
    for (qsizetype i = section + 1; i < end; ++i)
        if (lines[i].section(QLatin1Char('='), 0, 0).trimmed() == mimeType)
            existing = i;
    if (existing >= 0)
        lines[existing] = entry;
    else
        lines.insert(end, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A missing or unreadable list counts as empty and is then written whole; nothing happens without
// a config folder.
void MakeDefault(const QString& mimeType, const QString& desktopFile)
{
    const QString configHome = XdgConfigHome();
    if (configHome.isEmpty())
        return;
    const QString path = configHome + QStringLiteral("/mimeapps.list");
    QString list;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly))
        list = QString::fromUtf8(existing.readAll());
    WriteFile(path, SetDefaultApplication(list, mimeType, desktopFile).toUtf8());
}

// A tool missing from PATH is skipped; its output is discarded and its exit status is not looked
// at.
void RunTool(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {folder});
    process.waitForFinished(kToolTimeoutMs);
}

} // namespace

// Class "My.Class" gives "application/x-my.class".
QString XdgMimeTypeName(const QString& className)
{
    return QStringLiteral("application/x-") + className.toLower();
}

QString XdgDesktopFileName(const QString& className, const QString& verb)
{
    return className + QLatin1Char('.') + verb + QStringLiteral(".desktop");
}

QString XdgExecLine(const QString& programPath, const QString& commandArguments)
{
    // A bare %1, quoted or not, becomes %f, which the launcher replaces with the file's path; an
    // argument that merely contains %1 is escaped like any other, so its percent is doubled and no
    // file is put in. Arguments "%1" -x give program %f -x.
    QStringList parts = {ExecArgument(programPath)};
    for (const QString& argument : SplitArguments(commandArguments))
        parts << (argument == QStringLiteral("%1") ? QStringLiteral("%f") : ExecArgument(argument));
    return parts.join(QLatin1Char(' '));
}

// Nothing is written without a data folder. Each file is written on its own, so one failed write
// does not stop the rest, and the tools run only after every write so they index the new files.
void RegisterXdgFileType(const XdgFileType& type)
{
    const QString dataHome = XdgDataHome();
    if (dataHome.isEmpty())
        return;
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString applications = dataHome + QStringLiteral("/applications");
    const QString desktopFile = XdgDesktopFileName(type.className, type.verb);

    WriteFile(mimeFolder + QStringLiteral("/packages/") + type.className + QStringLiteral(".xml"), MimePackage(type));
    WriteFile(applications + QLatin1Char('/') + desktopFile, DesktopEntry(type));
    if (type.makeDefault)
        MakeDefault(XdgMimeTypeName(type.className), desktopFile);

    RunTool(QStringLiteral("update-mime-database"), mimeFolder);
    RunTool(QStringLiteral("update-desktop-database"), applications);
}
