#pragma once

#include <QString>

// A name kept for the life of the process owns its characters. A name a plug-in writes with QStringLiteral points
// into the plug-in's file (or a library it pulled in), which is gone once the plug-in is unloaded.
inline QString KeptName(const QString& name)
{
    return QString(name.constData(), name.size());
}
