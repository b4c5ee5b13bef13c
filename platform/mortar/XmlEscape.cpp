#include "mortar/XmlEscape.h"

namespace {

bool AllowedInXml(char16_t c)
{
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : false;
}

} // namespace

QString lutXMLEscape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\'':
            escaped += u"&apos;";
            break;
        case u'\t':
            escaped += u"&#9;";
            break;
        case u'\n':
            escaped += u"&#10;";
            break;
        case u'\r':
            escaped += u"&#13;";
            break;
        default:
            if (AllowedInXml(c))
                escaped += qc;
        }
    }
    return escaped;
}
