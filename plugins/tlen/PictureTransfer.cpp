/*
 * Uploads a user-chosen picture to the picture server in steps driven by messages on the stream.
 * AnnouncePicture sends a "pic" message with the file's size and CRC-32 and lists the picture in
 * m_pending. A first notice with crc_c='n' starts one worker thread for that picture, which
 * connects and sends the introduction. A later notice from "ps" fills rt and st and wakes the
 * thread through m_notice, which then sends the start element and the file's bytes. The list's
 * lock guards m_stopping, each picture's socket and its ready fields; Stop sets m_stopping, shuts
 * down open sockets and joins the threads. After a complete upload the final message and event are
 * posted to m_uiContext.
 */
#include "PictureTransfer.h"

#include "FileDialog.h"
#include "Messages.h"
#include "PluginLog.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqProtocol.h"

#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char16_t kTag[] = u"TLPS";
constexpr char16_t kNetClass[] = u"TLEN";
// The slice for poll and the condition wait, so a stop or a closed peer is noticed within about
// 200 ms.
constexpr int kPollSliceMs = 200;
// The read size for the CRC pass, 64 KiB, which also keeps each piece small enough for zlib's uInt
// length.
constexpr qint64 kCrcPiece = 64 * 1024;
constexpr uint32_t kPictureMessageFlags = 0x46;

void PictureLog(const QString& text)
{
    PluginLog(kTag, text, 5);
}

QString Attribute(const CXmlElement& element, const char* name)
{
    return element.GetAttribute(QString::fromLatin1(name), QString());
}

// The CRC-32 of the whole file, read in pieces; false when it cannot be read.
bool FileCrc(QFile& file, uint32_t& crc)
{
    // Starts from zlib's initial value, so an empty file yields 0 and true; a read that returns
    // nothing before atEnd counts as a failure.
    uLong value = crc32(0L, Z_NULL, 0);
    QByteArray piece;
    while (!file.atEnd()) {
        piece = file.read(kCrcPiece);
        if (piece.isEmpty())
            return false;
        value = crc32(value, reinterpret_cast<const Bytef*>(piece.constData()), static_cast<uInt>(piece.size()));
    }
    crc = static_cast<uint32_t>(value);
    return true;
}

