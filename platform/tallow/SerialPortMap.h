#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One serial port as the port list shows it.
struct SerialPortEntry
{
    unsigned int number = 0;
    QString path;
    QString name;
};

// A device present on the system, as the enumeration found it.
struct SerialDevice
{
    QString path;
    QString description;
};

// Which device a serial port number (1-255) stands for. Numbers given by the user come first: the environment's
// ZAQ_SERIAL_PORTS ("N=PATH;N=PATH..."), then the [SerialPorts] group of zaq.conf ("N=PATH" lines); every other
// number follows a fixed rule on device names:
//   ttyS0-ttyS63 -> 1-64, ttyUSB0-ttyUSB63 -> 65-128, ttyACM0-ttyACM63 -> 129-192, rfcomm0-rfcomm62 -> 193-255.
class CSerialPortMap
{
public:
    CSerialPortMap() = default;
    explicit CSerialPortMap(QMap<unsigned int, QString> assigned);

    // The user's numbers from the environment and from $XDG_CONFIG_HOME/zaq/zaq.conf.
    static CSerialPortMap FromUserSettings();
    // The "N=PATH;..." assignments of `text`; entries without a number from 1 to 255 or without a path are passed
    // over.
    static QMap<unsigned int, QString> ParseAssignments(const QString& text);

    // The number the fixed rule gives a device path, 0 when it gives none.
    static unsigned int RuleNumber(const QString& path);
    // The device path the fixed rule gives a number, empty when it gives none.
    static QString RulePath(unsigned int number);

    // The device a port number stands for, empty when none.
    QString PathOf(unsigned int number) const;
    // The ports there are: the devices found, under their rule numbers, and the assigned paths that exist. A device
    // that the user gave a number is shown only under that number. In number order.
    QList<SerialPortEntry> Enumerate(const QList<SerialDevice>& devices) const;

private:
    QMap<unsigned int, QString> m_assigned;
};
