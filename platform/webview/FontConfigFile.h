#pragma once

#include <QString>

// The fontconfig configuration that the web engine's pages need: the Windows font faces that they name resolve to
// installed faces, and the system's configuration follows. It is a file "zaq-fonts-<process id>.conf" in the user's
// runtime folder while the program runs: the object removes its file when it goes, and RemoveStale removes those that
// a program which ended without doing so (a crash, a kill) left behind.
class CFontConfigFile
{
public:
    // Without a folder there is nothing to write.
    explicit CFontConfigFile(const QString& folder);
    ~CFontConfigFile();

    CFontConfigFile(const CFontConfigFile&) = delete;
    CFontConfigFile& operator=(const CFontConfigFile&) = delete;

    // Writes the file; false when it cannot be written (then there is no file).
    bool Write();
    QString Path() const { return m_strPath; }

    // The user's runtime folder ($XDG_RUNTIME_DIR, or Qt's stand-in for it).
    static QString DefaultFolder();
    // Removes the files in `folder` whose process no longer runs.
    static void RemoveStale(const QString& folder);

private:
    QString m_strPath;
    bool m_bWritten = false;
};
