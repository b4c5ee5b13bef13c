#pragma once

#include "BaseManager.h"
#include "CertCache.h"

#include "zaq/zaqNet.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CAsyncSslSocketLayer;
struct t_SslCertData;
class CNetLibSock;

// The connection service: plug-ins' TCP connections kept under ids the plug-ins choose, offered as the services
// "NetLib/Create", "NetLib/Connect", "NetLib/Send", "NetLib/Close", "NetLib/Destroy" and "NetLib/InitSSL", and the
// certificates the user accepted.
//
// Threads: every service belongs to the user-interface thread except "NetLib/Send", which workers may call too; the
// table holds its lock only to find or change an entry and never while an owner's event function runs. A socket that
// an entry lets go (Connect again, Create again, Destroy) stops raising events at once and is deleted once no
// notification of it runs, so an owner may call any service from its event function.
class CNetLib : public CBaseManager
{
public:
    explicit CNetLib(const QString& profileFolder);
    ~CNetLib() override;

    int Create(const zaqNetSocket& record);
    intptr_t Connect(const zaqNetConnect& record);
    int Send(const zaqNetSend& record);
    int Close(const std::u16string& id);
    int Destroy(const std::u16string& id);
    int InitSSL(const std::u16string& id);

    int LoadCertCache() { return m_certCache.Load(); }
    int IsCertAccepted(const QString& host, unsigned port, const QString& hash) const
    {
        return m_certCache.IsAccepted(host, port, hash);
    }
    void AcceptCert(const QString& host, unsigned port, const QString& hash) { m_certCache.Accept(host, port, hash); }
    void SaveCertCache() { m_certCache.Save(); }
    void ClearCertCache() { m_certCache.Clear(); }

    // What the user answers about a certificate that could not be verified: the button that ended the question.
    enum CertAnswer
    {
        kAcceptForGood = 1,
        kReject = 2,
        kAcceptThisSession = 1020
    };
    // Shows the prompt and answers with the button; without one set every such certificate is rejected.
    using CertAsker = std::function<int(const QString& prompt)>;
    void SetCertAsker(CertAsker asker) { m_certAsker = std::move(asker); }

    // The SSL layer's question about a certificate it could not verify (`verifyResult` is OpenSSL's): accepted at
    // once when the cache has it for this host and port, else the user is asked. Answers the layer through its
    // notify reply.
    void AnswerCertificateQuestion(CAsyncSslSocketLayer& layer, int verifyResult);

    // The texts below carry the certificate's fields with control characters and line breaks as blanks, so that a
    // certificate cannot add lines of its own.
    static QString CertInfoText(const t_SslCertData& data, int verifyResult);
    // The details of the question: the certificate, the server contacted and why the check failed.
    static QString CertPromptText(const t_SslCertData& data, int verifyResult);
    static QString CertHashText(const t_SslCertData& data);

private:
    struct CNetLibConnection
    {
        CNetLibSock* socket = nullptr; // owned; let go through Retire
        QString bindAddress;
        int32_t bindPort = 0;
        uint32_t flags = 0;
        int32_t extra = 0;
        zaqNetEventProc eventProc = nullptr;
        zaqNetOwner* owner = nullptr;
        std::u16string id;
        uintptr_t userData = 0;
    };

    void RegisterServices();
    CNetLibSock* SocketOf(const std::u16string& id);
    static void Retire(CNetLibSock*& socket);

    std::recursive_mutex m_lock;
    std::map<std::u16string, CNetLibConnection> m_connections;
    std::vector<uintptr_t> m_services;
    CCertCache m_certCache;
    QString m_profileFolder;
    CertAsker m_certAsker;
};

extern CNetLib* g_pNetLib;
