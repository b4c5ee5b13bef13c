/*
 * Turns the socket's byte stream into parsed XML elements and sends text back out, using the
 * session's CBC cipher in both directions once encryptionOn is set. OnData appends bytes to
 * m_received and decrypts whole 16-byte blocks into m_pending. HandlePending then closes the
 * server's open stream start tag, turns a trailing "</s>" into an empty end element, drops text
 * before the first '<', and waits until the pending text checks as complete XML before reporting,
 * parsing and dispatching it. Oversized input, invalid input, or input that stays incomplete too
 * long resets the session. SendRaw queues calls made off the application thread, and hooks see the
 * plain text before the host's send service gets it.
 */
#include "TlenStream.h"

#include "TlenSession.h"
#include "WireText.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "XmlParser.h"
#include "zaq/zaqNet.h"
#include "zaq/zaqProtocol.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace {

constexpr char16_t kTagTlen[] = u"TLEN";
constexpr char16_t kTagStream[] = u"TLSC";
constexpr qsizetype kBlock = 16;

const QByteArray kStreamStart = QByteArrayLiteral("<s ");
const QByteArray kStreamEnd = QByteArrayLiteral("</s>");
const QByteArray kStreamEndElement = QByteArrayLiteral("<s:e/>");

// NUL bytes are stripped from received text, so they never reach the parser or the completeness
// check.
QByteArray WithoutNuls(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\0'; });
    return bytes;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

CTlenStream::CTlenStream(CTlenSession& session) : m_session(session), m_sendContext(std::make_unique<QObject>()) {}

CTlenStream::~CTlenStream() = default;

void CTlenStream::Clear()
{
    m_pending.clear();
    m_checked = 0;
    m_startSearchedTo = 0;
    m_streamStartClosed = false;
}

void CTlenStream::FreeReceiveBuffer()
{
    m_received = QByteArray();
}

void CTlenStream::OnData(const uint8_t* data, int32_t length)
{
    if (data == nullptr || length <= 0)
        return;
    m_received.append(reinterpret_cast<const char*>(data), length);
    // The limit counts both undecrypted and waiting text, and exceeding it resets the session.
    if (m_received.size() + m_pending.size() > kMaxPendingBytes) {
        ResetInvalidStream(QStringLiteral("WARNING: XML too long, reset."));
        return;
    }
    // With encryption on, decryption waits for whole 16-byte blocks, e.g. 40 held bytes wait for 8
    // more; the bytes stay in m_received until then.
    if (m_session.encryptionOn && m_received.size() % kBlock != 0) {
        PluginLog(kTagTlen,
                  QStringLiteral("WARNING: Recv data size %16 == %1, just warning").arg(m_received.size() % kBlock), 5);
        return;
    }
    TakeReceived();
    HandlePending();
}

void CTlenStream::TakeReceived()
{
    if (m_session.encryptionOn)
        m_cipher.CbcDecrypt(reinterpret_cast<uint8_t*>(m_received.data()),
                            static_cast<size_t>(m_received.size() / kBlock));
    m_pending += WithoutNuls(m_received);
    m_received.clear();
}

// The server's stream element stays open for the whole stream; its start tag is closed once it has arrived whole, so
// that it parses as an empty element.
bool CTlenStream::CloseStreamStart()
{
    // Done once per connection; Clear allows it again.
    if (m_streamStartClosed)
        return false;
    // Only text not searched yet is searched, so that a long first packet is not read again with every chunk.
    const qsizetype start = m_pending.indexOf(kStreamStart, m_startSearchedTo);
    if (start < 0) {
        // The last two bytes are searched again next time, so a "<s " split across chunks is still
        // found.
        m_startSearchedTo = std::max<qsizetype>(0, m_pending.size() - (kStreamStart.size() - 1));
        return false;
    }
    const qsizetype end = m_pending.indexOf('>', start);
    if (end < 0) {
        // With the start found but no '>' yet, the next search begins at the start itself.
        m_startSearchedTo = start;
        return false;
    }
    m_streamStartClosed = true;
    // A start tag that already ends in "/>" is left unchanged, and nothing counts as changed.
    if (m_pending[end - 1] == '/')
        return false;
    // E.g. "<s i='a'>" becomes "<s i='a'/>", and true tells HandlePending that the text was
    // rewritten.
    m_pending.insert(end, '/');
    return true;
}

// "</s>" ends the stream, alone, padded or after whole elements: it is the last thing but blanks. Looked for from
// the end, so that waiting text is not searched again with every chunk.
bool CTlenStream::TakeStreamEnd()
{
    qsizetype last = m_pending.size();
    while (last > 0 && IsBlank(m_pending[last - 1]))
        --last;
    if (!QByteArrayView(m_pending).first(last).endsWith(kStreamEnd))
        return false;
    const qsizetype end = last - kStreamEnd.size();
    PluginLog(kTagStream, QStringLiteral("Srv forcefully closed connection, leaving it as is."), 1);
    // Marking the server's close as intended means OnDrop does not treat the coming close as
    // unexpected.
    m_session.noReconnectOnClose = true;
    m_pending.truncate(end);
    // The end tag and any blanks after it become one empty end element, so the text before it
    // still parses.
    m_pending += kStreamEndElement;
    return true;
}

bool CTlenStream::DropLeadingText()
{
    const qsizetype first = m_pending.indexOf('<');
    if (first == 0)
        return false;
    // Text without any '<' is discarded whole; otherwise everything before the first '<' goes.
    // Either way offsets have shifted, so the stream-start search restarts at 0.
    if (first < 0)
        m_pending.clear();
    else
        m_pending.remove(0, first);
    m_startSearchedTo = 0;
    return true;
}

bool CTlenStream::PendingIsComplete(bool changed)
{
    // The incremental check restarts when the text was rewritten, when nothing has been checked
    // yet, or when the text shrank; otherwise only the bytes added since the last call are fed.
    if (changed || m_checked == 0 || m_checked > m_pending.size()) {
        m_check.Begin();
        m_checked = 0;
    }
    const bool mayBeComplete = m_check.Feed(m_pending.mid(m_checked));
    m_checked = m_pending.size();
    // The incremental result can only rule completion out; a full balance check over all pending
    // text decides.
    return mayBeComplete && CXmlBalanceCheck().IsComplete(m_pending);
}

void CTlenStream::HandlePending()
{
    bool changed = CloseStreamStart();
    changed = TakeStreamEnd() || changed;
    changed = DropLeadingText() || changed;
    if (m_pending.isEmpty()) {
        m_checked = 0;
        return;
    }
    if (!PendingIsComplete(changed)) {
        if (m_check.Failed()) {
            ResetInvalidStream(QStringLiteral("WARNING: XML not valid, reset."));
            return;
        }
        const int64_t now = m_session.Now();
        // Text that has stayed incomplete for kInvalidXmlSeconds since the first incomplete read
        // resets the session; on the first incomplete read only the time is recorded.
        if (m_session.invalidSince != 0 && now - m_session.invalidSince >= kInvalidXmlSeconds) {
            ResetInvalidStream(QStringLiteral("WARNING: XML not valid for 30s, reset."));
            return;
        }
        PluginLog(kTagStream, QStringLiteral("WARNING: XML not valid, waiting for next part"), 5);
        if (m_session.invalidSince == 0)
            m_session.invalidSince = now;
        return;
    }
    // Complete text clears the invalid timer, feeds the receive watchdog and allows the next
    // config request.
    m_session.invalidSince = 0;
    m_session.lastValidReceive = m_session.Now();
    m_session.configRequested = false;
    // The text is moved out and every offset reset before hooks or dispatch run, so a send or
    // reset they trigger sees an empty buffer.
    const QByteArray text = std::move(m_pending);
    m_pending.clear();
    m_checked = 0;
    m_startSearchedTo = 0;
    zaqRawPacket packet{sizeof(zaqRawPacket), text.constData(), static_cast<int32_t>(text.size()), zaqPacketText};
    const auto data = reinterpret_cast<zaqLParam>(&packet);
    // A nonzero answer from a hook in the before phase swallows the packet, so it is neither
    // parsed nor dispatched.
    if (m_session.ReportEvent(zaqEventDataReceived, zaqPhaseBefore, data) != 0)
        return;
    CXmlParser parser;
    const std::vector<CXmlElement> elements = parser.Parse(text.constData(), false);
    if (parser.DroppedTooDeep() > 0)
        PluginLog(kTagStream,
                  QStringLiteral("WARNING: %1 element(s) nested deeper than %2 levels dropped")
                      .arg(parser.DroppedTooDeep())
                      .arg(CXmlParser::kMaxDepth),
                  1);
    m_session.ReportEvent(zaqEventDataReceived, zaqPhaseAfter, data);
    m_session.Dispatch(elements);
}

void CTlenStream::CheckWaitingText()
{
    if (m_session.invalidSince != 0 && m_session.Now() - m_session.invalidSince >= kInvalidXmlSeconds)
        ResetInvalidStream(QStringLiteral("WARNING: XML not valid for 30s, reset."));
}

void CTlenStream::ResetInvalidStream(const QString& why)
{
    PluginLog(kTagStream, why, 1);
    m_received.clear();
    m_pending.clear();
    m_checked = 0;
    m_startSearchedTo = 0;
    m_session.invalidSince = 0;
    m_session.Disconnect(CTlenSession::DisconnectReason::Reset);
}

zaqResult CTlenStream::SendText(const QString& text)
{
    return SendRaw(ToWire(text), false);
}

zaqResult CTlenStream::RawSend(const zaqRawPacket* packet)
{
    if (packet == nullptr || packet->data == nullptr || packet->length <= 0)
        return 0;
    return SendRaw(QByteArray(packet->data, packet->length), true);
}

zaqResult CTlenStream::SendRaw(const QByteArray& text, bool raw)
{
    QCoreApplication* application = QCoreApplication::instance();
    // On the application thread, or with no application object, the send happens now and returns
    // the host's result. From any other thread it is queued through m_sendContext and 0 is
    // returned.
    if (application == nullptr || QThread::currentThread() == application->thread())
        return SendOnThisThread(text, raw);
    QMetaObject::invokeMethod(
        m_sendContext.get(), [this, text, raw] { SendOnThisThread(text, raw); }, Qt::QueuedConnection);
    return 0;
}

zaqResult CTlenStream::SendOnThisThread(const QByteArray& bytes, bool raw)
{
    const qsizetype nul = bytes.indexOf('\0');
    // Text is cut at the first NUL, so only the part before it is reported and sent.
    const QByteArray text = nul >= 0 ? bytes.left(nul) : bytes;
    zaqRawPacket packet{sizeof(zaqRawPacket), text.constData(), static_cast<int32_t>(text.size()),
                        raw ? zaqPacketText | zaqPacketRaw : zaqPacketText};
    const auto data = reinterpret_cast<zaqLParam>(&packet);
    // A nonzero answer from a hook in the before phase cancels the send, and 0 is returned.
    if (m_session.ReportEvent(zaqEventDataSent, zaqPhaseBefore, data) != 0)
        return 0;
    m_session.ReportEvent(zaqEventDataSent, zaqPhaseAfter, data);
    // Hooks see the plain text; encryption happens only after them.
    const QByteArray wire = m_session.encryptionOn ? Encrypt(text) : text;
    const std::u16string id = m_session.Env().socketId.toStdU16String();
    zaqNetSend send{sizeof(zaqNetSend), wire.constData(), static_cast<int32_t>(wire.size()), id.c_str()};
    return CPluginHost::CallService(ZAQ_SERVICE_NETLIB_SEND, reinterpret_cast<zaqWParam>(&send));
}

QByteArray CTlenStream::Encrypt(QByteArray text)
{
    // Pads with spaces to a 16-byte boundary, e.g. 21 bytes get 11 spaces to make 32; text already
    // on a boundary is left as is.
    if (text.size() % kBlock != 0)
        text.append(kBlock - text.size() % kBlock, ' ');
    for (qsizetype at = 0; at < text.size(); at += kBlock) {
        auto* block = reinterpret_cast<uint8_t*>(text.data() + at);
        // Each block is encrypted in place and in order, chaining through m_cipher's send state.
        m_cipher.CbcEncryptBlock(block, block);
    }
    return text;
}
