/*
 * Splits an identifier at its first "/" and then at the first "@" before it.
 */
#include "JidParts.h"

JidParts SplitJid(const QString& jid)
{
    JidParts parts;
    const qsizetype slash = jid.indexOf(u'/');
    const QString address = slash >= 0 ? jid.left(slash) : jid;
    const qsizetype at = address.indexOf(u'@');
    parts.hasUser = at >= 0 ? 1 : 0;
    parts.hasResource = slash >= 0 ? 1 : 0;
    if (slash >= 0)
        parts.resource = jid.mid(slash + 1);
    parts.user = at >= 0 ? address.left(at).toLower() : QString();
    // For example "Ann@Host/Phone@2" gives user "ann", server "host", resource "Phone@2" and bare
    // "ann@host".
    parts.server = (at >= 0 ? address.mid(at + 1) : address).toLower();
    parts.bare = at >= 0 ? parts.user + u'@' + parts.server : parts.server;
    return parts;
}
