#pragma once

#include <QString>

// The private folder of one update check, made anew in the temporary folder for the owner alone (0700): the
// downloads go to "zaq-temp/", the packages unpack into "zaq-target/", and the updater cabinet unpacks into the folder
// itself, next to them. Nobody else can put files into it while the check runs.
class CUpdateFolder
{
public:
    CUpdateFolder();
    // Removes the folder unless Keep() was called.
    ~CUpdateFolder();
    CUpdateFolder(const CUpdateFolder&) = delete;
    CUpdateFolder& operator=(const CUpdateFolder&) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    // Each ends with '/'.
    QString Path() const { return m_path; }
    QString DownloadFolder() const { return m_path + QStringLiteral("zaq-temp/"); }
    QString ExtractionFolder() const { return m_path + QStringLiteral("zaq-target/"); }
    // The updater takes the folder over: it stays when this object goes.
    void Keep() { m_keep = true; }

private:
    QString m_path;
    bool m_keep = false;
};
