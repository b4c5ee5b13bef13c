#pragma once

#include <QString>
#include <QStringList>

// The folders whose files a tip text may name ("file=" of an image, "background=file:" of a table): the program's
// and the profile's theme folders. A path names a file only when, with every symbolic link and ".." resolved, it
// lies inside one of them; a relative path is looked for in each folder in turn.
class CUIThemeFolders
{
public:
    void SetRoots(const QStringList& roots);

    // The resolved path of an existing file inside a root, or an empty string.
    QString Resolve(const QString& path) const;

private:
    QStringList m_canonicalRoots;
};
