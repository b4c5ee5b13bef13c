/*
 * Resolves the user's XDG data and config base folders, preferring the variable and falling back
 * to a fixed folder under HOME.
 */
#include "sys/XdgDirs.h"

#include <QDir>

namespace {

QString BaseFolder(const char* variable, const QString& underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = qEnvironmentVariable("HOME");
    // Without an absolute HOME there is no default, so the caller gets an empty string.
    if (!QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + QLatin1Char('/') + underHome);
}

} // namespace

QString XdgDataHome()
{
    return BaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString XdgConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}
