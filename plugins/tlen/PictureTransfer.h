#pragma once

#include "PendingPictures.h"

#include "XmlElement.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqTypes.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Pictures sent to contacts through the network's picture server: "PFInitSendPicture" asks for a file and announces
// it on the stream; the server's first notice starts the picture's thread, which connects to the picture server
// (with a time-out) and introduces the picture; the second notice lets that thread send the file's bytes. Only a
// complete upload sends the final message on the stream and reports the picture as a sent message (event 6).
//
// PFInitSendPicture, OnPictureNotice and Stop run on the user-interface thread; the upload threads hand the final
// message and the event to it. Stop ends every picture connection and waits for the threads.
class CPictureTransfer
{
public:
    struct Environment
    {
        int32_t netId = 0;
        QString server; // the picture server, an IPv4 host
        int port = 443;
        QString auth; // the credential the picture server wants; never logged
        std::function<QString()> nextPacketId;
        std::function<zaqResult(const QString& packet)> sendText;
        std::function<zaqResult(int32_t type, int32_t phase, zaqContactId* contact, zaqLParam data)> reportEvent;
        std::function<int64_t()> clock; // seconds since 1970
    };

    explicit CPictureTransfer(Environment environment);
    ~CPictureTransfer();

    CPictureTransfer(const CPictureTransfer&) = delete;
    CPictureTransfer& operator=(const CPictureTransfer&) = delete;

    // "PFInitSendPicture": always 0.
    zaqResult PFInitSendPicture(const zaqContactId* contact);
    // Announces the file at `path` to `to`; false when the file cannot be read (nothing is sent or listed).
    bool AnnouncePicture(const QString& path, const QString& to);
    // A `message` of type "pic" from the stream.
    void OnPictureNotice(const CXmlElement& message);
    void Stop();

    const CPendingPictures& Pending() const { return m_pending; }

    static constexpr int kPieceBytes = 256;
    static constexpr int kConnectTimeoutMs = 30000;

private:
    void SendPictureThread(std::shared_ptr<PendingPicture> picture);
    int ConnectToServer();
    bool SendAll(int socket, const QByteArray& bytes);
    bool SendFile(int socket, const QString& path);
    bool WaitForSecondNotice(PendingPicture& picture, int socket);
    void FinishPicture(const PendingPicture& picture);
    bool Stopping();

    const Environment m_environment;
    CPendingPictures m_pending;
    std::condition_variable m_notice;
    bool m_stopping = false; // guarded by the list's lock
    std::vector<std::thread> m_threads;
    std::unique_ptr<QObject> m_uiContext;
};
