/*
 * Forwards the login1 manager's PrepareForSleep signal from the system D-Bus to a window as
 * WM_POWERBROADCAST, through a SleepWatcher child of that window. WatchPowerBroadcast fails for a
 * null window, an unconnected bus or a failed connection.
 */
#include "PowerBroadcast.h"

#include "Messages.h"

#include <QDBusConnection>
#include <QPointer>
#include <QWidget>

namespace {

// Receives PrepareForSleep for one window; a child of the window, so it goes with it.
class SleepWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SleepWatcher(QWidget* window) : QObject(window), m_window(window) {}

public Q_SLOTS:
    void PrepareForSleep(bool start)
    {
        // The QPointer is null once the window is gone, so nothing is sent then.
        if (m_window != nullptr)
            SendMessage(m_window.data(), WM_POWERBROADCAST, PowerEventOfSleep(start), 0);
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

BOOL WatchPowerBroadcast(HWND window)
{
    if (window == nullptr)
        return FALSE;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return FALSE;
    auto* watcher = new SleepWatcher(window);
    if (bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), watcher,
                    SLOT(PrepareForSleep(bool))))
        return TRUE;
    // A watcher that failed to connect is deleted rather than left on the window.
    delete watcher;
    return FALSE;
}

#include "PowerBroadcast.moc"