// Whether the other side ended the connection (the picture server sends nothing of its own).
bool PeerClosed(int socket)
{
    char byte = 0;
    // MSG_PEEK leaves any byte queued, and MSG_DONTWAIT keeps the check from blocking. 0 is an
    // orderly close, EAGAIN/EWOULDBLOCK/EINTR mean still open, and any other error counts as
    // closed.
    const ssize_t got = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

const char16_t* Wide(const QString& text)
{
    // Points into the QString's own buffer, so it is only valid while that string lives unchanged.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

CPictureTransfer::CPictureTransfer(Environment environment)
    : m_environment(std::move(environment)), m_uiContext(std::make_unique<QObject>())
{
}

CPictureTransfer::~CPictureTransfer()
{
    // Joining here makes every worker finish before the members it uses are destroyed.
    Stop();
}

zaqResult CPictureTransfer::PFInitSendPicture(const zaqContactId* contact)
{
    // Returns 0 on every path; a null contact or a cancelled dialog does nothing.
    if (contact == nullptr || contact->contactId == nullptr)
        return 0;
    CFileDialog dialog(TRUE, QString(), QString(),
                       OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       QStringLiteral("Obrazki|*.jpg;*.gif;*.png||"));
    if (dialog.DoModal() != IDOK)
        return 0;
    // The announcement's result is not passed on; an unreadable file is only logged.
    AnnouncePicture(dialog.GetPathName(), QString::fromUtf16(contact->contactId));
    return 0;
}

bool CPictureTransfer::AnnouncePicture(const QString& path, const QString& to)
{
    QFile file(path);
    uint32_t crc = 0;
    // The file is opened and checksummed before anything is sent, so an unreadable file leaves
    // both the stream and m_pending untouched.
    if (!file.open(QIODevice::ReadOnly) || !FileCrc(file, crc)) {
        PictureLog(QStringLiteral("Picture file cannot be read, nothing sent"));
        return false;
    }
    auto picture = std::make_shared<PendingPicture>();
    picture->path = path;
    picture->size = QString::number(file.size());
    // Eight lower-case hex digits with leading zeros, e.g. CRC 0x1a2b becomes "00001a2b".
    picture->crc = QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
    // idt is the key the later notices are matched by in m_pending.
    picture->idt = m_environment.nextPacketId();
    picture->to = to;
    m_environment.sendText(lutCP(QStringLiteral("message"), QString(),
                                 {{QStringLiteral("type"), QStringLiteral("pic")},
                                  {QStringLiteral("to"), picture->to},
                                  {QStringLiteral("crc"), picture->crc},
                                  {QStringLiteral("idt"), picture->idt},
                                  {QStringLiteral("size"), picture->size},
                                  {QStringLiteral("ext"), QStringLiteral("jpg")}}));
    m_pending.Add(std::move(picture));
    return true;
}

void CPictureTransfer::OnPictureNotice(const CXmlElement& message)
{
    // A message carrying a crc attribute is not handled as a notice here.
    if (!Attribute(message, "crc").isEmpty())
        return;
    // A notice whose idt matches no listed picture is ignored.
    std::shared_ptr<PendingPicture> picture = m_pending.Find(Attribute(message, "idt"));
    if (!picture)
        return;
    // Checking m_stopping under the lock means no thread is started once Stop has begun.
    std::lock_guard guard(m_pending.Lock());
    if (m_stopping)
        return;
    // The first notice; the started flag makes a repeated one start nothing.
    if (Attribute(message, "crc_c") == u"n") {
        if (picture->started)
            return;
        picture->started = true;
        m_threads.emplace_back(&CPictureTransfer::SendPictureThread, this, picture);
    } else if (Attribute(message, "from") == u"ps") {
        picture->rt = Attribute(message, "rt");
        picture->st = Attribute(message, "st");
        picture->ready = true;
        m_notice.notify_all();
    }
}

void CPictureTransfer::Stop()
{
    {
        std::lock_guard guard(m_pending.Lock());
        m_stopping = true;
        for (const std::shared_ptr<PendingPicture>& picture : m_pending.PicturesLocked())
            if (picture->socket >= 0)
                shutdown(picture->socket, SHUT_RDWR);
    }
    // Notified after the lock is released so waiting workers can take it and see m_stopping.
    m_notice.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
    // With the context gone, later FinishPicture calls post nothing; a second Stop finds no
    // threads and a null context.
    m_uiContext.reset();
}

bool CPictureTransfer::Stopping()
{
    std::lock_guard guard(m_pending.Lock());
    return m_stopping;
}

void CPictureTransfer::SendPictureThread(std::shared_ptr<PendingPicture> picture)
{
    // "corvet-picture" is 14 characters, inside the 15 that Linux allows for a thread name.
    pthread_setname_np(pthread_self(), "corvet-picture");
    PictureLog(QStringLiteral("Initiating picture transfer"));
    const int socket = ConnectToServer();
    bool sent = false;
    if (socket < 0) {
        PictureLog(QStringLiteral("Picture server connection failed"));
    } else {
        {
            std::lock_guard guard(m_pending.Lock());
            // Published under the lock so Stop can shut the connection down while this thread
            // waits or sends.
            picture->socket = socket;
        }
        PictureLog(QStringLiteral("Connected"));
        // auth and to are escaped for the attribute; toLatin1 turns any character outside Latin-1
        // into '?'.
        const QByteArray introduction =
            QStringLiteral("<pic auth='%1' t='p' to='%2' size='%3' idt='%4'/>")
                .arg(lutXMLEscape(m_environment.auth), lutXMLEscape(picture->to), picture->size, picture->idt)
                .toLatin1();
        // The order is fixed: introduction, then wait for the second notice, then the start
        // element, then the file.
        if (SendAll(socket, introduction) && WaitForSecondNotice(*picture, socket)) {
            PictureLog(QStringLiteral("Sending picture..."));
            const QByteArray start =
                QStringLiteral("<pic st='%1' idt='%2'/>").arg(lutXMLEscape(picture->st), picture->idt).toLatin1();
            sent = SendAll(socket, start) && SendFile(socket, picture->path);
        }
        {
            std::lock_guard guard(m_pending.Lock());
            // Cleared before close so Stop never shuts down a descriptor number that has already
            // been closed and possibly reused.
            picture->socket = -1;
        }
        close(socket);
        PictureLog(sent ? QStringLiteral("Send completed") : QStringLiteral("Picture transfer failed"));
    }
    // Only a fully sent file produces the final message and event.
    if (sent)
        FinishPicture(*picture);
    // The picture leaves the list on every path, success or failure.
    m_pending.RemovePendingPicture(picture);
}

// A blocking connection to the picture server, given up after kConnectTimeoutMs or when the plug-in stops.
int CPictureTransfer::ConnectToServer()
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray host = m_environment.server.toUtf8();
    const QByteArray port = QByteArray::number(m_environment.port);
    if (getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || found == nullptr)
        return -1;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A connect that completes at once returns 0 and skips the wait.
    int result = socket >= 0 ? ::connect(socket, found->ai_addr, found->ai_addrlen) : -1;
    freeaddrinfo(found);
    if (socket < 0)
        return -1;
    if (result != 0 && errno == EINPROGRESS) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
        pollfd waiting{socket, POLLOUT, 0};
        while ((result = poll(&waiting, 1, kPollSliceMs)) == 0 && !Stopping() &&
               std::chrono::steady_clock::now() < deadline) {
        }
        int error = 0;
        socklen_t length = sizeof(error);
        result = result > 0 && getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    if (result != 0) {
        close(socket);
        return -1;
    }
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) & ~O_NONBLOCK);
    return socket;
}

