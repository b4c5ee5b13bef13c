#pragma once

#include <QTemporaryDir>

#include <string>

// A certificate authority made for one test run, with server certificates it signs, all written as PEM files into a
// temporary folder. Point SSL_CERT_FILE at AuthorityFile() to make the authority the trusted one.
class TestAuthority
{
public:
    struct Server
    {
        std::string certificateFile;
        std::string keyFile;
    };

    TestAuthority();
    ~TestAuthority();

    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& AuthorityFile() const { return m_authorityFile; }

    // A certificate for `hostName` (its subject name and its one DNS or IP alternative name), valid from
    // `validFromDays` to `validToDays` days from now, signed by this authority, or by a stranger when `trusted` is
    // false. It serves a server and a client alike.
    Server Issue(const std::string& name, const std::string& hostName, int validFromDays = -1, int validToDays = 30,
                 bool trusted = true);

private:
    struct Keys;

    QTemporaryDir m_folder;
    std::string m_authorityFile;
    Keys* m_keys;
};
