// A program that shows web views, started by WebEngineStartTest. It prepares the web engine as such a program does,
// reports on standard output what it finds, and ends the way its argument says:
//   view   makes a browser control and waits for its first load, reporting before and after
//   quit   ends through the normal end of the program, without a view
//   kill   is killed by a signal, as a crash ends a program
// Lines: "fonts <FONTCONFIG_FILE> <1 when it exists>", "others <font configurations of other processes>",
// "before|after engine=<0|1> context=<0|1>".

#include "FontConfigFile.h"
#include "WebBrowser.h"
#include "WebEngineSetup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>

#include <cstdio>

#include <signal.h>
#include <unistd.h>

namespace {

bool EngineLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

void Report(const char* when)
{
    std::printf("%s engine=%d context=%d\n", when, EngineLibraryLoaded() ? 1 : 0,
                QOpenGLContext::globalShareContext() != nullptr ? 1 : 0);
    std::fflush(stdout);
}

void ReportFontConfig()
{
    const QString path = qEnvironmentVariable("FONTCONFIG_FILE");
    std::printf("fonts %s %d\n", qPrintable(path), QFile::exists(path) ? 1 : 0);
    QStringList others = QDir(CFontConfigFile::DefaultFolder()).entryList({QStringLiteral("zaq-fonts-*.conf")});
    others.removeAll(QFileInfo(path).fileName());
    std::printf("others %s\n", qPrintable(others.join(u' ')));
    std::fflush(stdout);
}

int ShowView()
{
    Report("before");
    CWnd parent;
    parent.Create(QString(), QString(), 0, RECT{0, 0, 300, 200}, nullptr, 0);
    auto* browser = new CWebBrowser;
    if (!browser->Create(QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 1))
        return 1;
    parent.ShowWindow(SW_SHOW);
    browser->Navigate(QStringLiteral("about:blank"));
    QElapsedTimer clock;
    clock.start();
    while (browser->IsBusy() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Report("after");
    return browser->IsBusy() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("view");
    PrepareWebEngine();
    QApplication application(argc, argv);
    ReportFontConfig();
    if (mode == "kill")
        raise(SIGKILL);
    return mode == "view" ? ShowView() : 0;
}
