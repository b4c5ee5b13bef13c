#pragma once

#include "TlenCipherState.h"

#include "XmlBalanceCheck.h"

#include "zaq/zaqTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class CTlenSession;
struct zaqRawPacket;

// The stream between the host's connection service and the packet layer: received bytes are collected, decrypted
// once encryption is on and held back until they form whole XML elements; outgoing packets are reported to the host,
// padded, encrypted and handed to "NetLib/Send".
//
// Received data arrives on the user-interface thread. Every packet goes out from that thread too: a packet handed
// over on another thread is queued to it, so that the send chain sees packets whole and in the order given.
class CTlenStream
{
public:
    explicit CTlenStream(CTlenSession& session);
    ~CTlenStream();

    CTlenStream(const CTlenStream&) = delete;
    CTlenStream& operator=(const CTlenStream&) = delete;

    // One chunk from the connection.
    void OnData(const uint8_t* data, int32_t length);
    // Sends `length` bytes of `text` (up to a NUL byte within them): reported as event 2 (a veto stops it), then
    // padded and encrypted when encryption is on. The answer of "NetLib/Send", or 0 when nothing was sent.
    zaqResult SendRaw(const QByteArray& text, bool raw);
    // A packet built as text, on the wire in ISO-8859-2.
    zaqResult SendText(const QString& text);
    // "PFRawSend": a record of complete protocol text.
    zaqResult RawSend(const zaqRawPacket* packet);

    // The keep-alive tick: a stream waiting for the rest of an element for 30 s is reset.
    void CheckWaitingText();

    // The connection's new start, or its end: nothing received is kept.
    void Clear();
    void FreeReceiveBuffer();

    TlenCipherState& Cipher() { return m_cipher; }
    const QByteArray& Pending() const { return m_pending; }

    // Past this much waiting text the stream is reset as after 30 s of invalid XML.
    static constexpr qsizetype kMaxPendingBytes = 8 * 1024 * 1024;
    static constexpr int64_t kInvalidXmlSeconds = 30;

private:
    void TakeReceived();
    // Each answers whether it changed text already read.
    bool CloseStreamStart();
    bool TakeStreamEnd();
    bool DropLeadingText();
    void HandlePending();
    // Whether the pending text holds whole elements only: read as it grows, each byte once, and confirmed whole
    // once it looks complete.
    bool PendingIsComplete(bool changed);
    void ResetInvalidStream(const QString& why);

    zaqResult SendOnThisThread(const QByteArray& text, bool raw);
    QByteArray Encrypt(QByteArray text);

    CTlenSession& m_session;
    TlenCipherState m_cipher;
    QByteArray m_received;
    QByteArray m_pending;
    bool m_streamStartClosed = false;
    qsizetype m_startSearchedTo = 0; // pending text searched for the stream start without finding it whole
    CXmlBalanceCheck m_check;
    qsizetype m_checked = 0; // bytes of the pending text the check has read
    // Context of the packets queued from other threads: deleting it drops those still waiting.
    std::unique_ptr<QObject> m_sendContext;
};
