// Runs the tests inside a QApplication on a real (virtual) X display at 96 dpi, with the web engine prepared.
#include "WebEngineSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_FONT_DPI", "96");
    PrepareWebEngine();
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
