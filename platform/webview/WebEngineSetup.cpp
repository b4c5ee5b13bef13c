#include "WebEngineSetup.h"

#include "FontConfigFile.h"

#include "sys/OwnEnvironment.h"

#include <QFile>

void PrepareWebEngine()
{
    const QString folder = CFontConfigFile::DefaultFolder();
    CFontConfigFile::RemoveStale(folder);
    // A configuration of the user's own is left as it is.
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        return;
    // Removed when the program ends.
    static CFontConfigFile s_config(folder);
    // The programs this one starts get the variable as the user had it: the file goes when this program ends.
    if (s_config.Write())
        SetOwnEnvironmentVariable("FONTCONFIG_FILE", QFile::encodeName(s_config.Path()));
}
