/*
 * Prepares fonts and the web engine before the application object exists, then runs the
 * application and returns its exit code.
 */
#include "FontConfigPreload.h"
#include "ZAQApp.h"

#include "webview/WebEngineSetup.h"

int main(int argc, char** argv)
{
    const CFontConfigPreload fontConfig;
    PrepareWebEngine();
    CZAQApp application(argc, argv);
    return application.Run();
}
