/*
 * Builds a module's Qt resource path from its file's base name, the type and the name, and answers
 * with it only when a resource file exists there.
 */
#include "sys/Resource.h"

#include <QFileInfo>

namespace {

QString ResourcePath(HMODULE module, QStringView type, QStringView name)
{
    const QString prefix = ModuleResourcePrefix(module);
    if (prefix.isEmpty() || type.isEmpty())
        return {};
    const QString path = QStringLiteral("%1/%2/%3").arg(prefix, type, name);
    if (!QFileInfo(path).isFile())
        return {};
    return path;
}

} // namespace

QString ModuleResourcePrefix(HMODULE module)
{
    const QString path = GetModuleFileName(module);
    if (path.isEmpty())
        return {};
    // baseName stops at the first dot: "mutelist.plug" gives ":/mutelist".
    return QStringLiteral(":/") + QFileInfo(path).baseName();
}

QString FindResource(HMODULE module, std::uint32_t id, QStringView type)
{
    // A number becomes its decimal text, so 101 is looked up as "101".
    return ResourcePath(module, type, QString::number(id));
}

QString FindResource(HMODULE module, QStringView name, QStringView type)
{
    return ResourcePath(module, type, name);
}
