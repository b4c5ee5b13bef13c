/*
 * Wraps a Qt RFCOMM socket as a port link. Socket signals pass received bytes to Received, a
 * dropped connection to Lost, and the outcome of a connection attempt to a one-shot promise.
 * Settle guards that promise, so only the first of connected, error or Close fixes the value of
 * the future that Connect returned.
 */
#include "BluetoothLink.h"

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcFathom, "zaq.fathom")

} // namespace

CBluetoothLink::CBluetoothLink() : m_socket(QBluetoothServiceInfo::RfcommProtocol)
{
    QObject::connect(&m_socket, &QBluetoothSocket::readyRead, this, [this] { Received(m_socket.readAll()); });
    QObject::connect(&m_socket, &QBluetoothSocket::connected, this, [this] { Settle(true); });
    // A phone that goes out of range or is switched off ends the connection: nothing more will come.
    QObject::connect(&m_socket, &QBluetoothSocket::disconnected, this, [this] { Lost(); });
    // An error after the link is up is still logged, but its Settle call then does nothing.
    QObject::connect(&m_socket, &QBluetoothSocket::errorOccurred, this, [this](QBluetoothSocket::SocketError) {
        qCWarning(lcFathom, "%s: %s", qPrintable(m_device), qPrintable(m_socket.errorString()));
        Settle(false);
    });
}

std::future<bool> CBluetoothLink::Connect(uint64_t address)
{
    std::future<bool> connection = m_connection.get_future();
    m_device = QBluetoothAddress(address).toString();
    m_socket.connectToService(QBluetoothAddress(address), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    return connection;
}

void CBluetoothLink::Write(const QByteArray& bytes)
{
    m_socket.write(bytes);
}

void CBluetoothLink::Close()
{
    // Settling false before abort gives a caller still waiting on Connect's future a definite
    // false.
    Settle(false);
    m_socket.abort();
}

void CBluetoothLink::Settle(bool connected)
{
    // A promise takes one value, so the flag turns every later call into a no-op.
    if (m_settled)
        return;
    m_settled = true;
    m_connection.set_value(connected);
}
