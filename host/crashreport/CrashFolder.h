#pragma once

#include <QString>

// The private folder in which the reporter keeps a dump and its zip: owned by the user and closed to everybody else
// (0700). The folder itself is never entered through a symbolic link, and files in it are created exclusively and
// never through a link.
class CCrashFolder
{
public:
    CCrashFolder() = default;
    ~CCrashFolder();

    CCrashFolder(const CCrashFolder&) = delete;
    CCrashFolder& operator=(const CCrashFolder&) = delete;

    // Makes the folder (and its parents) or takes the existing one, whose mode is tightened to 0700. False when the
    // path is a link, not a folder, or another user's.
    bool Open(const QString& path);

    // A new file opened for reading and writing (0600), or -1. A leftover entry of that name in the folder is removed
    // first (a link goes itself; what it points to is left alone).
    int CreateExclusive(const char* name) const;
    int OpenForReading(const char* name) const;
    void Remove(const char* name) const;

    const QString& Path() const { return m_path; }

private:
    QString m_path;
    int m_descriptor = -1;
};
