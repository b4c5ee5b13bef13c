/*
 * Opens both message bus connections on a pool thread, returning at once.
 */
#include "DesktopBuses.h"

#include <QDBusConnection>
#include <QThreadPool>

void ConnectDesktopBusesInBackground()
{
    QThreadPool::globalInstance()->start([] {
        QDBusConnection::sessionBus();
        QDBusConnection::systemBus();
    });
}
