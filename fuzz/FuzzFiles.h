#pragma once

#include "FuzzFail.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A scratch folder for the whole fuzzing run, and whole-file writes and reads in it. A write that fails stops the run:
// the target would otherwise go on testing something other than the input.
inline const QDir& Folder()
{
    static QTemporaryDir folder;
    static const QDir dir(folder.path());
    return dir;
}

inline void WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write ") + path);
}

inline QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
