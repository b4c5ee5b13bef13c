/*
 * Loads the fathom module as a shared library and checks device listing and opening against a fake
 * BlueZ. A private dbus-daemon is started once per suite, and its address is put into
 * DBUS_SYSTEM_BUS_ADDRESS so the module's system-bus calls reach it. A FakeBluez object registered
 * at "/" on a separate connection answers GetManagedObjects from its objects map. Each test sets
 * that map and whether the org.bluez name is owned, then calls the exported functions through
 * pointers fetched in SetUp.
 */
#include "BuildPaths.h"

#include "ports/PortModule.h"
#include "sys/Library.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

const QString kBluez = QStringLiteral("org.bluez");

// BlueZ's object list as a test sets it: an adapter or not, and devices.
class FakeBluez : public QDBusVirtualObject
{
public:
    ManagedObjects objects;

    // Device i gets address 00:11:22:33:44:ii in uppercase hex (i=10 gives 00:11:22:33:44:0A), and
    // device 1 gets no Alias, so the module must fall back to its address.
    void SetDevices(bool adapter, int devices)
    {
        objects.clear();
        if (adapter)
            objects.insert(QDBusObjectPath(QStringLiteral("/org/bluez/hci0")),
                           {{QStringLiteral("org.bluez.Adapter1"), {}}});
        for (int i = 0; i < devices; ++i) {
            const QString address = QStringLiteral("00:11:22:33:44:%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
            QVariantMap properties = {{QStringLiteral("Address"), address}};
            if (i != 1)
                properties.insert(QStringLiteral("Alias"), QStringLiteral("Telefon %1").arg(i));
            // For i=10 this gives /org/bluez/hci0/dev_00_11_22_33_44_0A.
            const QString path = QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(':', '_');
            objects.insert(QDBusObjectPath(path), {{QStringLiteral("org.bluez.Device1"), properties}});
        }
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Only GetManagedObjects is answered; any other call gets UnknownMethod. Returning true
        // marks every message as handled.
        if (message.member() == QLatin1String("GetManagedObjects"))
            connection.send(message.createReply(QVariant::fromValue(objects)));
        else
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }
};

class FathomModuleTest : public ::testing::Test
{
protected:
    // The system bus of the whole test program is a private one, named before anything connects to a system bus.
    static void SetUpTestSuite()
    {
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ManagedObjects>();
        daemon = new QProcess;
        daemon->start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon->waitForReadyRead(10000)) << "dbus-daemon did not start";
        // With --print-address, the daemon's first output line is the bus address.
        const QByteArray address = daemon->readLine().trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        // The connection is named "bluez" so TearDownTestSuite can drop it by that name.
        bus = new QDBusConnection(QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("bluez")));
        ASSERT_TRUE(bus->isConnected());
        // BlueZ answers on a thread of its own, since the module asks it from this one and waits.
        bluezThread = new QThread;
        bluezThread->start();
        bluez = new FakeBluez;
        bluez->moveToThread(bluezThread);
        // Registered at "/" because that is the path the module sends GetManagedObjects to.
        ASSERT_TRUE(bus->registerVirtualObject(QStringLiteral("/"), bluez));
    }

    static void TearDownTestSuite()
    {
        // The bus is dropped and the thread stopped before the fake is deleted, so no
        // handleMessage can still be running on it.
        QDBusConnection::disconnectFromBus(QStringLiteral("bluez"));
        delete bus;
        bluezThread->quit();
        EXPECT_TRUE(bluezThread->wait(30000)) << "the fake BlueZ's thread did not end";
        delete bluezThread;
        delete bluez;
        daemon->kill();
        daemon->waitForFinished();
        delete daemon;
    }

    void SetUp() override
    {
        ASSERT_TRUE(daemon->state() == QProcess::Running);
        QString error;
        module = CLibrary::Load(QString::fromUtf8(ZAQ_FATHOM_MODULE), &error);
        ASSERT_NE(module, nullptr) << qPrintable(error);
        enumDevices = module->GetProc<LibEnumDevicesFunc>("libEnumDevices");
        open = module->GetProc<LibBluetoothPortOpenFunc>("libPortOpen");
        ASSERT_TRUE(enumDevices && open);
        // These exports are only checked to exist; no test here calls them.
        for (const char* call : {"libPortClose", "libPortRead", "libPortWrite"})
            ASSERT_NE(module->GetProcAddress(call), nullptr) << call;
    }

    void SetBluez(bool running, bool adapter, int devices)
    {
        bluez->SetDevices(adapter, devices);
        // Owning or releasing the org.bluez name decides whether the module's call reaches the
        // fake or gets an error reply; the object list is set either way.
        if (running)
            bus->registerService(kBluez);
        else
            bus->unregisterService(kBluez);
    }

    static inline QProcess* daemon = nullptr;
    static inline QDBusConnection* bus = nullptr;
    static inline QThread* bluezThread = nullptr;
    static inline FakeBluez* bluez = nullptr;
    std::unique_ptr<CLibrary> module;
    LibEnumDevicesFunc enumDevices = nullptr;
    LibBluetoothPortOpenFunc open = nullptr;
    QComboBox combo;
    // Thirty-two slots, more than ten, so a record written past the tenth would show as a nonzero
    // address.
    BluetoothDeviceRecord records[32] = {};
};

// The address 00:11:22:33:44:00 as a 64-bit number; device i of SetDevices is kFirstDevice + i.
constexpr uint64_t kFirstDevice = 0x001122334400;

TEST_F(FathomModuleTest, WithoutAnAdapterListsNothingAndOpensNothing)
{
    const struct
    {
        bool running;
        bool adapter;
    } cases[] = {{false, false}, {true, false}};
    for (const auto& c : cases) {
        SetBluez(c.running, c.adapter, 3);
        EXPECT_EQ(enumDevices(&combo, records, 10, 0), 0) << c.running;
        EXPECT_EQ(combo.count(), 0);
        // -1 is the module's value for a link that did not open.
        EXPECT_EQ(open(kFirstDevice), -1) << c.running;
    }
}

TEST_F(FathomModuleTest, ListsAtMostTenKnownDevicesIntoTheComboBoxAndTheRecords)
{
    SetBluez(true, true, 12);
    ASSERT_EQ(enumDevices(&combo, records, 10, 0), 10);
    ASSERT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Telefon 0"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("00:11:22:33:44:01")) << "a device without a name shows its address";
    EXPECT_EQ(combo.itemText(9), QStringLiteral("Telefon 9"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(records[i].address, kFirstDevice + static_cast<uint64_t>(i)) << i;
    // records[10] stays zero from initialization, so any write there would fail this check.
    EXPECT_EQ(records[10].address, 0u) << "nothing is written past ten records";

    QComboBox few;
    EXPECT_EQ(enumDevices(&few, records, 3, 0), 3) << "nor past the caller's capacity";
    EXPECT_EQ(few.count(), 3);
}

TEST_F(FathomModuleTest, OpensNoLinkToADeviceBluezDoesNotKnow)
{
    SetBluez(true, true, 2);
    // With two devices, 00:11:22:33:44:05 is unknown, so open fails before any connection is
    // attempted.
    EXPECT_EQ(open(kFirstDevice + 5), -1);
}

} // namespace
