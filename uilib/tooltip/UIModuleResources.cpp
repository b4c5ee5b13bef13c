/*
 * One process-wide instance keeps resources per module handle: strings by id, and images read from
 * files under a path prefix set for the module. LoadIcon scales the image it reads to a requested
 * size.
 */
#include "UIModuleResources.h"

CUIModuleResources& CUIModuleResources::Instance()
{
    static CUIModuleResources resources;
    return resources;
}

void CUIModuleResources::AddModule(HMODULE module, const QString& prefix)
{
    // A null module is ignored; adding a known module replaces its prefix and keeps its strings.
    if (module != nullptr)
        m_modules[module].prefix = prefix;
}

void CUIModuleResources::RemoveModule(HMODULE module)
{
    m_modules.remove(module);
}

void CUIModuleResources::AddString(HMODULE module, std::uint32_t id, const QString& text)
{
    // This creates the module's entry if needed, with an empty prefix, so that module loads no
    // images until AddModule gives it one.
    if (module != nullptr)
        m_modules[module].strings[id] = text;
}

QString CUIModuleResources::LoadString(HMODULE module, std::uint32_t id) const
{
    const auto found = m_modules.constFind(module);
    if (found == m_modules.cend())
        return {};
    const auto string = found->strings.find(id);
    return string == found->strings.end() ? QString() : string->second;
}

QImage CUIModuleResources::LoadBitmap(HMODULE module, std::uint32_t id) const
{
    return LoadImage(module, "bitmap", id);
}

QImage CUIModuleResources::LoadIcon(HMODULE module, std::uint32_t id, const QSize& size) const
{
    const QImage icon = LoadImage(module, "icon", id);
    // An empty size means no scaling; otherwise the aspect ratio is not kept.
    if (icon.isNull() || size.isEmpty() || icon.size() == size)
        return icon;
    return icon.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CUIModuleResources::LoadImage(HMODULE module, const char* kind, std::uint32_t id) const
{
    const auto found = m_modules.constFind(module);
    if (found == m_modules.cend() || found->prefix.isEmpty())
        return {};
    // The file is prefix/kind/id: prefix "res" and icon 5 give "res/icon/5".
    return QImage(QStringLiteral("%1/%2/%3").arg(found->prefix, QLatin1String(kind)).arg(id));
}
