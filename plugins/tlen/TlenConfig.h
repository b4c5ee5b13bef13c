#pragma once

#include <QString>

// The Tlen network's addresses that the plug-in does not take from the account's settings: the standard server and
// its port, the server-detection and advert-rotation services, the default proxy host and the plug-in's update
// manifest, the avatar server and the picture server with the credential it wants, and the web mail (scheme and host).
// Built-in defaults name nothing real (".invalid"); the [Tlen] group of ~/.config/zaq/zaq.conf sets them ("Server",
// "Port", "DetectUrl", "AdvertUrl", "Proxy", "UpdateUrl", "AvatarUrl", "PictureServer", "PicturePort", "PictureAuth",
// "MailUrl").
struct TlenConfig
{
    QString server;
    int port = 443;
    QString detectUrl;
    QString advertUrl;
    QString proxy;
    QString updateUrl;
    QString mailUrl;
    QString avatarUrl; // scheme, host and port of the avatar server, no path
    QString pictureServer;
    int picturePort = 443;
    QString pictureAuth; // a credential: never logged

    static TlenConfig Read();
};
