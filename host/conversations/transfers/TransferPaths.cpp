/*
 * Turns peer-supplied sender names into single folder names and checks that a path built from a
 * peer's file name stays inside its transfer's folder, resolving links before the comparison.
 * CopyFolderBack returns the chosen folder into a plug-in's fixed buffer.
 */
#include "TransferPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString SenderAsFolderName(const QString& sender)
{
    // Format characters (a right-to-left override, say) would show the folder under another name than it has.
    QString name = sender;
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    // Checked after the format characters are removed, so a "." or ".." hidden among them still
    // becomes "_".
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("_");
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    return name;
}

QString ProposedFolder(const QString& folder, const QString& sender)
{
    return QString(folder).replace(QStringLiteral("%from%"), SenderAsFolderName(sender));
}

QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

namespace {

// The path with its deepest existing folder resolved (links followed) and the rest, not yet made, appended.
QString Resolved(const QString& path)
{
    // cleanPath folds ".." lexically first; the loop then strips trailing components until a part
    // exists on disk. Example: "/in/new/a.txt", where only "/in" exists and links to "/data/in",
    // gives "/data/in/new/a.txt".
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const qsizetype cut = existing.lastIndexOf(u'/');
        if (cut < 0)
            break;
        rest.prepend(existing.mid(cut));
        existing.truncate(cut);
    }
    return QDir::cleanPath(path);
}

} // namespace

QString OpenablePath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return QString();
    const QString base = Resolved(folder);
    const QString target = Resolved(WithTrailingSeparator(folder) + name);
    // Comparing with the base plus '/' rejects a sibling such as "/in2/x" for base "/in", and also
    // the folder itself.
    if (!target.startsWith(WithTrailingSeparator(base)))
        return QString();
    return target;
}

FolderCopy CopyFolderBack(const QString& folder, char16_t* buffer, int32_t capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return FolderCopy::NoRoom;
    // capacity excludes the terminating zero: with capacity 4, "/in/" fits and its zero goes to
    // buffer[4].
    if (folder.size() > capacity) {
        buffer[0] = u'\0';
        return FolderCopy::DoesNotFit;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(folder.utf16()), folder.size(), buffer);
    buffer[folder.size()] = u'\0';
    return FolderCopy::Copied;
}
