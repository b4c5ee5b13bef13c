/*
 * Implements lookups, edits and serialization on an element tree held by value. Attribute and
 * child lookups are linear scans in document order that stop at the first exact match. The
 * pointer-returning finders and the copying getters all go through one const search. Serialize
 * recurses into the children first, then builds the attribute list and assembles the tag, escaping
 * attribute values and text with lutXMLEscape.
 */
#include "XmlElement.h"

#include "mortar/XmlEscape.h"

#include <algorithm>

namespace {

// Only the space character is trimmed, so tabs and line breaks at the ends stay: " \tx " becomes
// "\tx".
void TrimBlanks(QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    text = text.mid(begin, end - begin);
}

} // namespace

void CXmlElement::Clear()
{
    name.clear();
    text.clear();
    valid = 0;
    children.clear();
    attributes.clear();
}

QString CXmlElement::GetAttribute(const QString& attribute, const QString& defaultValue) const
{
    // The first attribute of that name is returned, so if names repeat, any later duplicates are
    // never read.
    for (const auto& [attributeName, value] : attributes)
        if (attributeName == attribute)
            return value;
    return defaultValue;
}

void CXmlElement::SetAttribute(const QString& attribute, const QString& value)
{
    for (auto& [attributeName, oldValue] : attributes)
        if (attributeName == attribute) {
            oldValue = value;
            return;
        }
    // A new name goes to the end, keeping the order in which attributes were set.
    attributes.emplace_back(attribute, value);
}

void CXmlElement::SetAttributeInt(const QString& attribute, int32_t value)
{
    SetAttribute(attribute, QString::number(value));
}

const CXmlElement* CXmlElement::FirstChild(const QString& childName, const QString* attribute,
                                           const QString* value) const
{
    const auto found = std::find_if(children.begin(), children.end(), [&](const CXmlElement& child) {
        // A null attribute means a match by name only; otherwise value must be non-null too, and a
        // child without the attribute is compared as an empty string.
        return child.name == childName && (attribute == nullptr || child.GetAttribute(*attribute, QString()) == *value);
    });
    return found != children.end() ? &*found : nullptr;
}

CXmlElement* CXmlElement::FindChild(const QString& childName)
{
    // The const search is reused; because this object is non-const, the child it returns may be
    // written through.
    return const_cast<CXmlElement*>(FirstChild(childName, nullptr, nullptr));
}

CXmlElement* CXmlElement::FindChildByAttribute(const QString& childName, const QString& attribute, const QString& value)
{
    return const_cast<CXmlElement*>(FirstChild(childName, &attribute, &value));
}

CXmlElement CXmlElement::GetChild(const QString& childName) const
{
    const CXmlElement* child = FirstChild(childName, nullptr, nullptr);
    // A miss yields a default element, whose valid 0 sets it apart from any element the parser
    // finished.
    return child != nullptr ? *child : CXmlElement();
}

CXmlElement CXmlElement::GetChildByAttribute(const QString& childName, const QString& attribute,
                                             const QString& value) const
{
    const CXmlElement* child = FirstChild(childName, &attribute, &value);
    return child != nullptr ? *child : CXmlElement();
}

QString CXmlElement::Serialize(int depth)
{
    QString childrenText;
    // Children are serialized first at depth + 1, so they get no declaration, and their own text
    // is trimmed in place before the parent's.
    for (CXmlElement& child : children)
        childrenText += child.Serialize(depth + 1);

    QString attributeText;
    for (const auto& [attributeName, value] : attributes)
        attributeText += attributeName + QStringLiteral("=\"") + lutXMLEscape(value) + QStringLiteral("\" ");

    QString result = depth == 0 ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") : QString();
    result += u'<' + name;
    if (!attributeText.isEmpty())
        result += u' ' + attributeText;

    // Trimming comes before the emptiness test, so a text of blanks only counts as empty and the
    // tag self-closes.
    TrimBlanks(text);
    if (childrenText.isEmpty() && text.isEmpty())
        return result + QStringLiteral("/>");
    // Before '>' the blank left after the last attribute is dropped: <e a="1" becomes <e a="1" and
    // then gets its '>'.
    if (result.endsWith(u' '))
        result.chop(1);
    // The element's own text always comes before all its children, so text that stood between
    // children is written out joined in front of them.
    return result + u'>' + lutXMLEscape(text) + childrenText + QStringLiteral("</") + name + u'>';
}

CXmlElement CXmlElement::GetChildByNamespace(const QString& childName, const QString& xmlNamespace) const
{
    return GetChildByAttribute(childName, QStringLiteral("xmlns"), xmlNamespace);
}
