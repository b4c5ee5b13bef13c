#pragma once

#include <QString>

// One SMS profile: the user's name for it, the transport it belongs to and that transport's data in Base64.
struct CSmsProfile
{
    QString name;
    QString transportId;
    QString config;

    bool operator==(const CSmsProfile&) const = default;
};
