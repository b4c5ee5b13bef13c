/*
 * Ties the account's avatar work together. Contact downloads go to a CAvatarDownloads whose apply
 * callback posts the contact-list update to the user-interface thread. Each upload runs on a
 * thread of its own that reads the file, sends a multipart POST and shows the outcome in a box.
 * Workers reach the user-interface thread only through PostToUserInterface, which queues calls on
 * m_uiContext under m_lock and drops them once m_stopping is set. Stop sets that flag, closes
 * upload sessions, stops downloads, joins uploads and deletes the context, discarding calls still
 * queued.
 */
#include "Avatars.h"

#include "AvatarRequest.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"
#include "mortar/QueryHttpFile.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqContactList.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include <pthread.h>

namespace {

constexpr char16_t kTag[] = u"TLAV";
constexpr char16_t kAgent[] = u"Mozilla 3.0 (compatible)";
constexpr char16_t kNetClass[] = u"TLEN";
constexpr char kBodyHead[] = "--AaB03x\r\nContent-Disposition: form-data; name=\"filename\"; "
                             "filename=\"plik.png\"\r\nContent-Type: image/png\r\n\r\n";
constexpr char kBodyTail[] = "\r\n--AaB03x--\r\n";
constexpr char16_t kUploadHeaders[] = u"Content-Type: multipart/form-data; boundary=AaB03x\r\nAccept: text/xml";

CAvatars::BoxProc& ScriptedBox()
{
    // A function-local static, so all CAvatars objects share one scripted procedure.
    static CAvatars::BoxProc proc;
    return proc;
}

const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

void DefaultBox(CAvatars::BoxIcon icon, const QString& title, const QString& text)
{
    // Without a QApplication no widget can be shown, so the box goes to the log instead.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        PluginLog(kTag, title + QStringLiteral(": ") + text, -2);
        return;
    }
    QMessageBox box(icon == CAvatars::BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok);
    // Plain text keeps a server's or a path's text from being read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

CAvatars::CAvatars(Environment environment)
    : m_environment(std::move(environment)), m_uiContext(std::make_unique<QObject>())
{
    // The callback runs on download workers; it only posts to the user-interface thread.
    m_downloads = std::make_unique<CAvatarDownloads>(
        m_environment.cacheFolder, m_environment.avatarUrl,
        [this](const QString& contactId, const QString& file) { ApplyContactAvatar(contactId, file); });
}

CAvatars::~CAvatars()
{
    Stop();
}

void CAvatars::SetBoxProc(BoxProc proc)
{
    ScriptedBox() = std::move(proc);
}

void CAvatars::SetAvatarToken(const QString& token)
{
    m_token = token;
}

void CAvatars::StartAvatarDownload(const QString& contactId, const QString& md5, const QString& type)
{
    // The current token travels with the job, so a later SetAvatarToken does not change a queued
    // download.
    if (m_downloads)
        m_downloads->StartAvatarDownload(contactId, md5, type, m_token);
}

void CAvatars::ApplyContactAvatar(const QString& contactId, const QString& file)
{
    // Values are captured by copy because the structs point into these QStrings, which must live
    // while the posted call runs.
    PostToUserInterface([netId = m_environment.netId, contactId, file] {
        zaqContactId contact{sizeof(zaqContactId), nullptr, Wide(contactId), kNetClass, netId, 0, 0, nullptr};
        zaqAvatar avatar{sizeof(zaqAvatar), Wide(file), 1, nullptr, &contact, 0};
        CPluginHost::CallService(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar));
    });
}

int32_t CAvatars::OnAvatarChanged(const zaqAvatarChange* change)
{
    if (change == nullptr)
        return 1;
    QString stored;
    GetSettingString(u"AV/Hash", QString(), stored);
    const QString md5 = change->md5 != nullptr ? QString::fromUtf16(change->md5) : QString();
    // An empty MD5 or the one already stored writes nothing: stored X and a change to X return 0
    // with no write.
    if (md5.isEmpty() || md5 == stored)
        return 0;
    // Stored only when the callback is set and reports a full login; otherwise the change is
    // dropped and still answers 0.
    if (m_environment.fullyLoggedIn && m_environment.fullyLoggedIn())
        SetSettingString(u"AV/Hash", md5);
    return 0;
}

void CAvatars::StartAvatarUpload(const QString& path, const QString& type, HWND button)
{
    QPointer<QWidget> window(button);
    auto enableButton = [window] {
        if (window)
            window->setEnabled(true);
    };
    std::lock_guard guard(m_lock);
    // Once stopping, no thread starts and the button is left as it is.
    if (m_stopping)
        return;
    // The token is copied now, so the upload uses the token of the moment it was asked for.
    m_uploads.emplace_back(&CAvatars::AvatarUploadThread, this, Upload{path, m_token, type},
                           std::function<void()>(enableButton));
}

QByteArray CAvatars::UploadBody(const QByteArray& file)
{
    return QByteArray(kBodyHead) + file + QByteArray(kBodyTail);
}

