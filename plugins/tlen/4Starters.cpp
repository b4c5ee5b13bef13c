/*
 * Runs a best-server detection in the background: PickServer starts a worker thread unless one is
 * running. The worker opens an Internet handle, asks the advert service and then the detection
 * service, and stores what the answers carry through the locked setters. The server set, own
 * address, advert URL, flags and the worker's handle are read and written under m_lock. Stop and
 * the worker meet over m_internet: Stop closes it to end a blocked request, and the worker closes
 * it only if it is still set, so it is closed once.
 */
#include "4Starters.h"

#include "TlenConfig.h"

#include "PluginLog.h"
#include "XmlBalanceCheck.h"
#include "XmlParser.h"
#include "mortar/QueryFileData.h"
#include "mortar/UrlCodec.h"

#include <QRandomGenerator>

#include <pthread.h>

namespace {

constexpr char16_t kTagTlen[] = u"TLEN";
constexpr char16_t kTagAdvert[] = u"ADRV";
// An "s" value shorter than this, such as the 3 characters "abc", counts as a failed detection and
// stores nothing.
constexpr qsizetype kMinServerLength = 5;

QString EncodedUser(const QString& user)
{
    // The name is percent-encoded from its UTF-8 bytes, so any account name fits in the "u" query
    // value.
    return QString::fromLatin1(lutURLEncodeA(user.toUtf8()));
}

// The first element of an answer, or an empty element (valid 0) when the answer is no whole XML.
CXmlElement FirstElement(const QByteArray& answer)
{
    const QString text = QString::fromUtf8(answer);
    if (!CXmlBalanceCheck().IsComplete(text))
        return {};
    std::vector<CXmlElement> elements = CXmlParser().ParseText(text, false);
    // Only the first top-level element counts; anything after it is ignored.
    return elements.empty() ? CXmlElement() : std::move(elements.front());
}

} // namespace

C4Starters::C4Starters(const TlenConfig& config) : m_config(config) {}

C4Starters::~C4Starters()
{
    Stop();
}

QString C4Starters::PickServer(const QString& user)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_running) {
            // A finished worker has cleared m_running, but its thread must still be joined,
            // because assigning to a joinable std::thread terminates the program.
            if (m_worker.joinable())
                m_worker.join();
            m_running = true;
            m_worker = std::thread(&C4Starters::Work, this, user);
        }
    }
    // The worker has only just started, so early calls may answer the default server; servers
    // appear once a detection answer has been taken.
    std::lock_guard guard(m_lock);
    if (m_servers.empty())
        return m_config.server;
    auto server = m_servers.begin();
    // bounded(n) gives 0 to n-1 over the sorted set, so with three servers a draw of 2 returns the
    // last in sort order.
    std::advance(server, QRandomGenerator::global()->bounded(static_cast<quint32>(m_servers.size())));
    return *server;
}

QString C4Starters::GetOwnAddress() const
{
    std::lock_guard guard(m_lock);
    return m_ownAddress.isEmpty() ? QStringLiteral("0.0.0.0") : m_ownAddress;
}

void C4Starters::Stop()
{
    {
        std::lock_guard guard(m_lock);
        // m_stopping tells a worker that has not yet stored its handle to close that handle
        // itself.
        m_stopping = true;
        if (m_internet != nullptr) {
            InternetCloseHandle(m_internet);
            m_internet = nullptr;
        }
    }
    // Joined outside the lock because the worker takes m_lock on its way out; m_stopping is reset
    // only after the join, so a later PickServer can start afresh.
    if (m_worker.joinable())
        m_worker.join();
    std::lock_guard guard(m_lock);
    m_stopping = false;
}

void C4Starters::AddServer(const QString& server)
{
    std::lock_guard guard(m_lock);
    m_servers.insert(server);
}

void C4Starters::SetOwnAddress(const QString& address)
{
    std::lock_guard guard(m_lock);
    m_ownAddress = address;
}

