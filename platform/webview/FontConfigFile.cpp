#include "FontConfigFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

// The engine takes a face only under its own name, so the name itself is replaced: the faces the chat documents
// name get the system's faces of the same kind.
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
  <match target="pattern">
    <test name="family"><string>Segoe UI</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Verdana</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Tahoma</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
)";

const QString kNamePrefix = QStringLiteral("zaq-fonts-");
const QString kNameSuffix = QStringLiteral(".conf");

QString FileName(qint64 processId)
{
    return kNamePrefix + QString::number(processId) + kNameSuffix;
}

// The process id in a file name of ours, or 0.
pid_t ProcessIdOf(const QString& name)
{
    if (!name.startsWith(kNamePrefix) || !name.endsWith(kNameSuffix))
        return 0;
    const QStringView digits = QStringView(name).sliced(kNamePrefix.size()).chopped(kNameSuffix.size());
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool isNumber = false;
    const int processId = allDigits ? digits.toInt(&isNumber) : 0;
    return isNumber ? processId : 0;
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
    // Written at every start and read only by this process and its children: no need to wait for the disk.
    QFile file(m_strPath);
    constexpr qint64 size = sizeof(kFontConfig) - 1;
    m_bWritten = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (m_bWritten && (file.write(kFontConfig, size) != size || !file.flush())) {
        file.remove();
        m_bWritten = false;
    }
    return m_bWritten;
}

QString CFontConfigFile::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void CFontConfigFile::RemoveStale(const QString& folder)
{
    const QDir directory(folder);
    for (const QString& name : directory.entryList({kNamePrefix + u'*' + kNameSuffix}, QDir::Files)) {
        const pid_t processId = ProcessIdOf(name);
        if (processId > 0 && !IsRunning(processId))
            QFile::remove(directory.filePath(name));
    }
}
