/*
 * Finds the files that tip texts name, keeping only those inside the given root folders. SetRoots
 * stores each root's canonical form, skipping roots that do not exist or are not folders. Resolve
 * turns an absolute path, or a relative path joined to each root in order, into its canonical
 * form. It returns the first one that is an existing file inside some root. With no roots, nothing
 * resolves.
 */
#include "UIThemeFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The trailing slash stops a sibling folder from matching: root "/a/b" gives the prefix "/a/b/",
// which "/a/bc/x" does not start with. A root of "/" is used as it stands.
bool LiesInside(const QString& canonicalPath, const QString& canonicalRoot)
{
    const QString prefix = canonicalRoot.endsWith(u'/') ? canonicalRoot : canonicalRoot + u'/';
    return canonicalPath.startsWith(prefix);
}

} // namespace

void CUIThemeFolders::SetRoots(const QStringList& roots)
{
    m_canonicalRoots.clear();
    for (const QString& root : roots) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!root.isEmpty() && !canonical.isEmpty() && QFileInfo(canonical).isDir())
            m_canonicalRoots << canonical;
    }
}

QString CUIThemeFolders::Resolve(const QString& path) const
{
    QString name = path;
    // Backslash-separated names are turned into the form Qt's path functions expect.
    name.replace(u'\\', u'/');
    if (name.isEmpty())
        return {};
    QStringList candidates;
    if (QDir::isAbsolutePath(name)) {
        candidates << name;
    } else {
        for (const QString& root : m_canonicalRoots)
            candidates << QDir(root).filePath(name);
    }
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        const QString canonical = file.canonicalFilePath();
        // A path that does not exist has an empty canonical form and is skipped, as is a folder.
        if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
            continue;
        // An absolute path must also lie inside a root.
        for (const QString& root : m_canonicalRoots) {
            if (LiesInside(canonical, root))
                return canonical;
        }
    }
    return {};
}
