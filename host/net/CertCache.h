#pragma once

#include "XmlElement.h"

#include <QString>

// The certificates the user accepted for good, kept in "sslcache.xml" in the profile folder: a root "certcache" with
// one "hash" child per certificate, its "value" the SHA-256 of the certificate as 64 lower-case hexadecimal digits,
// with the "host" and "port" it was accepted for. A certificate counts only for that host and port; entries of older
// versions (a SHA-1 without host and port) are kept but match nothing, so their certificates are asked about again.
// Nothing is written until a file was loaded or a certificate accepted (the root's `valid` flag).
// User-interface thread only.
class CCertCache
{
public:
    explicit CCertCache(const QString& profileFolder);

    // 1 when the file could be opened (its first top-level element, whatever its name, becomes the root), else 0.
    int Load();
    // Host names compare ignoring case, hashes exactly.
    int IsAccepted(const QString& host, unsigned port, const QString& hash) const;
    void Accept(const QString& host, unsigned port, const QString& hash);
    // Writes through a temporary file renamed over the old one; a failure is logged and leaves the file as it was.
    void Save();
    void Clear();

    QString Path() const { return m_path; }

    static constexpr char16_t kFileName[] = u"sslcache.xml";

private:
    QString m_path;
    CXmlElement m_root;
};
