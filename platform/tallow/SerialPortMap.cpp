/*
 * Turns serial port numbers from 1 to 255 into device paths and back again. The numbers the user
 * assigns come from the config file, and the environment overrides them by key; every other number
 * follows the device-name table kRanges. PathOf prefers an assignment to the rule. Enumerate
 * merges the assignments with the devices found on the system, and canonical paths decide when two
 * names are the same device.
 */
#include "SerialPortMap.h"

#include "sys/XdgDirs.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace {

// Upper bound for every assigned number. The last range in kRanges ends exactly here (193 + 63 - 1
// = 255).
constexpr unsigned int kHighestPort = 255;

// Device names and the numbers their units take.
struct NumberRange
{
    const char* device;
    unsigned int first;
    unsigned int units;
};

// The ranges follow one another without gaps, so each number from 1 to 255 falls in exactly one of
// them.
constexpr NumberRange kRanges[] = {
    {"ttyS", 1, 64},
    {"ttyUSB", 65, 64},
    {"ttyACM", 129, 64},
    {"rfcomm", 193, 63},
};

const QString kDevices = QStringLiteral("/dev/");

// Keeps only keys that parse as numbers from 1 to 255 and have a non-empty value, so an "300=/x"
// line is dropped. If there is no file or no group, the map is empty.
QMap<unsigned int, QString> ConfiguredPorts()
{
    QSettings config(XdgConfigHome() + QStringLiteral("/zaq/zaq.conf"), QSettings::IniFormat);
    config.beginGroup(QStringLiteral("SerialPorts"));
    QMap<unsigned int, QString> ports;
    for (const QString& key : config.childKeys()) {
        bool number = false;
        const unsigned int port = key.toUInt(&number);
        const QString path = config.value(key).toString();
        if (number && port >= 1 && port <= kHighestPort && !path.isEmpty())
            ports.insert(port, path);
    }
    return ports;
}

// canonicalFilePath is empty for a path that does not exist, so such a path is compared by its
// literal text.
QString CanonicalPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// "/dev/ttyACM1" with the description "modem" gives "ttyACM1: modem". A path outside /dev/ keeps
// its full text.
QString DisplayName(const QString& path, const QString& description)
{
    const QString name = path.startsWith(kDevices) ? path.mid(kDevices.size()) : path;
    return description.isEmpty() ? name : name + QStringLiteral(": ") + description;
}

} // namespace

CSerialPortMap::CSerialPortMap(QMap<unsigned int, QString> assigned) : m_assigned(std::move(assigned)) {}

CSerialPortMap CSerialPortMap::FromUserSettings()
{
    QMap<unsigned int, QString> assigned = ConfiguredPorts();
    // QMap::insert of a whole map overwrites equal keys, so an environment entry replaces the
    // config entry with the same number.
    assigned.insert(ParseAssignments(qEnvironmentVariable("ZAQ_SERIAL_PORTS")));
    return CSerialPortMap(std::move(assigned));
}

QMap<unsigned int, QString> CSerialPortMap::ParseAssignments(const QString& text)
{
    QMap<unsigned int, QString> ports;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        bool number = false;
        // With no "=", equals is -1, and left(-1) returns the whole entry. The equals > 0 test
        // below rejects that case, and also rejects "=/d".
        const unsigned int port = entry.left(equals).trimmed().toUInt(&number);
        const QString path = entry.mid(equals + 1).trimmed();
        if (equals > 0 && number && port >= 1 && port <= kHighestPort && !path.isEmpty())
            ports.insert(port, path);
    }
    return ports;
}

unsigned int CSerialPortMap::RuleNumber(const QString& path)
{
    static const QRegularExpression deviceName(QStringLiteral("^/dev/([a-zA-Z]+)(\\d{1,3})$"));
    const QRegularExpressionMatch match = deviceName.match(path);
    if (!match.hasMatch())
        return 0;
    // The regex allows at most three digits, so the value fits easily.
    const unsigned int unit = match.captured(2).toUInt();
    for (const NumberRange& range : kRanges) {
        // Comparing the text again rejects leading zeros: "ttyS01" parses to 1, but "1" is not
        // "01". Example: "/dev/ttyUSB2" has unit 2 < 64 and gives 65 + 2 = 67, while "ttyS64"
        // fails because 64 is not below 64.
        if (match.captured(1) == QLatin1String(range.device) && unit < range.units &&
            QString::number(unit) == match.captured(2))
            return range.first + unit;
    }
    return 0;
}

QString CSerialPortMap::RulePath(unsigned int number)
{
    for (const NumberRange& range : kRanges) {
        // Example: 67 lies in the ttyUSB range [65, 129) and gives "/dev/ttyUSB2". The number 0
        // and numbers above 255 match no range.
        if (number >= range.first && number < range.first + range.units)
            return kDevices + QLatin1String(range.device) + QString::number(number - range.first);
    }
    return {};
}

QString CSerialPortMap::PathOf(unsigned int number) const
{
    // An assignment wins over the rule. The rule path is computed even when the assignment is
    // used.
    return m_assigned.value(number, RulePath(number));
}

QList<SerialPortEntry> CSerialPortMap::Enumerate(const QList<SerialDevice>& devices) const
{
    // Holds the canonical forms of the assigned paths, so a found device that the user reaches
    // through any of its names is not listed a second time under its rule number.
    QSet<QString> assignedDevices;
    for (const QString& path : m_assigned)
        assignedDevices.insert(CanonicalPath(path));
    QMap<unsigned int, QString> ports = m_assigned;
    QMap<QString, QString> descriptions;
    for (const SerialDevice& device : devices) {
        descriptions.insert(device.path, device.description);
        const unsigned int number = RuleNumber(device.path);
        // A found device is left out when its rule number is already assigned, for example ttyS0
        // when the user assigned 1.
        if (number != 0 && !ports.contains(number) && !assignedDevices.contains(CanonicalPath(device.path)))
            ports.insert(number, device.path);
    }
    QList<SerialPortEntry> entries;
    for (auto port = ports.cbegin(); port != ports.cend(); ++port) {
        const bool assigned = m_assigned.contains(port.key());
        // Assigned ports are listed only if their path exists now; devices found on the system are
        // always listed. Descriptions are looked up by the exact path text. QMap iteration keeps
        // the result in number order.
        if (!assigned || QFileInfo::exists(port.value()))
            entries.append({port.key(), port.value(), DisplayName(port.value(), descriptions.value(port.value()))});
    }
    return entries;
}
