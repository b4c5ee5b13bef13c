/*
 * Encodes and decodes the binary frames of the direct file link. Every frame starts with an 8-byte
 * header of two little-endian 32-bit words, the code and then the payload length, which
 * IsKnownCode and PayloadLengthFits test. HandshakePacket carries a SHA-1 digest of the session id
 * and user name. ListEntry and ReadListEntry pack a file's name and size into a fixed kEntrySize
 * record. PlainFileName turns a received name into a bare file name.
 */
#include "FileLink.h"

#include "mortar/Sha1.h"

#include <algorithm>
#include <cstring>

namespace FileLink {

namespace {

constexpr int kNameOffset = 4;
constexpr int kMarkerOffset = 248;
constexpr int kVersionOffset = 250;
constexpr int kSizeOffset = 252;
constexpr int kMaxNameBytes = 255;
constexpr int kMaxDigestText = 299;
constexpr int kDigestBytes = 20;

void PutWord(char* at, uint32_t value)
{
    // Little-endian: 0x01020304 is stored as the bytes 04 03 02 01.
    for (int index = 0; index < 4; ++index)
        at[index] = static_cast<char>((value >> (8 * index)) & 0xFF);
}

} // namespace

uint32_t ReadWord(const char* bytes)
{
    uint32_t value = 0;
    // Reads from the last byte down, so the byte at offset 0 ends up lowest; this is the inverse
    // of PutWord.
    for (int index = 3; index >= 0; --index)
        value = (value << 8) | static_cast<uint8_t>(bytes[index]);
    return value;
}

void AppendWord(QByteArray& bytes, uint32_t value)
{
    char word[4];
    PutWord(word, value);
    bytes.append(word, 4);
}

QByteArray HeaderBytes(uint32_t code, uint32_t length)
{
    QByteArray bytes;
    AppendWord(bytes, code);
    AppendWord(bytes, length);
    return bytes;
}

void WriteHeader(char* at, uint32_t code, uint32_t length)
{
    PutWord(at, code);
    PutWord(at + 4, length);
}

Header ReadHeader(const char* bytes)
{
    return Header{ReadWord(bytes), ReadWord(bytes + 4)};
}

bool IsKnownCode(uint32_t code)
{
    switch (code) {
    case kHandshake:
    case kHandshakeAnswer:
    case kFileList:
    case kListReceived:
    case kFileRequest:
    case kFileData:
    case kFileDone:
    case kFileSkipped:
    case kTransferAborted:
        return true;
    default:
        return false;
    }
}

bool PayloadLengthFits(uint32_t code, uint32_t length)
{
    switch (code) {
    case kHandshake:
        return length == kHandshakeSize;
    case kHandshakeAnswer:
    case kFileDone:
    case kFileSkipped:
        return length == 4;
    case kFileList:
        // Example: a list of 2 files is 4 + 2*kEntrySize bytes; a remainder, or more than
        // kMaxListFiles entries, is rejected.
        return length >= 4 && (length - 4) % kEntrySize == 0 && (length - 4) / kEntrySize <= kMaxListFiles;
    case kListReceived:
    case kTransferAborted:
        return length == 0;
    case kFileRequest:
        return length == 12;
    case kFileData:
        // The data after the kDataPrefix bytes may not exceed kBufferSize.
        return length >= kDataPrefix && length - kDataPrefix <= kBufferSize;
    default:
        // Codes not named above pass with any length, as long as they do not exceed kLastCode.
        return code <= kLastCode;
    }
}

QByteArray SessionDigest(uint32_t sessionId, const QByteArray& userName)
{
    // Example: session id 26 and user name u give "0000001A" + u + "26", that is the id in
    // upper-case hex padded to 8 digits, then the name, then the id in decimal.
    QByteArray text =
        QByteArray::number(sessionId, 16).toUpper().rightJustified(8, '0') + userName + QByteArray::number(sessionId);
    // Cut to 299 bytes before hashing.
    text.truncate(kMaxDigestText);
    QByteArray digest = QByteArray::fromHex(lutSHA1(text.constData(), static_cast<size_t>(text.size())).toLatin1());
    // The bytes of each 4-byte word of the 20-byte digest are reversed, so bytes 0..3 become 3..0.
    for (int word = 0; word < kDigestBytes; word += 4)
        std::reverse(digest.begin() + word, digest.begin() + word + 4);
    return digest;
}

QByteArray HandshakePacket(uint32_t sessionId, const QByteArray& userName)
{
    QByteArray packet = HeaderBytes(kHandshake, kHandshakeSize);
    // The payload is the word 1, the session id, then the digest.
    AppendWord(packet, 1);
    AppendWord(packet, sessionId);
    return packet + SessionDigest(sessionId, userName);
}

QByteArray ListEntry(const QByteArray& name, uint64_t size)
{
    QByteArray entry(kEntrySize, '\0');
    char* bytes = entry.data();
    // The low 32 bits of the size go in the first word; the marker, the version 1 and the full
    // 64-bit size follow at offsets 248, 250 and 252.
    PutWord(bytes, static_cast<uint32_t>(size));
    bytes[kMarkerOffset] = static_cast<char>(kSizeMarker & 0xFF);
    bytes[kMarkerOffset + 1] = static_cast<char>(kSizeMarker >> 8);
    bytes[kVersionOffset] = 1;
    PutWord(bytes + kSizeOffset, static_cast<uint32_t>(size));
    PutWord(bytes + kSizeOffset + 4, static_cast<uint32_t>(size >> 32));
    // Names longer than 255 bytes are cut, and a zero byte follows the copied bytes.
    const qsizetype length = std::min<qsizetype>(name.size(), kMaxNameBytes);
    std::memcpy(bytes + kNameOffset, name.constData(), static_cast<size_t>(length));
    bytes[kNameOffset + length] = '\0';
    return entry;
}

Entry ReadListEntry(const char* entry)
{
    const char* name = entry + kNameOffset;
    const void* end = std::memchr(name, '\0', kEntrySize - kNameOffset);
    // Without a zero byte, the name runs to the end of the record.
    const qsizetype length = end != nullptr ? static_cast<const char*>(end) - name : kEntrySize - kNameOffset;
    Entry read{QByteArray(name, length), ReadWord(entry)};
    const uint16_t marker = static_cast<uint16_t>(static_cast<uint8_t>(entry[kMarkerOffset]) |
                                                  (static_cast<uint8_t>(entry[kMarkerOffset + 1]) << 8));
    // The 64-bit size is read only when the marker is present; otherwise the first word alone
    // gives the size.
    if (marker == kSizeMarker)
        read.size = ReadWord(entry + kSizeOffset) | (uint64_t(ReadWord(entry + kSizeOffset + 4)) << 32);
    return read;
}

QString PlainFileName(const QString& name)
{
    // The later of '/' and '\' counts, so "a/b\c.txt" gives "c.txt"; with neither present, -1 + 1
    // keeps the whole name.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString plain = name.mid(cut + 1);
    for (QChar& character : plain)
        if (character.category() == QChar::Other_Control)
            character = u'_';
    // Names that end up empty or that are "." or ".." become "_".
    if (plain.isEmpty() || plain == u"." || plain == u"..")
        return QStringLiteral("_");
    return plain;
}

} // namespace FileLink
