#pragma once

#include "mortar/TextConvert.h"
#include "zaq/zaqContact.h"

#include <QString>

#include <memory>
#include <string>

// The host's own copy of a contact's identity: a plain value whose strings it owns. Contact-list items, chat tab
// members and the properties window keep one. User-interface thread only, like its holders.
class CContactRef
{
public:
    CContactRef();
    CContactRef(const CContactRef& other);
    CContactRef& operator=(const CContactRef& other);

    // Takes text, contact id, net class, net id and user value from the record (a null string reads as empty) and
    // the resource name when the record names a resource; otherwise the stored resource name stays.
    CContactRef& Assign(const zaqContactId& contact);
    // Fills `contact` with pointers into this reference; valid while the reference lives and is not changed.
    void AsContactId(zaqContactId& contact);
    // Same contact id and net class ignoring case, same net id; a record without contact id or net class never
    // matches.
    bool Matches(const zaqContactId& contact) const;
    // "contact id/net id/net class": the contact list's key of the contact.
    QString Key() const;

    QString text;
    QString contactId;
    QString netClass;
    int32_t netId = 0;
    QString resourceName;
    int32_t userValue = 0;

private:
    // The record AsContactId lends out, made at its first call: most references never lend one.
    struct LentRecord
    {
        zaqContactResource resource;
        std::u16string text;
        std::u16string contactId;
        std::u16string netClass;
        std::u16string resourceName;
    };

    std::unique_ptr<LentRecord> m_lent;
};

// The contact key of the record: "contact id/net id/net class"; a null contact id or net class reads as empty.
QString ContactKey(const zaqContactId& contact);
