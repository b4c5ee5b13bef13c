#pragma once

#include "ScriptedProfileDialogs.h"
#include "ZAQApp.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// What a test does before it starts the application object in a home of its own: no profile question answered
// yet, no failed start-up step left from an earlier test, and a private runtime folder as XDG_RUNTIME_DIR.
inline void PrepareProgramRun(const QString& runtimeDir)
{
    ScriptedProfileDialogs::Reset();
    g_bStartupFailed = false;
    EXPECT_TRUE(QDir().mkpath(runtimeDir));
    QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
}
