#pragma once

#include "ports/PortLink.h"

#include <QSerialPort>

// One open serial port.
class CSerialLink : public CPortLink
{
public:
    CSerialLink();

    // Opens the device at 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, for this link alone: a
    // lock file in the system's lock folder keeps out every other program that locks its ports (root's too), and the
    // terminal's exclusive mode keeps out plain opens of other users. Port thread.
    bool Open(const QString& path);
    void Write(const QByteArray& bytes) override;
    void Close() override;

private:
    // A link error (the device gone, a read or write failing) ends the link: it is logged once and the port closed.
    void Fail(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    bool m_failed = false;
};
