// Tlen identifiers and wire text as peers send them (roster items, presences, messages). The input is UTF-8 text.
//
// Checks: the parts of an identifier put together give its bare form, lower-cased, and the resource is what follows
// the first "/"; decoding wire text never fails, and free text encodes to ASCII that decodes to what ISO-8859-2 can
// carry of it.
#include "FuzzFail.h"
#include "JidParts.h"
#include "WireText.h"

#include "mortar/CodePage.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JidParts parts = SplitJid(text);
    if (parts.bare != (parts.hasUser ? parts.user + u'@' + parts.server : parts.server))
        Fail("the bare form is not user@server");
    if (parts.user != parts.user.toLower() || parts.server != parts.server.toLower())
        Fail("user or server not lower-cased");
    const qsizetype slash = text.indexOf(u'/');
    if ((slash >= 0) != (parts.hasResource == 1) || (slash >= 0 && parts.resource != text.mid(slash + 1)))
        Fail("the resource is not what follows the first slash");
    if (parts.user.contains(u'/') || parts.server.contains(u'/'))
        Fail("a slash outside the resource");

    QString decoded = text;
    DecodeWireText(decoded);
    QString encoded = text;
    EncodeWireText(encoded);
    for (const QChar c : encoded)
        if (c.unicode() > 0x7E || c.unicode() < 0x21)
            Fail("encoded wire text is not printable ASCII");
    DecodeWireText(encoded);
    if (encoded != i2tow(wtoi2(text)))
        Fail("wire text does not decode to what it encoded");
    return 0;
}
