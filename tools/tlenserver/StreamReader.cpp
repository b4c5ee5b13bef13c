/*
 * Turns a client's bytes into Items with one QXmlStreamReader that lives for the whole stream, so
 * a tag split across reads resumes where it stopped. m_text mirrors the text fed to the reader
 * from the absolute offset m_base on, so a packet's original wording can be cut out by the
 * reader's character offsets. It is dropped up to the end of each finished packet or counted run
 * of blanks. Start and end events build a tree in m_open, and the depth-one element becomes a
 * Packet when it closes. The root's end tag ends the stream, and any error stops the reader for
 * good.
 */
#include "StreamReader.h"

namespace {

// Example: 40 blanks after a packet give 2 keep-alives (at 16 and 32); 8 more reach 48 and give a
// third.
constexpr qint64 kBlanksPerKeepAlive = 16;

bool IsXmlBlank(QChar character)
{
    return character == QLatin1Char(' ') || character == QLatin1Char('\t') || character == QLatin1Char('\r') ||
           character == QLatin1Char('\n');
}

// Where the first byte that XML allows nowhere stands (a control character other than a blank), -1 without one. The
// reader would take some of them, NUL among them, for the end of what has arrived and decide on them later or not at
// all, depending on how the bytes were cut into pieces.
qsizetype FirstByteXmlForbids(const QByteArray& bytes)
{
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes.at(at));
        // Only the range below 0x20 is tested. Bytes 0x7F and above pass on as Latin-1 characters.
        if (byte < 0x20 && !IsXmlBlank(QLatin1Char(static_cast<char>(byte))))
            return at;
    }
    return -1;
}

// Ordinary attributes come first in the reader's order, and namespace declarations are appended
// after them, so xmlns ends up last whatever its place on the wire.
PacketElement ElementOf(const QXmlStreamReader& reader)
{
    PacketElement element;
    element.name = reader.qualifiedName().toString();
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        element.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    // Namespace declarations are attributes on the wire; the reader keeps them apart.
    for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
        const QString name = declaration.prefix().isEmpty()
                                 ? QStringLiteral("xmlns")
                                 : QStringLiteral("xmlns:") + declaration.prefix().toString();
        element.attributes.append({name, declaration.namespaceUri().toString()});
    }
    return element;
}

} // namespace

std::vector<StreamReader::Item> StreamReader::Feed(const QByteArray& bytes)
{
    std::vector<Item> items;
    // After an error or the end tag, every later feed returns nothing.
    if (m_failed || m_ended || bytes.isEmpty())
        return items;
    const qsizetype forbidden = FirstByteXmlForbids(bytes);
    // Only the bytes before the forbidden one reach the reader, so packets completed ahead of it
    // are still returned, with the Error item after them.
    const QString text = QString::fromLatin1(forbidden < 0 ? bytes : bytes.left(forbidden));
    m_text += text;
    m_reader.addData(text);
    ReadTokens(items);
    if (forbidden >= 0 && !m_failed && !m_ended)
        Fail(items, QStringLiteral("a character XML does not allow"));
    // Blanks are counted on every feed while between packets, so keep-alives come out as the
    // blanks arrive rather than at the next tag.
    if (!m_failed && !m_ended && m_open.empty())
        CountBlanks(items);
    // m_text holds only the unfinished packet or tag and any blanks not yet counted, because
    // finished text is dropped; that is what the limit measures.
    if (!m_failed && m_text.size() > kMaxPacketBytes)
        Fail(items, QStringLiteral("packet longer than %1 bytes").arg(kMaxPacketBytes));
    return items;
}

void StreamReader::ReadTokens(std::vector<Item>& items)
{
    while (!m_failed && !m_ended) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Premature end only means the text so far stops inside a token, and the next addData
            // resumes it.
            if (m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                Fail(items, m_reader.errorString());
            return;
        }
        if (token == QXmlStreamReader::StartElement)
            OnStartElement(items);
        else if (token == QXmlStreamReader::EndElement)
            OnEndElement(items);
        else if (token == QXmlStreamReader::Characters)
            OnCharacters(items);
    }
}

void StreamReader::OnStartElement(std::vector<Item>& items)
{
    // The first start element is the stream's root. Its start tag becomes the Opening, and its
    // text is dropped, so that blank counting starts just after it.
    if (!m_opened) {
        m_opened = true;
        items.push_back({Item::Opening, TextFrom(StartTagBegin()), ElementOf(m_reader)});
        m_counted = m_reader.characterOffset();
        DropTextBefore(m_counted);
        return;
    }
    // A start tag at depth one begins a packet. Blanks before it are counted first, then counting
    // stops until the packet closes.
    if (m_open.empty()) {
        CountBlanks(items);
        m_counted = -1;
        m_blanks = 0;
        m_packetStart = StartTagBegin();
    }
    m_open.push_back(ElementOf(m_reader));
}

void StreamReader::OnEndElement(std::vector<Item>& items)
{
    // An end tag with no packet open can only be the root's. It is reported with fixed text,
    // whatever the root was named.
    if (m_open.empty()) {
        m_ended = true;
        items.push_back({Item::End, QByteArrayLiteral("</s>"), {}});
        return;
    }
    PacketElement finished = std::move(m_open.back());
    m_open.pop_back();
    if (!m_open.empty()) {
        m_open.back().children.push_back(std::move(finished));
        return;
    }
    // The packet's text runs from the "<" of its start tag to just past its end tag. Blank
    // counting resumes from there.
    items.push_back({Item::Packet, TextFrom(m_packetStart), std::move(finished)});
    m_counted = m_reader.characterOffset();
    DropTextBefore(m_counted);
}

void StreamReader::OnCharacters(std::vector<Item>& items)
{
    // Text inside a packet is appended to its innermost open element, with entities already
    // resolved. Non-blank text outside packets is an error.
    if (!m_open.empty())
        m_open.back().text += m_reader.text();
    else if (!m_reader.isWhitespace())
        Fail(items, QStringLiteral("text between packets"));
}

void StreamReader::CountBlanks(std::vector<Item>& items)
{
    if (m_counted < 0)
        return;
    // Taken before adding, so only the multiples of 16 newly crossed produce keep-alives.
    const qint64 before = m_blanks / kBlanksPerKeepAlive;
    // m_counted is absolute; subtracting m_base turns it into an index into m_text.
    qint64 index = m_counted - m_base;
    while (index < m_text.size() && IsXmlBlank(m_text.at(index)))
        ++index;
    m_blanks += index - (m_counted - m_base);
    m_counted = m_base + index;
    DropTextBefore(m_counted);
    for (qint64 count = before; count < m_blanks / kBlanksPerKeepAlive; ++count)
        items.push_back({Item::KeepAlive, {}, {}});
}

void StreamReader::Fail(std::vector<Item>& items, const QString& why)
{
    m_failed = true;
    items.push_back({Item::Error, why.toUtf8(), {}});
    m_text.clear();
}

qint64 StreamReader::StartTagBegin() const
{
    // No "<" can stand inside a tag, so the last one before the tag's end begins it.
    return m_base + m_text.lastIndexOf(QLatin1Char('<'), m_reader.characterOffset() - m_base - 1);
}

QByteArray StreamReader::TextFrom(qint64 start) const
{
    // Each character was decoded from one byte, so converting back to Latin-1 restores the
    // client's exact bytes.
    return m_text.mid(start - m_base, m_reader.characterOffset() - start).toLatin1();
}

void StreamReader::DropTextBefore(qint64 offset)
{
    // Offsets stay absolute: m_base moves forward by as much text as is removed.
    m_text.remove(0, offset - m_base);
    m_base = offset;
}
