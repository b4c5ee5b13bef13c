#include "WebEngineSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

#include <unistd.h>

namespace {

// Font faces of the Windows system that pages name, as the installed faces that stand for them. The engine takes a
// face only under its own name, so the name itself is replaced; the system's configuration follows.
const char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Lucida Console</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Courier New</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Mono</string></edit>
  </match>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
)";

// The configuration lives while the program runs: the engine's helper processes read it when they start.
void UseFontConfig()
{
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        return;
    static QTemporaryFile s_config(QDir::tempPath() + QStringLiteral("/zaq-fonts-XXXXXX.conf"));
    if (!s_config.open() || s_config.write(kFontConfig) != static_cast<qint64>(sizeof(kFontConfig) - 1) ||
        !s_config.flush())
        return;
    qputenv("FONTCONFIG_FILE", QFile::encodeName(s_config.fileName()));
}

} // namespace

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    UseFontConfig();
}
