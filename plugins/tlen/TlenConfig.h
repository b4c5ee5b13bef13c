#pragma once

#include <QString>

// The Tlen network's addresses that the plug-in does not take from the account's settings: the standard server and
// its port, the server-detection and advert-rotation services, the default proxy host, the plug-in's update
// manifest and the web mail (scheme and host). Built-in defaults name nothing real (".invalid"); the [Tlen] group of
// ~/.config/zaq/zaq.conf sets them ("Server", "Port", "DetectUrl", "AdvertUrl", "Proxy", "UpdateUrl", "MailUrl").
struct TlenConfig
{
    QString server;
    int port = 443;
    QString detectUrl;
    QString advertUrl;
    QString proxy;
    QString updateUrl;
    QString mailUrl;

    static TlenConfig Read();
};
