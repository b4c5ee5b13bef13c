#pragma once

#include "AvatarDownloads.h"

#include "WinDef.h"
#include "zaq/zaqOptions.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The account's avatars: the token the server gives on the stream, the contacts' avatars (downloads into the cache
// and the hand-over to the contact list), the hash of the user's own avatar and its upload to the avatar server.
//
// Everything public runs on the user-interface thread. Downloads and uploads run on workers of their own, which touch
// only their own data, the file system and the log; the contact list's avatar, the boxes and the upload button are
// handed to the user-interface thread. Stop ends the requests in progress, waits for every worker and drops what they
// handed over and has not run yet.
class CAvatars
{
public:
    enum class BoxIcon
    {
        Warning,
        Information
    };
    // How a box without owner window is shown (icon, title, text); tests script it.
    using BoxProc = std::function<void(BoxIcon icon, const QString& title, const QString& text)>;

    struct Environment
    {
        int32_t netId = 0;
        QString cacheFolder; // ends with "/"
        QString avatarUrl;   // scheme, host and port of the avatar server
        QString domain;      // the network's domain, for the user's texts
        std::function<bool()> fullyLoggedIn;
    };

    explicit CAvatars(Environment environment);
    ~CAvatars();

    CAvatars(const CAvatars&) = delete;
    CAvatars& operator=(const CAvatars&) = delete;

    // The stream's `avatar` element with its `token`.
    void SetAvatarToken(const QString& token);
    QString AvatarToken() const { return m_token; }

    // A presence naming an avatar: the contact's full id, the `a` child's "md5" and "type".
    void StartAvatarDownload(const QString& contactId, const QString& md5, const QString& type);
    // "ZAQ/OnAvatarChanged": 1 for a null record, else 0.
    int32_t OnAvatarChanged(const zaqAvatarChange* change);
    // The options page's upload of the own avatar file; `button` is enabled again when the upload ends, unless its
    // window is gone by then.
    void StartAvatarUpload(const QString& path, const QString& type, HWND button);

    void Stop();

    static void SetBoxProc(BoxProc proc);

    // The multipart body around the file's bytes.
    static QByteArray UploadBody(const QByteArray& file);
    static constexpr int kMinTokenLength = 5;

private:
    struct Upload
    {
        QString path;
        QString token;
        QString type;
    };

    void ApplyContactAvatar(const QString& contactId, const QString& file);
    void AvatarUploadThread(Upload upload, std::function<void()> enableButton);
    bool SendUpload(const Upload& upload, const QByteArray& body, QByteArray& reply);
    void ShowBox(BoxIcon icon, const QString& title, const QString& text);
    void PostToUserInterface(std::function<void()> call);

    const Environment m_environment;
    QString m_token;
    // Queued calls to the user-interface thread run in this object's context; deleting it drops those still waiting.
    std::unique_ptr<QObject> m_uiContext;
    std::unique_ptr<CAvatarDownloads> m_downloads;
    std::mutex m_lock;
    std::vector<std::thread> m_uploads;
    std::vector<HINTERNET> m_uploadSessions; // closed by Stop
    bool m_stopping = false;
};
