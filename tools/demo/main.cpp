// panelry-demo: opens a navigation window with a few option pages.
//   --page KEY         chooses a page first (general, look, network, proxy, plugins, buttons, lists, taskpane,
//                      tooltips)
//   --pointer X,Y      moves the mouse pointer to that point of the window before the pictures are taken
//   --screenshot FILE  saves a picture of the window and quits
//   --screen FILE      saves a picture of the whole screen and quits
//   --show-tip         shows the tip of the tool-tip page's first contact at once
#include "DemoWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kSettleMs = 700;

} // namespace

int main(int argc, char** argv)
{
    // The program runs on X11, through XWayland on Wayland desktops.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("Page to choose first."),
                                  QStringLiteral("key"));
    const QCommandLineOption windowShot(QStringLiteral("screenshot"), QStringLiteral("Save the window as PNG."),
                                        QStringLiteral("file"));
    const QCommandLineOption screenShot(QStringLiteral("screen"), QStringLiteral("Save the screen as PNG."),
                                        QStringLiteral("file"));
    const QCommandLineOption showTip(QStringLiteral("show-tip"), QStringLiteral("Show the first contact's tip."));
    const QCommandLineOption pointer(QStringLiteral("pointer"), QStringLiteral("Point the mouse at X,Y of the window."),
                                     QStringLiteral("x,y"));
    parser.addOptions({page, windowShot, screenShot, showTip, pointer});
    parser.process(application);

    CDemoWindow window;
    QTimer::singleShot(0, &window, [&] {
        if (parser.isSet(page))
            window.ShowPage(parser.value(page));
    });
    if (parser.isSet(pointer))
        QTimer::singleShot(kSettleMs / 2, &window, [&] {
            const QStringList at = parser.value(pointer).split(QLatin1Char(','));
            if (at.size() == 2)
                QCursor::setPos(window.mapToGlobal(QPoint(at.at(0).toInt(), at.at(1).toInt())));
        });
    if (parser.isSet(windowShot) || parser.isSet(screenShot))
        QTimer::singleShot(kSettleMs, &window, [&] {
            if (parser.isSet(windowShot))
                window.grab().save(parser.value(windowShot));
            if (parser.isSet(screenShot) && QGuiApplication::primaryScreen() != nullptr)
                QGuiApplication::primaryScreen()->grabWindow(0).save(parser.value(screenShot));
            window.EndDialog(IDOK);
        });
    return window.DoModal() == IDOK ? 0 : 1;
}
