#include "NameLookup.h"

#include <QObject>

#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

// What the worker and the lookup share: the worker posts the answer to `receiver` while it lives.
struct CNameLookup::Delivery
{
    std::mutex lock;
    QObject* receiver = nullptr;
    Answer answer;
};

namespace {

std::optional<quint32> ResolveIpv4(const QByteArray& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return std::nullopt;
    std::optional<quint32> address;
    if (found != nullptr && found->ai_family == AF_INET)
        address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

} // namespace

CNameLookup::CNameLookup(const QString& host, Answer answer)
    : m_receiver(std::make_unique<QObject>()), m_delivery(std::make_shared<Delivery>())
{
    m_delivery->receiver = m_receiver.get();
    m_delivery->answer = std::move(answer);
    std::thread([delivery = m_delivery, name = host.toUtf8()] {
        const std::optional<quint32> address = name.isEmpty() ? std::nullopt : ResolveIpv4(name);
        const std::lock_guard<std::mutex> guard(delivery->lock);
        if (delivery->receiver == nullptr)
            return;
        // The receiver cannot go while the lock is held; once it goes, Qt drops the posted call with it.
        QMetaObject::invokeMethod(
            delivery->receiver, [delivery, address] { delivery->answer(address); }, Qt::QueuedConnection);
    }).detach();
}

CNameLookup::~CNameLookup()
{
    const std::lock_guard<std::mutex> guard(m_delivery->lock);
    m_delivery->receiver = nullptr;
    m_receiver.reset();
}

std::optional<quint32> CNameLookup::Ipv4Literal(const QString& text)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &parsed) != 1)
        return std::nullopt;
    return ntohl(parsed.s_addr);
}
