#pragma once

#include "zaq/zaqProtocol.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// How the protocol console writes a packet: as text or as a hexadecimal dump, escaped for HTML, in a block whose
// background tells received from sent data.
namespace ProtoConsoleFormat {

// Whether the console shows an event: it records, an account is chosen (net id above 0), and the event's net class
// (exactly, with case) and net id are the chosen ones.
bool IsWatched(const zaqProtocolEvent& event, bool recording, const QString& netClass, int32_t netId);

// The packet's bytes: at most `length` of them (none for a null pointer or a negative length).
QByteArray PacketBytes(const zaqRawPacket& packet);

// The text form: the bytes up to the first zero byte, as wide text, without blanks and then tabs at both ends;
// nothing when fewer than 2 characters remain.
std::optional<QString> TextLine(const QByteArray& bytes);

// The hexadecimal dump, 16 bytes to a line: " 0000 : 41 00 FF ... : A..\n".
QString HexLines(const QByteArray& bytes);

// "&", "<", ">", line feeds and pairs of blanks made HTML.
QString Escape(const QString& text);

// 0xFDFDFD for received data, 0xEAEAEA otherwise; a raw packet is tinted red by 5 steps, the red part at most 0xFF.
uint32_t BlockColour(int32_t eventType, int32_t flags);

// The block that shows `escapedText` in the view.
QString Block(const QString& escapedText, uint32_t colour);

// The block of one packet: text when the packet is text and the dump is not forced, else the hexadecimal dump;
// nothing for a text too short to show.
std::optional<QString> PacketBlock(const zaqRawPacket& packet, int32_t eventType, bool forceHex);

} // namespace ProtoConsoleFormat
