/*
 * Serializes a parsed packet element back to XML bytes and offers linear lookups over its ordered
 * attributes and children. Lookups return the first match. Setting an existing attribute keeps its
 * position, so the written order stays the order in which the attributes were added.
 */
#include "PacketElement.h"

namespace {

QString Escaped(const QString& text)
{
    // toHtmlEscaped leaves the apostrophe as it is, so it is escaped here as well, because values
    // are written between single quotes.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

} // namespace

QString PacketElement::Attribute(const QString& attributeName) const
{
    for (const auto& [key, value] : attributes) {
        if (key == attributeName)
            return value;
    }
    // A missing attribute and one present with an empty value both give an empty string;
    // HasAttribute tells the two apart.
    return {};
}

bool PacketElement::HasAttribute(const QString& attributeName) const
{
    for (const auto& attribute : attributes) {
        if (attribute.first == attributeName)
            return true;
    }
    return false;
}

const PacketElement* PacketElement::Child(const QString& childName) const
{
    for (const PacketElement& child : children) {
        if (child.name == childName)
            return &child;
    }
    return nullptr;
}

void PacketElement::SetAttribute(const QString& attributeName, const QString& value)
{
    for (auto& attribute : attributes) {
        if (attribute.first == attributeName) {
            attribute.second = value;
            return;
        }
    }
    attributes.append({attributeName, value});
}

void PacketElement::RemoveAttribute(const QString& attributeName)
{
    // Removes every attribute of that name, not only the first.
    attributes.removeIf(
        [&attributeName](const QPair<QString, QString>& attribute) { return attribute.first == attributeName; });
}

QByteArray PacketElement::Text() const
{
    QString text = QLatin1Char('<') + name;
    for (const auto& [key, value] : attributes)
        text += QLatin1Char(' ') + key + QStringLiteral("='") + Escaped(value) + QLatin1Char('\'');
    // An element with neither text nor children is written self-closed, e.g. name "presence" with
    // attribute type='x' gives <presence type='x'/>.
    if (this->text.isEmpty() && children.empty())
        return (text + QStringLiteral("/>")).toLatin1();
    // The element's own text is written once, before all of its children.
    QByteArray bytes = (text + QLatin1Char('>') + Escaped(this->text)).toLatin1();
    for (const PacketElement& child : children)
        bytes += child.Text();
    return bytes + "</" + name.toLatin1() + '>';
}
