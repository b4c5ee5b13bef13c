#include "sys/Resource.h"

#include <QFileInfo>

namespace {

QString ResourceNameText(const char16_t* name)
{
    if (IS_INTRESOURCE(name))
        return QString::number(reinterpret_cast<uintptr_t>(name));
    return QString::fromUtf16(name);
}

} // namespace

QString ModuleResourcePrefix(HMODULE module)
{
    const QString path = GetModuleFileName(module);
    if (path.isEmpty())
        return {};
    return QStringLiteral(":/") + QFileInfo(path).baseName();
}

QString FindResource(HMODULE module, const char16_t* name, const char16_t* type)
{
    const QString prefix = ModuleResourcePrefix(module);
    if (prefix.isEmpty() || type == nullptr || IS_INTRESOURCE(type))
        return {};
    const QString path = prefix + u'/' + QString::fromUtf16(type) + u'/' + ResourceNameText(name);
    if (!QFileInfo(path).isFile())
        return {};
    return path;
}
