/*
 * Builds a snapshot of BlueZ's adapters and devices from one blocking GetManagedObjects call on
 * the system bus. The reply's nested map is walked by hand. Any object carrying the adapter
 * interface sets the adapter flag. Each device object with a parseable address not seen before is
 * appended, named by its alias, its name or else its address. When there is no bus, no proper
 * reply or a reply of the wrong shape, the function returns early with the still-empty result.
 */
#include "BluezDevices.h"

#include <QBluetoothAddress>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcFathom, "zaq.fathom")

const QString kBluez = QStringLiteral("org.bluez");
const QString kAdapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString kDeviceInterface = QStringLiteral("org.bluez.Device1");
// BlueZ answers at once when it runs; a bus without it answers at once too.
constexpr int kCallTimeoutMs = 5000;

// Alias wins over Name; with neither non-empty, the address text is shown, e.g.
// "00:11:22:33:44:01".
QString DeviceName(const QVariantMap& properties, const QString& address)
{
    for (const char* property : {"Alias", "Name"}) {
        const QString name = properties.value(QLatin1String(property)).toString();
        if (!name.isEmpty())
            return name;
    }
    return address;
}

} // namespace

CBluezDevices CBluezDevices::Read()
{
    CBluezDevices known;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return known;
    QDBusMessage call = QDBusMessage::createMethodCall(kBluez, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // An error reply, such as when no process owns the org.bluez name, ends here with nothing
    // known.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcFathom, "BlueZ is not there: %s", qPrintable(reply.errorMessage()));
        return known;
    }
    // a{oa{sa{sv}}}: object path -> interface -> properties.
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    if (objects.currentType() != QDBusArgument::MapType)
        return known;
    objects.beginMap();
    // The outer loop walks object paths and the inner one walks their interfaces; each begin must
    // be paired with its end, or the argument stream loses its place.
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            // The adapter flag is set wherever the adapter object falls in the list, before or
            // after the devices.
            if (interface == kAdapterInterface)
                known.m_adapter = true;
            if (interface != kDeviceInterface)
                continue;
            const QString text = properties.value(QStringLiteral("Address")).toString();
            const QBluetoothAddress address(text);
            // Knows scans the list so far, so a repeated address keeps its first entry and name.
            if (!address.isNull() && !known.Knows(address.toUInt64()))
                known.m_devices.append({address.toUInt64(), DeviceName(properties, text)});
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return known;
}

bool CBluezDevices::Knows(uint64_t address) const
{
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [address](const BluezDevice& device) { return device.address == address; });
}
