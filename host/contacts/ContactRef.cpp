/*
 * Converts between the host's owned contact identity and the plug-ins' zaqContactId record, and
 * builds the contact list's key "contact id/net id/net class". Assign copies strings out of a
 * record. AsContactId goes the other way: it lends a record whose pointers point into a LentRecord
 * the reference creates on first use and overwrites on every later call. Matches compares a record
 * with the reference, ignoring case in the strings. ContactKey and Key produce the same key text,
 * one from a record and one from a reference.
 */
#include "ContactRef.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

// Made for every contact added or looked up, so built in one allocation and written in place.
QString ContactKey(const zaqContactId& contact)
{
    const QStringView id(contact.contactId);
    const QStringView netClass(contact.netClass);
    char netId[16];
    // Writes the net id in decimal with no terminator. Sixteen characters hold any int32_t, whose
    // longest form is 11 characters with the sign.
    const auto [digitsEnd, error] = std::to_chars(std::begin(netId), std::end(netId), contact.netId);
    // The length is the id, the digits, the net class and two slashes. For example "abc", net id 7
    // and "GG" give 3 + 1 + 2 + 2 = 8 characters, "abc/7/GG". The buffer starts uninitialized
    // because every character is written below.
    QString key(id.size() + (digitsEnd - netId) + netClass.size() + 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    out = std::copy(id.utf16(), id.utf16() + id.size(), out);
    *out++ = u'/';
    // Each char digit widens to one char16_t.
    out = std::copy(netId, digitsEnd, out);
    *out++ = u'/';
    std::copy(netClass.utf16(), netClass.utf16() + netClass.size(), out);
    return key;
}

CContactRef::CContactRef() = default;

CContactRef::CContactRef(const CContactRef& other)
{
    *this = other;
}

// Copies only the value fields. m_lent is not copied, so a copy starts with no lent record, and
// records lent by `other` still point into `other`. The copy constructor delegates here.
CContactRef& CContactRef::operator=(const CContactRef& other)
{
    text = other.text;
    contactId = other.contactId;
    netClass = other.netClass;
    netId = other.netId;
    resourceName = other.resourceName;
    userValue = other.userValue;
    return *this;
}

CContactRef& CContactRef::Assign(const zaqContactId& contact)
{
    text = FromUtf16(contact.text);
    contactId = FromUtf16(contact.contactId);
    netClass = FromUtf16(contact.netClass);
    netId = contact.netId;
    userValue = contact.userValue;
    // With no resource in the record, the previously stored resource name is kept.
    if (contact.resource != nullptr)
        resourceName = FromUtf16(contact.resource->name);
    return *this;
}

// Reuses one LentRecord for every call. Assigning new strings may reallocate them, so a record
// lent by an earlier call may no longer point at valid text.
void CContactRef::AsContactId(zaqContactId& contact)
{
    if (!m_lent)
        m_lent = std::make_unique<LentRecord>();
    LentRecord& lent = *m_lent;
    lent.text = text.toStdU16String();
    lent.contactId = contactId.toStdU16String();
    lent.netClass = netClass.toStdU16String();
    lent.resourceName = resourceName.toStdU16String();
    // The resource is zeroed so that fields this code does not set read as zero. Its size is then
    // set to the struct's size.
    std::memset(&lent.resource, 0, sizeof(lent.resource));
    lent.resource.size = sizeof(zaqContactResource);
    lent.resource.name = lent.resourceName.c_str();

    std::memset(&contact, 0, sizeof(contact));
    contact.size = sizeof(zaqContactId);
    contact.text = lent.text.c_str();
    contact.contactId = lent.contactId.c_str();
    contact.netClass = lent.netClass.c_str();
    contact.netId = netId;
    contact.userValue = userValue;
    // The resource is always attached, even when the resource name is empty.
    contact.resource = &lent.resource;
}

bool CContactRef::Matches(const zaqContactId& contact) const
{
    if (contact.contactId == nullptr || contact.netClass == nullptr)
        return false;
    // The net id is checked first. Each string comparison builds a QString from the record's text
    // on every call.
    return contact.netId == netId &&
           QString::fromUtf16(contact.contactId).compare(contactId, Qt::CaseInsensitive) == 0 &&
           QString::fromUtf16(contact.netClass).compare(netClass, Qt::CaseInsensitive) == 0;
}

QString CContactRef::Key() const
{
    return contactId + u'/' + QString::number(netId) + u'/' + netClass;
}