void CAvatars::AvatarUploadThread(Upload upload, std::function<void()> enableButton)
{
    pthread_setname_np(pthread_self(), "corvet-avatar-up");
    // Each path ends in finish, so the button is re-enabled, through the user-interface thread
    // that owns it.
    const auto finish = [this, &enableButton] { PostToUserInterface(enableButton); };
    if (!QFileInfo::exists(upload.path)) {
        ShowBox(BoxIcon::Warning, QStringLiteral("Błąd"),
                QStringLiteral("Nie można uaktualnić avatara, proszę go wczesniej ustawić w opcjach zaq."));
        return finish();
    }
    // A token shorter than kMinTokenLength, such as the empty one before any login, is taken as
    // not connected.
    if (upload.token.size() < kMinTokenLength) {
        ShowBox(BoxIcon::Warning, QStringLiteral("Błąd"),
                QStringLiteral("Nie można uaktualnić avatara, proszę się wcześniej połączyć z serwerem ") +
                    m_environment.domain + QStringLiteral("."));
        return finish();
    }
    QFile file(upload.path);
    if (!file.open(QIODevice::ReadOnly)) {
        PluginLog(kTag, QStringLiteral("Avatar upload: the file cannot be read"), 0);
        return finish();
    }
    const QByteArray body = UploadBody(file.readAll());
    file.close();
    QByteArray reply;
    if (!SendUpload(upload, body, reply)) {
        PluginLog(kTag, QStringLiteral("Avatar upload: no answer from the avatar server"), 0);
        return finish();
    }
    switch (AvatarRequest::ReadUploadReply(QString::fromUtf8(reply))) {
    case AvatarRequest::UploadReply::Invalid:
        ShowBox(BoxIcon::Warning, QStringLiteral("Avatar"), QStringLiteral("Serwer zwrócił nieprawidłowe dane."));
        break;
    case AvatarRequest::UploadReply::Ok:
        ShowBox(BoxIcon::Information, QStringLiteral("Avatar"), QStringLiteral("Avatar został uaktualniony."));
        break;
    case AvatarRequest::UploadReply::Refused:
        ShowBox(BoxIcon::Warning, QStringLiteral("Avatar"), QStringLiteral("Błąd przy ustawianiu avatara!"));
        break;
    }
    finish();
}

bool CAvatars::SendUpload(const Upload& upload, const QByteArray& body, QByteArray& reply)
{
    HINTERNET internet = InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (internet == nullptr)
        return false;
    {
        std::lock_guard guard(m_lock);
        if (m_stopping) {
            InternetCloseHandle(internet);
            return false;
        }
        // Listed so Stop can close the handle and end a blocked request.
        m_uploadSessions.push_back(internet);
    }
    const QUrl server(m_environment.avatarUrl);
    HINTERNET connection = InternetConnectW(internet, Wide(server.host()), INTERNET_PORT(server.port(80)), nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    DWORD status = 0;
    const bool answered =
        connection != nullptr &&
        queryHTTPFile(connection, AvatarRequest::UploadObject(upload.token, upload.type), QStringLiteral("POST"),
                      QString::fromUtf16(kUploadHeaders), QString(), body.constData(), DWORD(body.size()), nullptr,
                      &reply, INTERNET_FLAG_RELOAD, &status);
    if (connection != nullptr)
        InternetCloseHandle(connection);
    std::lock_guard guard(m_lock);
    const auto session = std::find(m_uploadSessions.begin(), m_uploadSessions.end(), internet);
    // If Stop already closed and removed the handle, it is not closed again.
    if (session != m_uploadSessions.end()) {
        m_uploadSessions.erase(session);
        InternetCloseHandle(internet);
    }
    return answered;
}

void CAvatars::ShowBox(BoxIcon icon, const QString& title, const QString& text)
{
    // The procedure is looked up when the posted call runs, so one set meanwhile is the one used.
    PostToUserInterface([icon, title, text] { (ScriptedBox() ? ScriptedBox() : DefaultBox)(icon, title, text); });
}

void CAvatars::PostToUserInterface(std::function<void()> call)
{
    std::lock_guard guard(m_lock);
    // A null context after Stop, or a set stopping flag, drops the call; Qt runs a queued functor
    // in the context object's thread, the thread that built this object.
    if (m_uiContext && !m_stopping)
        QMetaObject::invokeMethod(m_uiContext.get(), std::move(call), Qt::QueuedConnection);
}

void CAvatars::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        for (HINTERNET internet : m_uploadSessions)
            InternetCloseHandle(internet);
        m_uploadSessions.clear();
    }
    if (m_downloads)
        m_downloads->Stop();
    // Joined after their sessions are closed, so a blocked POST fails and its thread can end.
    for (std::thread& upload : m_uploads)
        if (upload.joinable())
            upload.join();
    m_uploads.clear();
    // Deleted only after every worker is joined, so nothing can post to a deleted context.
    m_uiContext.reset();
}
