#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// One element of the host's XML data files, held by value: copying an element copies its whole subtree. The children
// and attributes are open to the stores, which append, walk and remove them directly. Names compare exactly.
// Copying, serializing and destroying recurse over the tree's depth: trees read from outside are bounded by
// CXmlParser::kMaxDepth, and the stores build only shallow ones.
class CXmlElement
{
public:
    QString name; // as written, a namespace prefix included
    std::vector<CXmlElement> children;
    std::vector<std::pair<QString, QString>> attributes; // (name, value) in document order
    QString text;
    uint8_t valid = 0; // 1 once the parser read the end tag, or set by a store that built the element

    void Clear();

    QString GetAttribute(const QString& attribute, const QString& defaultValue) const;
    // Replaces the first attribute of that name in place, else appends it.
    void SetAttribute(const QString& attribute, const QString& value);
    void SetAttributeInt(const QString& attribute, int32_t value);

    // The first child of that name, or null; valid until `children` changes.
    CXmlElement* FindChild(const QString& childName);
    // The first child of that name whose attribute (missing counts as "") equals `value`, or null.
    CXmlElement* FindChildByAttribute(const QString& childName, const QString& attribute, const QString& value);
    // Copies of the same children, or an empty element (valid 0).
    CXmlElement GetChild(const QString& childName) const;
    CXmlElement GetChildByAttribute(const QString& childName, const QString& attribute, const QString& value) const;
    // A copy of the first child of that name whose "xmlns" attribute (missing counts as "") equals the namespace.
    CXmlElement GetChildByNamespace(const QString& childName, const QString& xmlNamespace) const;

    // The subtree as XML text on one line, with the XML declaration first at depth 0. Trims the blanks at both ends
    // of each element's own text in place.
    QString Serialize(int depth);

private:
    const CXmlElement* FirstChild(const QString& childName, const QString* attribute, const QString* value) const;
};
