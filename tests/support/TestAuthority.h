#pragma once

#include <QTemporaryDir>

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

// A certificate authority made for one test run, with the certificates it signs, so nothing that expires is kept in
// the sources. A second authority, which nobody trusts, signs the certificates asked for as untrusted. Every
// certificate names country PL, organisation "Zaq Test" and a mail address beside its common name; each is kept in
// memory and written as PEM files into a temporary folder. Point SSL_CERT_FILE at AuthorityFile() to make the first
// authority the trusted one.
class TestAuthority
{
public:
    struct Server
    {
        std::string certificateFile;
        std::string keyFile;
        std::shared_ptr<X509> certificate;
        std::shared_ptr<EVP_PKEY> key;
    };

    TestAuthority();
    ~TestAuthority();

    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& AuthorityFile() const { return m_authorityFile; }
    // The authority nobody trusts, for a server that sends it along with the certificates it signed.
    X509* UntrustedAuthority() const;

    // A certificate whose subject names the first of `hostNames` and whose alternative names are all of them (DNS
    // names or IP addresses), valid from `validFromDays` to `validToDays` days from now, signed by this authority, or
    // by the untrusted one when `trusted` is false. It serves a server and a client alike; `name` names its files.
    Server Issue(const std::string& name, const std::vector<std::string>& hostNames, int validFromDays = -1,
                 int validToDays = 30, bool trusted = true);
    Server Issue(const std::string& name, const std::string& hostName, int validFromDays = -1, int validToDays = 30,
                 bool trusted = true)
    {
        return Issue(name, std::vector<std::string>{hostName}, validFromDays, validToDays, trusted);
    }

private:
    QTemporaryDir m_folder;
    std::string m_authorityFile;
    Server m_authority;
    Server m_untrusted;
    long m_serial = 1;
};
