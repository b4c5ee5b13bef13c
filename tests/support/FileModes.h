#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// For tests of who may read the files a program makes.

// The permission bits of what the path names itself (a link, not what it leads to); 0 when there is nothing.
inline mode_t ModeOf(const QString& path)
{
    struct stat status = {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The umask most users have while it lives: files and folders made without a mode of their own come out 0644 and
// 0755.
class UsualUmask
{
public:
    UsualUmask() : m_saved(umask(022)) {}
    ~UsualUmask() { umask(m_saved); }

    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_saved;
};
