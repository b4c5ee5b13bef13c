#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The direct link of a Tlen file transfer: every packet is an 8-byte header (code, payload length; little-endian
// 32-bit words) and its payload. The connecting side opens with code 1 (session id and digest), the accepting side
// answers with code 2; then the sender offers the list (50), the receiver asks for each file (52) and the sender
// sends its data (53) and its end (55).
namespace FileLink {

constexpr uint32_t kHandshake = 1;
constexpr uint32_t kHandshakeAnswer = 2;
constexpr uint32_t kFileList = 50;
constexpr uint32_t kListReceived = 51;
constexpr uint32_t kFileRequest = 52;
constexpr uint32_t kFileData = 53;
constexpr uint32_t kFileDone = 55;
constexpr uint32_t kFileSkipped = 56;
constexpr uint32_t kTransferAborted = 57;
// Codes above this one end the transfer.
constexpr uint32_t kLastCode = 256;

constexpr int kHeaderSize = 8;
constexpr uint32_t kHandshakeSize = 28;
constexpr uint32_t kEntrySize = 260;
constexpr uint32_t kDataPrefix = 8;
// The receiver's write buffer, and the largest chunk of data a packet may carry.
constexpr uint32_t kBufferSize = 0x80000;
// The most files one list may hold.
constexpr uint32_t kMaxListFiles = 10000;
constexpr uint16_t kSizeMarker = 0xAAAA;

struct Header
{
    uint32_t code = 0;
    uint32_t length = 0;
};

uint32_t ReadWord(const char* bytes);
void AppendWord(QByteArray& bytes, uint32_t value);
QByteArray HeaderBytes(uint32_t code, uint32_t length);
// Writes the 8 bytes of a header at `at`.
void WriteHeader(char* at, uint32_t code, uint32_t length);
Header ReadHeader(const char* bytes);

bool IsKnownCode(uint32_t code);
// Whether a payload of this length may follow the code: each known code has its own length (the list one entry per
// file up to kMaxListFiles, data up to kBufferSize); unknown codes up to kLastCode may carry anything, since they are
// skipped.
bool PayloadLengthFits(uint32_t code, uint32_t length);

// The digest of code 1: SHA-1 of "%08X%s%d" (session id, user name, session id; at most 299 bytes), each of its five
// 32-bit words least significant byte first.
QByteArray SessionDigest(uint32_t sessionId, const QByteArray& userName);
// The whole code 1 packet, header included.
QByteArray HandshakePacket(uint32_t sessionId, const QByteArray& userName);

// One entry of the file list: the low 32 bits of the size, the name from offset 4 with its zero (cut to 255 bytes;
// from 244 bytes on it covers the marker and the 64-bit size), the marker 0xAAAA, 1 and the 64-bit size.
QByteArray ListEntry(const QByteArray& name, uint64_t size);
struct Entry
{
    QByteArray name;
    uint64_t size = 0;
};
// An entry of kEntrySize bytes: the name up to its first zero byte, the 64-bit size when the marker is there, else
// the 32-bit one.
Entry ReadListEntry(const char* entry);

// A name from a peer as one plain file name inside the target folder: the part after the last "/" or "\", control
// characters replaced with "_"; ".", ".." and an empty name become "_".
QString PlainFileName(const QString& name);

} // namespace FileLink
