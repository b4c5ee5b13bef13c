// A copy of the program's start-up for the tests: it joins the shared section and either acts as the first copy
// (with or without a main window) or hands over to the running one, printing what happens, one line each.
//   StartupHelper first <section> <class> [busyMs]
//                                             first copy with a main window; ends after "ZAQ.OPENURI"; given busyMs,
//                                             its thread is busy that long when the first request arrives
//   StartupHelper nowindow <section>          first copy that never makes a main window; ends through its shutdown
//                                             when asked to (SIGTERM)
//   StartupHelper stubborn <section>          likewise, but it does not end when asked to
//   StartupHelper second <section> <class>    a later copy: hands over to the running copy and ends
#include "SecondStart.h"
#include "SharedSection.h"

#include "sys/Module.h"
#include "sys/Process.h"
#include "sys/QuitSignal.h"
#include "sys/WindowClassServer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString Describe(const WindowRequest& request)
{
    switch (request.kind) {
    case WindowRequest::EKind::Show:
        return QStringLiteral("show");
    case WindowRequest::EKind::Restore:
        return QStringLiteral("restore");
    case WindowRequest::EKind::SetForeground:
        return QStringLiteral("foreground");
    case WindowRequest::EKind::Message:
        return QStringLiteral("message %1 %2 %3").arg(request.message).arg(request.wParam).arg(request.lParam);
    }
    return {};
}

QString Describe(EHandOver result)
{
    switch (result) {
    case EHandOver::WindowRaised:
        return QStringLiteral("window raised");
    case EHandOver::StaleCopyEnded:
        return QStringLiteral("stale copy ended");
    case EHandOver::StaleIdIgnored:
        return QStringLiteral("stale id ignored");
    case EHandOver::Nothing:
        return QStringLiteral("nothing");
    }
    return {};
}

int RunFirstCopy(CSharedSection& section, const QString& windowClass, bool endsWhenAsked, int busyMs)
{
    section.SetProcessId(GetCurrentProcessId());
    std::unique_ptr<CQuitSignal> quitSignal;
    if (endsWhenAsked)
        quitSignal = std::make_unique<CQuitSignal>([] { QCoreApplication::quit(); });
    else
        std::signal(SIGTERM, SIG_IGN);
    std::unique_ptr<CWindowClassServer> window;
    if (!windowClass.isEmpty()) {
        window = std::make_unique<CWindowClassServer>([busyMs](const WindowRequest& request) mutable -> qintptr {
            QThread::msleep(static_cast<unsigned long>(std::exchange(busyMs, 0)));
            Say(Describe(request));
            if (request.kind == WindowRequest::EKind::Message)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return 0;
        });
        if (!window->Register(windowClass)) {
            Say(QStringLiteral("register failed"));
            return 2;
        }
    }
    Say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    const QString mode = arguments[1];
    const QString windowClass = arguments.value(3);

    CSharedSection section(arguments[2]);
    const int32_t copies = section.IncrementCopies();
    Say(QStringLiteral("copies %1").arg(copies));

    int exitCode = 0;
    if (mode == QLatin1String("second")) {
        const EHandOver result = HandOverToRunningCopy(
            section, GetModuleFileName(GetProgramModule()),
            [](const QString&, const QString& title) { Say(QStringLiteral("message box: ") + title); }, windowClass);
        Say(Describe(result));
    } else {
        exitCode = RunFirstCopy(section, windowClass, mode != QLatin1String("stubborn"), arguments.value(4).toInt());
    }
    section.DecrementCopies();
    return exitCode;
}
