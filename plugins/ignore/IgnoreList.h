#pragma once

#include "XmlElement.h"

#include <QString>
#include <QStringList>

// The blocked contacts: "ignoreList.xml" in the profile folder, held as its root element whose children's texts are
// the ignore keys ("contact id/net class", compared exactly). The file is rewritten whole at every change, through a
// temporary file, so that a block survives the host ending without stopping the plug-in.
class CIgnoreList
{
public:
    // Reads the file; a missing, empty or damaged file gives an empty list "ignoreList" (a damaged one is kept aside
    // by the XML library and said so in the log). The root keeps whatever name the file gave it.
    void Load(const QString& path);
    // Writes the list; a failed write is logged and leaves the old file as it was. False when it failed.
    bool Save();

    bool Contains(const QString& key) const;
    // Appends the key unless listed; false when it was listed already.
    bool Add(const QString& key);
    // Removes the first item with that key; false when none had it.
    bool Remove(const QString& key);
    // The keys in list order.
    QStringList Keys() const;

    // The file's bytes for the list as it stands.
    QByteArray Serialize();
    // The list from a file's bytes, as Load reads them; false when they hold no element.
    bool Parse(const QByteArray& bytes);

private:
    void MakeEmpty();

    QString m_path;
    CXmlElement m_root;
};
