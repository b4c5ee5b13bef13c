#include "PacketElement.h"

QString PacketElement::Attribute(const QString& attributeName) const
{
    for (const auto& [key, value] : attributes) {
        if (key == attributeName)
            return value;
    }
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
