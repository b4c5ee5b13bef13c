/*
 * Reads the [Tlen] group of zaq.conf under the XDG config home each time it is called, falling
 * back for each key that is absent to a build-time default.
 */
#include "TlenConfig.h"

#include "sys/XdgDirs.h"

#include <QSettings>

TlenConfig TlenConfig::Read()
{
    // Named by its path, read anew: Qt keeps the folder of its per-user settings from the first use on.
    QSettings settings(XdgConfigHome() + QStringLiteral("/zaq/zaq.conf"), QSettings::IniFormat);
    // Keys are looked up inside the group, as "Tlen/Server" and so on.
    settings.beginGroup(QStringLiteral("Tlen"));
    TlenConfig config;
    config.server = settings.value(QStringLiteral("Server"), QStringLiteral(ZAQ_TLEN_SERVER)).toString();
    // A value that is not a number converts to 0.
    config.port = settings.value(QStringLiteral("Port"), ZAQ_TLEN_PORT).toInt();
    config.detectUrl = settings.value(QStringLiteral("DetectUrl"), QStringLiteral(ZAQ_TLEN_DETECT_URL)).toString();
    config.advertUrl = settings.value(QStringLiteral("AdvertUrl"), QStringLiteral(ZAQ_TLEN_ADVERT_URL)).toString();
    config.proxy = settings.value(QStringLiteral("Proxy"), QStringLiteral(ZAQ_TLEN_PROXY)).toString();
    config.updateUrl = settings.value(QStringLiteral("UpdateUrl"), QStringLiteral(ZAQ_TLEN_UPDATE_URL)).toString();
    config.mailUrl = settings.value(QStringLiteral("MailUrl"), QStringLiteral(ZAQ_TLEN_MAIL_URL)).toString();
    config.avatarUrl = settings.value(QStringLiteral("AvatarUrl"), QStringLiteral(ZAQ_TLEN_AVATAR_URL)).toString();
    config.pictureServer =
        settings.value(QStringLiteral("PictureServer"), QStringLiteral(ZAQ_TLEN_PICTURE_SERVER)).toString();
    config.picturePort = settings.value(QStringLiteral("PicturePort"), ZAQ_TLEN_PICTURE_PORT).toInt();
    // Unlike the others, this default is a literal in this file rather than a build setting.
    config.pictureAuth = settings.value(QStringLiteral("PictureAuth"), QStringLiteral("zelwok")).toString();
    return config;
}