void C4Starters::SetAdvertUrl(const QString& url)
{
    std::lock_guard guard(m_lock);
    m_advertUrl = url;
}

size_t C4Starters::ServerCount() const
{
    std::lock_guard guard(m_lock);
    return m_servers.size();
}

bool C4Starters::Stopping() const
{
    std::lock_guard guard(m_lock);
    return m_internet == nullptr;
}

bool C4Starters::Running() const
{
    std::lock_guard guard(m_lock);
    return m_running;
}

void C4Starters::Work(QString user)
{
    pthread_setname_np(pthread_self(), "corvet-detect");
    PluginLog(kTagTlen, QStringLiteral("NetDetect, detecting best server"), 5);
    HINTERNET internet = InternetOpenW(u"zaq", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    {
        // A Stop that came before the handle existed could not close it: the worker asks nothing then.
        std::lock_guard guard(m_lock);
        if (m_stopping && internet != nullptr) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
        m_internet = internet;
    }
    if (internet != nullptr) {
        RequestAdvert(internet, user);
        // Stop leaves m_internet null after closing the handle, so the second request is skipped
        // once Stop has run.
        if (!Stopping())
            RequestServer(internet, user);
    }
    std::lock_guard guard(m_lock);
    // If Stop already closed and cleared the handle, it is not closed a second time here.
    if (m_internet != nullptr)
        InternetCloseHandle(m_internet);
    m_internet = nullptr;
    // Cleared last, under the lock, so the next PickServer joins this thread and may start a new
    // one.
    m_running = false;
}

void C4Starters::RequestAdvert(HINTERNET internet, const QString& user)
{
    QByteArray answer;
    if (!queryFileData(internet, m_config.advertUrl + QStringLiteral("?u=") + EncodedUser(user), answer)) {
        PluginLog(kTagAdvert, QStringLiteral("ADRV problem, ignore it"), 5);
        return;
    }
    TakeAdvertAnswer(answer);
}

void C4Starters::TakeAdvertAnswer(const QByteArray& answer)
{
    const CXmlElement first = FirstElement(answer);
    if (first.valid == 0) {
        PluginLog(kTagAdvert, QStringLiteral("Incorrect XML"), 5);
        return;
    }
    const QString url = first.GetAttribute(QStringLiteral("u"), QString());
    PluginLog(kTagAdvert,
              QStringLiteral("Adv system initiated, URL: ") + url +
                  QStringLiteral("\r\n\t\tDon't worry, it's only cheating ;)"),
              5);
    SetAdvertUrl(url);
}

void C4Starters::RequestServer(HINTERNET internet, const QString& user)
{
    QByteArray answer;
    const QString url = m_config.detectUrl + QStringLiteral("?u=%1&v=91&m=1&sid=Native").arg(EncodedUser(user));
    if (!queryFileData(internet, url, answer)) {
        PluginLog(kTagTlen, QStringLiteral("NetDetect, Other error."), 0);
        return;
    }
    TakeServerAnswer(answer);
}

void C4Starters::TakeServerAnswer(const QByteArray& answer)
{
    const CXmlElement first = FirstElement(answer);
    if (first.valid == 0) {
        PluginLog(kTagTlen, QStringLiteral("NetDetect, Incorrect XML"), 5);
        return;
    }
    const QString server = first.GetAttribute(QStringLiteral("s"), QString());
    const QString address = first.GetAttribute(QStringLiteral("i"), QString());
    // Checked before anything is stored, so a short server also leaves the own address unchanged.
    if (server.size() < kMinServerLength) {
        PluginLog(kTagTlen, QStringLiteral("NetDetect, Unknown error."), 1);
        return;
    }
    // The set keeps each name once, so a server already known leaves the count in the log
    // unchanged.
    AddServer(server);
    SetOwnAddress(address);
    PluginLog(kTagTlen,
              QStringLiteral("Server found: %1 (%2 in db, our IP: %3)").arg(server).arg(ServerCount()).arg(address), 1);
}
