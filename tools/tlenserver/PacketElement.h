#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

// One element of a packet a client sent: its name, its attributes in order, its text and its children.
struct PacketElement
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    std::vector<PacketElement> children;

    // The attribute's value; empty when the element lacks it.
    QString Attribute(const QString& attributeName) const;
    bool HasAttribute(const QString& attributeName) const;
    // The first child of that name, or null.
    const PacketElement* Child(const QString& childName) const;
    // Replaces the attribute's value in place, else appends it.
    void SetAttribute(const QString& attributeName, const QString& value);
    void RemoveAttribute(const QString& attributeName);
    // The element as XML text (Latin-1 bytes: the wire's text is ISO-8859-2 taken byte for byte), values in single
    // quotes with the XML-special characters escaped.
    QByteArray Text() const;
};
