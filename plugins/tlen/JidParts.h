#pragma once

#include <QString>

#include <cstdint>

// A Tlen identifier split into its parts: user "@" server "/" resource. User, server and the bare form are
// lower-cased; the resource keeps its case. An "@" after the first "/" belongs to the resource.
struct JidParts
{
    QString user;     // empty without "@"
    QString server;   // the whole text without "@" and "/"
    QString resource; // empty without "/"
    QString bare;     // user "@" server, or the server alone without a user
    int32_t hasUser = 0;
    int32_t hasResource = 0;
};

JidParts SplitJid(const QString& jid);
