#pragma once

#include <QFile>
#include <QString>

#include <ios>
#include <ostream>

#include <sys/stat.h>

// For tests of who may read the files a program makes.

// Permission bits, which a failed comparison prints in octal as people write them: 0644, not 420.
struct FileMode
{
    mode_t bits;
    operator mode_t() const { return bits; }
};

inline void PrintTo(FileMode mode, std::ostream* out)
{
    const std::ios_base::fmtflags saved = out->flags();
    *out << std::showbase << std::oct << mode.bits;
    out->flags(saved);
}

// The permission bits of what the path names itself (a link, not what it leads to); 0 when there is nothing.
inline FileMode ModeOf(const QString& path)
{
    struct stat status = {};
    return {lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0};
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
