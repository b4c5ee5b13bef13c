#pragma once

#include "ports/ReceiveBuffer.h"

#include <QSerialPort>

// One open serial port. Made, driven and deleted on the module's port thread; Read may be called from any thread.
class CSerialLink : public QObject
{
public:
    CSerialLink();

    // Opens the device at 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, for this link alone: a
    // lock file in the system's lock folder keeps out every other program that locks its ports (root's too), and the
    // terminal's exclusive mode keeps out plain opens of other users.
    bool Open(const QString& path);
    void Write(const QByteArray& bytes);
    int Read(void* buffer, int capacity) { return m_received.Take(buffer, capacity); }
    // Sends what is still queued, then closes the device.
    void Close();

private:
    QSerialPort m_port;
    CReceiveBuffer m_received;
};
