/*
 * Escaping of text for XML and HTML, and its XML inverse. lutXMLEscape replaces markup characters
 * and tab, line feed and carriage return with entities and references, and lutCP builds an element
 * from such escaped values. lutXMLRestor looks for an '&' with a ';' close enough behind it and
 * lets ReferencedCharacter say whether the name between them is a known entity or a valid
 * character reference. EscapeHtmlText is separate and replaces only &, < and >, plus line feeds.
 */
#include "mortar/XmlEscape.h"

namespace {

// Tab, line feed and carriage return are handled by the switch before this is asked, so only the
// other control characters are dropped. Surrogate code units pass, so a character beyond U+FFFF
// keeps both halves.
bool AllowedInXml(char16_t c)
{
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : false;
}

} // namespace

QString lutXMLEscape(const QString& text)
{
    QString escaped;
    // Only a lower bound: each entity makes the result longer than the input.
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

namespace {

// lutXMLRestor copies an '&' as it stands when its ';' lies more than this many characters further
// on. A stray '&' therefore never makes it read a long stretch of text as a name.
constexpr qsizetype kLongestReference = 10; // "&#x10FFFF;"

// The character a reference between '&' and ';' names, or -1.
char32_t ReferencedCharacter(QStringView name)
{
    static const std::pair<QStringView, char32_t> entities[] = {
        {u"amp", U'&'}, {u"lt", U'<'}, {u"gt", U'>'}, {u"quot", U'"'}, {u"apos", U'\''}};
    for (const auto& [entity, character] : entities)
        if (name == entity)
            return character;
    // Entity names are tried first; only a name of the form "#..." is read as a number.
    if (name.size() < 2 || name[0] != u'#')
        return static_cast<char32_t>(-1);
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const QStringView digits = name.mid(hex ? 2 : 1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, hex ? 16 : 10);
    // Signs are refused here rather than left to toUInt, so "&#-5;" stays as it stands; an empty
    // digit string, as in "&#;" or "&#x;", is refused as well.
    const bool signless = !digits.isEmpty() && digits[0] != u'+' && digits[0] != u'-';
    // Zero, values beyond U+10FFFF and the surrogate range name no character: "&#xD800;" stays as
    // text.
    if (!ok || !signless || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return static_cast<char32_t>(-1);
    return value;
}

} // namespace

QString lutXMLRestor(const QString& text)
{
    QString restored;
    restored.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        // The first ';' after the '&', or -1 when there is none; an '&' with no ';' after it, as
        // in "&amp", is copied and the rest follows character by character.
        const qsizetype end = c == u'&' ? text.indexOf(u';', index + 1) : -1;
        // Example: in "&#00000000065;" the ';' is 13 characters after the '&', so the whole
        // reference stays as it stands.
        if (end < 0 || end - index > kLongestReference) {
            restored += c;
            continue;
        }
        const char32_t character = ReferencedCharacter(QStringView(text).mid(index + 1, end - index - 1));
        if (character == static_cast<char32_t>(-1)) {
            restored += c;
            continue;
        }
        // fromUcs4 gives a surrogate pair for a value above U+FFFF; setting index to end makes the
        // loop's increment step past the ';'.
        restored += QString::fromUcs4(&character, 1);
        index = end;
    }
    return restored;
}

QString lutCP(const QString& name, const QString& text, const XmlAttributes& attributes, const QString& children)
{
    // Attributes appear in vector order; their names and the element name are not escaped.
    QString element = u'<' + name;
    for (const auto& [attribute, value] : attributes)
        element += u' ' + attribute + QStringLiteral("=\"") + lutXMLEscape(value) + u'"';
    // The self-closing form is used only when there is neither text nor children.
    if (text.isEmpty() && children.isEmpty())
        return element + QStringLiteral("/>");
    // Text is escaped but children are not, since they are markup already.
    return element + u'>' + lutXMLEscape(text) + children + QStringLiteral("</") + name + u'>';
}

// Runs without anything to replace are copied whole.
QString EscapeHtmlText(QStringView text, QStringView lineBreak)
{
    // A null view means "copy as it is"; the entity literals are never null, while {} is.
    const auto replacement = [lineBreak](QChar c) -> QStringView {
        switch (c.unicode()) {
        case u'&':
            return u"&amp;";
        case u'<':
            return u"&lt;";
        case u'>':
            return u"&gt;";
        case u'\n':
            return lineBreak;
        default:
            return {};
        }
    };
    qsizetype first = 0;
    // The first character that needs a replacement; when none exists, the text is copied once
    // without building anything.
    while (first < text.size() && replacement(text[first]).isNull())
        ++first;
    if (first == text.size())
        return text.toString();
    QString escaped;
    escaped.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const QStringView entity = replacement(text[i]);
        if (entity.isNull())
            continue;
        // Copies the unchanged run between the previous replacement and this one.
        escaped += text.mid(copied, i - copied);
        escaped += entity;
        copied = i + 1;
    }
    // The tail after the last replacement; it is empty when the text ends with one.
    escaped += text.mid(copied);
    return escaped;
}
