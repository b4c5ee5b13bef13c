#include "SerialLink.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcTallow, "zaq.tallow")

constexpr qint32 kBaudRate = 115200;

} // namespace

CSerialLink::CSerialLink()
{
    QObject::connect(&m_port, &QSerialPort::readyRead, this, [this] { Received(m_port.readAll()); });
    QObject::connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && m_port.isOpen())
            qCWarning(lcTallow, "%s: %s", qPrintable(m_port.portName()), qPrintable(m_port.errorString()));
    });
}

bool CSerialLink::Open(const QString& path)
{
    // Qt's serial port takes the lock file (flock-held, so a crashed owner leaves none behind) and TIOCEXCL on open,
    // and gives both up on close.
    m_port.setPortName(path);
    m_port.setBaudRate(kBaudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite))
        return true;
    qCWarning(lcTallow, "cannot open %s: %s", qPrintable(path), qPrintable(m_port.errorString()));
    return false;
}

void CSerialLink::Write(const QByteArray& bytes)
{
    m_port.write(bytes);
}

void CSerialLink::Close()
{
    m_port.flush();
    m_port.close();
}
