// The program's own application object is the only one in this test: the main prepares the web engine as the
// program's main does and makes no application of its own.
#include "webview/WebEngineSetup.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_FONT_DPI", "96");
    PrepareWebEngine();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
