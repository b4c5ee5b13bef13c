// The text of a field element of the extended-field file, which the file's parser has already unescaped once and the
// store restores once more. The input is that text in UTF-8.
//
// Checks: restoring never makes a text longer, and escaping the restored text then restoring it again gives it back.
#include "FuzzFail.h"
#include "mortar/XmlEscape.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What escaping keeps: XML cannot carry the other control characters, and lutXMLEscape leaves them out.
QString Storable(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                kept += c;
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString restored = lutXMLRestor(stored);
    if (restored.size() > stored.size())
        Fail("restoring made the text longer");
    const QString kept = Storable(restored);
    if (lutXMLRestor(lutXMLEscape(kept)) != kept)
        Fail("an escaped text does not restore to itself");
    return 0;
}
