/*
 * Turns one raw protocol packet into an HTML block for the console view. PacketBlock reads the
 * bytes with PacketBytes and renders them either as a trimmed text line (TextLine) or as a
 * hexadecimal dump (HexLines). It then escapes the result with Escape and wraps it in a div whose
 * background comes from BlockColour. IsWatched is the separate filter the window applies before
 * any of this. The helpers keep no shared state.
 */
#include "ProtoConsoleFormat.h"

#include "mortar/TextConvert.h"
#include "mortar/XmlEscape.h"

namespace ProtoConsoleFormat {

namespace {

constexpr int kBytesPerLine = 16;
constexpr int kShortestText = 2;
constexpr uint32_t kReceivedColour = 0xFDFDFD;
constexpr uint32_t kSentColour = 0xEAEAEA;
constexpr uint32_t kRawTint = 0x05;
constexpr uint32_t kFullChannel = 0xFF;
constexpr int kRedShift = 16;

// Strips only runs of the given character from both ends. The end index never passes first, so a
// string made only of that character becomes empty.
QString TrimBoth(QString text, QChar character)
{
    qsizetype first = 0;
    while (first < text.size() && text[first] == character)
        ++first;
    qsizetype end = text.size();
    while (end > first && text[end - 1] == character)
        --end;
    return text.mid(first, end - first);
}

// Bytes below 0x20 and from 0x80 up show as '.'. 0x7F falls in the kept range, so it goes into the
// character column unchanged.
QChar Printable(uint8_t byte)
{
    return byte < 0x20 || byte >= 0x80 ? QLatin1Char('.') : QChar(byte);
}

} // namespace

bool IsWatched(const zaqProtocolEvent& event, bool recording, const QString& netClass, int32_t netId)
{
    // A net id of 0 or less means no account is chosen, so nothing is watched even when the event
    // carries that same id. A null net class never matches.
    if (!recording || netId <= 0 || event.netClass == nullptr)
        return false;
    // The comparison is exact and case-sensitive: "tlen" does not match "TLEN".
    return QString::fromUtf16(event.netClass) == netClass && event.netId == netId;
}

QByteArray PacketBytes(const zaqRawPacket& packet)
{
    if (packet.data == nullptr || packet.length <= 0)
        return QByteArray();
    // Copies exactly length bytes, so the buffer need not end with a zero byte.
    return QByteArray(packet.data, packet.length);
}

std::optional<QString> TextLine(const QByteArray& bytes)
{
    // Only the part before the first zero byte counts as text: "ab\0cd" gives "ab".
    const qsizetype zero = bytes.indexOf('\0');
    // A copy ends with a zero byte of its own, so the conversion never reads past the packet.
    const QByteArray text = zero < 0 ? bytes : bytes.left(zero);
    // Blanks are trimmed first, then tabs, so blanks lying inside outer tabs stay. For example, "
    // \t ok \t " becomes "\t ok \t" and then " ok ".
    const QString line = TrimBoth(TrimBoth(mtow(text.constData()), QLatin1Char(' ')), QLatin1Char('\t'));
    // With fewer than 2 characters left, no block is made at all.
    if (line.size() < kShortestText)
        return std::nullopt;
    return line;
}

QString HexLines(const QByteArray& bytes)
{
    QString dump;
    // Each pass writes one line for up to 16 bytes; only the last line may be shorter.
    for (qsizetype start = 0; start < bytes.size(); start += kBytesPerLine) {
        const qsizetype count = std::min<qsizetype>(kBytesPerLine, bytes.size() - start);
        QString characters;
        // The offset is written as four hex digits, so 17 bytes give lines at 0000 and 0010.
        dump += QString::asprintf(" %04X : ", static_cast<unsigned>(start));
        for (qsizetype i = 0; i < count; ++i) {
            const auto byte = static_cast<uint8_t>(bytes[start + i]);
            dump += QString::asprintf("%02X ", byte);
            characters += Printable(byte);
        }
        // Each missing byte is padded with three blanks, the width of "XX ", so the character
        // column stays aligned. For example, 3 bytes leave 13 * 3 = 39 blanks.
        dump += QString(static_cast<qsizetype>(3 * (kBytesPerLine - count)), QLatin1Char(' '));
        dump += QStringLiteral(" : ") + characters + QLatin1Char('\n');
    }
    return dump;
}

QString Escape(const QString& text)
{
    // Pairs of blanks become " &nbsp;", replaced from the left, so HTML does not collapse the
    // runs. An odd run keeps one plain blank: three blanks give " &nbsp; ".
    return EscapeHtmlText(text, u"<br>").replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
}

uint32_t BlockColour(int32_t eventType, int32_t flags)
{
    uint32_t colour = eventType == zaqEventDataReceived ? kReceivedColour : kSentColour;
    if (flags & zaqPacketRaw) {
        // Adds kRawTint to the red channel, capped at 0xFF. Red 0xEA becomes 0xEF, while 0xFD + 5
        // = 0x102 is held at 0xFF.
        const uint32_t red = std::min(((colour >> kRedShift) & kFullChannel) + kRawTint, kFullChannel);
        // Green and blue are kept; only the red byte is replaced.
        colour = (colour & 0x00FFFF) | (red << kRedShift);
    }
    return colour;
}

QString Block(const QString& escapedText, uint32_t colour)
{
    // The colour goes in as six hex digits. The text is inserted unchanged, so it must already be
    // escaped.
    return QString::asprintf("<div style=\"font-size: 8pt; background-color: #%06X; font-family: %s; border-bottom: "
                             "2px solid #CCCCCC; padding: 8px; word-break: break-all;\">",
                             colour, "Lucida Console, Courier New") +
           escapedText + QStringLiteral("</div>");
}

std::optional<QString> PacketBlock(const zaqRawPacket& packet, int32_t eventType, bool forceHex)
{
    const QByteArray bytes = PacketBytes(packet);
    QString text;
    // forceHex wins over the text flag, so a text packet can still be dumped.
    if ((packet.flags & zaqPacketText) && !forceHex) {
        const std::optional<QString> line = TextLine(bytes);
        if (!line)
            return std::nullopt;
        text = *line;
    } else {
        text = HexLines(bytes);
    }
    return Block(Escape(text), BlockColour(eventType, packet.flags));
}

} // namespace ProtoConsoleFormat
