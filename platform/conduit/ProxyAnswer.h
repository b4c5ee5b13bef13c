#pragma once

#include <QByteArray>

// Reading one answer of a proxy during the negotiation of a tunnel, from the bytes received so far. A pure function
// of its input, so that any bytes a proxy sends can be fed to it.
enum class ProxyStage
{
    Socks4Reply,  // 8 bytes: 0, the result, port, address
    Socks5Method, // 2 bytes: version, the chosen method
    Socks5Auth,   // 2 bytes: version, status
    Socks5Reply,  // version, result, 0, address type, address, port
    HttpReply     // status line and headers up to the empty line
};

struct ProxyAnswer
{
    bool complete = false; // false: more bytes are needed
    bool malformed = false;
    qsizetype length = 0; // of the whole answer, when complete
    // SOCKS 4 and 5 replies and the SOCKS 5 authentication: whether the proxy agreed. SOCKS 5 method: the method.
    // HTTP: the status code.
    int value = 0;
    bool offersBasic = false; // HTTP: a Proxy-Authenticate header names Basic
};

ProxyAnswer ReadProxyAnswer(ProxyStage stage, const QByteArray& bytes);