bool CPictureTransfer::SendAll(int socket, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of a SIGPIPE. Partial sends advance
        // done; EINTR retries, while 0 or any other error fails.
        const ssize_t sent = send(socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0) {
            if (sent < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += sent;
    }
    return true;
}

// The file in pieces of at most kPieceBytes, one read and one send at a time.
bool CPictureTransfer::SendFile(int socket, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 length = file.size();
    char piece[kPieceBytes];
    while (file.pos() < length) {
        const qint64 read = file.read(piece, kPieceBytes);
        if (read <= 0 || !SendAll(socket, QByteArray::fromRawData(piece, read)))
            return false;
    }
    return true;
}

// Until the second notice comes; false when the plug-in stops or the picture server closes the connection first.
bool CPictureTransfer::WaitForSecondNotice(PendingPicture& picture, int socket)
{
    std::unique_lock guard(m_pending.Lock());
    // wait_for with a predicate returns false only on a timeout with neither flag set; each such
    // slice checks the peer while the lock is held.
    while (!m_notice.wait_for(guard, std::chrono::milliseconds(kPollSliceMs),
                              [this, &picture] { return m_stopping || picture.ready; })) {
        if (PeerClosed(socket))
            return false;
    }
    // A stop wins even if the notice has also arrived.
    return !m_stopping;
}

void CPictureTransfer::FinishPicture(const PendingPicture& picture)
{
    std::lock_guard guard(m_pending.Lock());
    // Checked under the lock so nothing is posted once Stop has begun or the context is gone.
    if (m_stopping || !m_uiContext)
        return;
    QMetaObject::invokeMethod(
        m_uiContext.get(),
        [this, to = picture.to, rt = picture.rt, idt = picture.idt, path = picture.path] {
            m_environment.sendText(lutCP(QStringLiteral("message"), QString(),
                                         {{QStringLiteral("to"), to},
                                          {QStringLiteral("type"), QStringLiteral("pic")},
                                          {QStringLiteral("pid"), QStringLiteral("1001")},
                                          {QStringLiteral("rt"), rt},
                                          {QStringLiteral("idt"), idt}}));
            // The contact points into the lambda's copy of to, which lives until reportEvent
            // returns.
            zaqContactId contact{sizeof(zaqContactId), nullptr, Wide(to), kNetClass,
                                 m_environment.netId,  0,       0,        nullptr};
            zaqMessage message{};
            message.size = sizeof(zaqMessage);
            message.contact = contact;
            message.contact.size = 0;
            message.text = Wide(path);
            message.flags = kPictureMessageFlags;
            message.time = m_environment.clock();
            m_environment.reportEvent(zaqEventMessageOut, zaqPhaseAfter, &contact,
                                      reinterpret_cast<zaqLParam>(&message));
        },
        Qt::QueuedConnection);
}
