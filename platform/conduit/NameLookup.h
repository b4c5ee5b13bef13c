#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

// Resolves a host name to an IPv4 address on a worker thread of its own, so the event loop never waits for a name
// server, and delivers the answer on the event loop of the thread that made the lookup. Destroying the lookup drops
// an answer not yet delivered; the worker then ends on its own when the name server answers.
class CNameLookup
{
public:
    // The first IPv4 address found, in host byte order, or nothing when the name has none.
    using Answer = std::function<void(std::optional<quint32> ipv4)>;

    CNameLookup(const QString& host, Answer answer);
    ~CNameLookup();

    CNameLookup(const CNameLookup&) = delete;
    CNameLookup& operator=(const CNameLookup&) = delete;

    // The address written in `text` as a dotted IPv4 literal, in host byte order.
    static std::optional<quint32> Ipv4Literal(const QString& text);

private:
    struct Delivery;

    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<Delivery> m_delivery;
};
