#include "SerialLink.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcTallow, "zaq.tallow")

constexpr qint32 kBaudRate = 115200;

} // namespace

CSerialLink::CSerialLink()
{
    QObject::connect(&m_port, &QSerialPort::readyRead, this, [this] { Received(m_port.readAll()); });
    QObject::connect(&m_port, &QSerialPort::errorOccurred, this, &CSerialLink::Fail);
}

void CSerialLink::Fail(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !m_port.isOpen() || m_failed)
        return;
    m_failed = true;
    qCWarning(lcTallow, "%s: %s; the port is closed", qPrintable(m_port.portName()), qPrintable(m_port.errorString()));
    Lost();
    // Not at once: the port reports errors from inside its own notifiers, which closing deletes.
    QMetaObject::invokeMethod(
        this, [this] { m_port.close(); }, Qt::QueuedConnection);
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
    if (!m_failed)
        m_port.write(bytes);
}

void CSerialLink::Close()
{
    if (!m_port.isOpen())
        return;
    if (!m_failed)
        m_port.flush();
    m_port.close();
}
