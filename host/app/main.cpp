#include "ZAQApp.h"

#include "webview/WebEngineSetup.h"

int main(int argc, char** argv)
{
    PrepareWebEngine();
    CZAQApp application(argc, argv);
    return application.Run();
}
