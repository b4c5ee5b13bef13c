/*
 * Keeps the certificates the user accepted for good as an in-memory XML tree mirrored to one file
 * in the profile folder. Load replaces the root with the file's first element, Accept appends to
 * that root, IsAccepted scans it, and Save or Clear write it back.
 */
#include "CertCache.h"

#include "LogSink.h"
#include "SafeFile.h"
#include "XmlParser.h"

#include <QDir>
#include <QFile>

namespace {
const QString kTag = QStringLiteral("SSLI");
const QString kRootName = QStringLiteral("certcache");
const QString kHashName = QStringLiteral("hash");
const QString kValueName = QStringLiteral("value");
const QString kHostName = QStringLiteral("host");
const QString kPortName = QStringLiteral("port");
} // namespace

CCertCache::CCertCache(const QString& profileFolder)
    : m_path(QDir(profileFolder).filePath(QString::fromUtf16(kFileName)))
{
}

int CCertCache::Load()
{
    QFile file(m_path);
    // A missing or unreadable file answers 0, and text that yields no element still answers 1;
    // both leave the root as it was.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    std::vector<CXmlElement> elements = CXmlParser().Parse(text.constData());
    if (!elements.empty()) {
        m_root = std::move(elements.front());
        CLogSink::WriteLog(kTag, QStringLiteral("Cert cache loaded (%1 items)").arg(m_root.children.size()), 5);
    }
    return 1;
}

int CCertCache::IsAccepted(const QString& host, unsigned port, const QString& hash) const
{
    for (const CXmlElement& child : m_root.children)
        if (child.name == kHashName && child.GetAttribute(kValueName, QString()) == hash &&
            child.GetAttribute(kPortName, QString()) == QString::number(port) && !host.isEmpty() &&
            child.GetAttribute(kHostName, QString()).compare(host, Qt::CaseInsensitive) == 0)
            return 1;
    return 0;
}

void CCertCache::Accept(const QString& host, unsigned port, const QString& hash)
{
    if (!m_root.valid) {
        m_root.name = kRootName;
        m_root.valid = 1;
    }
    // Existing entries are not searched, so accepting the same certificate twice stores two
    // entries.
    CXmlElement entry;
    entry.name = kHashName;
    entry.valid = 1;
    entry.SetAttribute(kValueName, hash);
    entry.SetAttribute(kHostName, host);
    entry.SetAttribute(kPortName, QString::number(port));
    m_root.children.push_back(std::move(entry));
}

void CCertCache::Save()
{
    if (!m_root.valid)
        return;
    QString error;
    if (!WriteFileAtomically(m_path, m_root.Serialize(0).toUtf8(), &error))
        CLogSink::WriteLog(kTag, QStringLiteral("Cert cache not saved: %1 (%2)").arg(m_path, error), 0);
}

void CCertCache::Clear()
{
    m_root.children.clear();
    Save();
}
