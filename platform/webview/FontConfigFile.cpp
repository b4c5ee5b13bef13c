#include "FontConfigFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

// The engine takes a face only under its own name, so the name itself is replaced.
const char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Lucida Console</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Courier New</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Mono</string></edit>
  </match>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
)";

QString FileName(qint64 processId)
{
    return QStringLiteral("zaq-fonts-%1.conf").arg(processId);
}

// A process of another user counts as running: its id is taken.
bool IsRunning(pid_t processId)
{
    return kill(processId, 0) == 0 || errno == EPERM;
}

} // namespace

CFontConfigFile::CFontConfigFile(const QString& folder)
    : m_strPath(folder.isEmpty() ? QString() : QDir(folder).filePath(FileName(getpid())))
{
}

CFontConfigFile::~CFontConfigFile()
{
    if (m_bWritten)
        QFile::remove(m_strPath);
}

bool CFontConfigFile::Write()
{
    if (m_strPath.isEmpty())
        return false;
    QSaveFile file(m_strPath);
    m_bWritten =
        file.open(QIODevice::WriteOnly) && file.write(kFontConfig, sizeof(kFontConfig) - 1) > 0 && file.commit();
    return m_bWritten;
}

QString CFontConfigFile::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void CFontConfigFile::RemoveStale(const QString& folder)
{
    static const QRegularExpression s_name(QStringLiteral("^zaq-fonts-([0-9]+)\\.conf$"));
    const QDir directory(folder);
    for (const QString& name : directory.entryList({QStringLiteral("zaq-fonts-*.conf")}, QDir::Files)) {
        const QRegularExpressionMatch match = s_name.match(name);
        bool isNumber = false;
        const pid_t processId = match.hasMatch() ? match.captured(1).toInt(&isNumber) : 0;
        if (isNumber && processId > 0 && !IsRunning(processId))
            QFile::remove(directory.filePath(name));
    }
}
