/*
 * Tests the contact identity helpers. ContactKey builds a text key from a contact id, net id and
 * net class. FromUtf16 turns a possibly null UTF-16 pointer into a QString. CContactRef copies a
 * zaqContactId record in with Assign, compares a record with itself through Matches, and writes a
 * record out with AsContactId. Identity builds the raw record the host would pass, and Reference
 * wraps that record in an assigned CContactRef. The round trips check that a record handed out by
 * AsContactId both matches its reference and re-assigns to the same key.
 */
#include "ContactRef.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Fills the record in aggregate order: size, a null second member, contact id, net class, net id,
// two zeroed members, then the resource. Tests that need text or a user value set those members
// afterwards.
zaqContactId Identity(const char16_t* contactId, const char16_t* netClass, int32_t netId,
                      zaqContactResource* resource = nullptr)
{
    return zaqContactId{sizeof(zaqContactId), nullptr, contactId, netClass, netId, 0, 0, resource};
}

// The value Assign returns is ignored here; the named local is returned, so the caller gets the
// assigned object.
CContactRef Reference(const char16_t* contactId, const char16_t* netClass, int32_t netId)
{
    CContactRef reference;
    reference.Assign(Identity(contactId, netClass, netId));
    return reference;
}

} // namespace

// The key joins the contact id, the net id in signed decimal and the net class with slashes, in
// that order. For example, id "a", class "B" and INT32_MIN give "a/-2147483648/B". Case is kept,
// so keys that differ only by case stay distinct, unlike Matches below.
TEST(ContactKey, IsContactIdNetIdAndNetClassAndComparesWithCase)
{
    struct Case
    {
        const char16_t* contactId;
        const char16_t* netClass;
        int32_t netId;
        QString key;
    };
    const Case cases[] = {
        {u"anna", u"TLEN", 2, QStringLiteral("anna/2/TLEN")},
        {u"Anna", u"TLEN", 2, QStringLiteral("Anna/2/TLEN")},
        {u"U", u"META", 1, QStringLiteral("U/1/META")},
        {u"anna", u"TLEN", -3, QStringLiteral("anna/-3/TLEN")},
        {u"ąę", u"GG", 0, QStringLiteral("ąę/0/GG")},
        {u"a", u"B", INT32_MIN, QStringLiteral("a/-2147483648/B")},
        {u"a", u"B", INT32_MAX, QStringLiteral("a/2147483647/B")},
        {u"", u"", 7, QStringLiteral("/7/")},
        // A writer that passes no string gets an empty part instead of a read through a null pointer.
        {nullptr, u"TLEN", 1, QStringLiteral("/1/TLEN")},
        {u"anna", nullptr, 1, QStringLiteral("anna/1/")},
    };
    // Each case is checked through the free function and through an assigned CContactRef, so both
    // paths must build the same key.
    for (const Case& c : cases) {
        const zaqContactId identity = Identity(c.contactId, c.netClass, c.netId);
        EXPECT_EQ(ContactKey(identity), c.key);
        EXPECT_EQ(CContactRef().Assign(identity).Key(), c.key);
    }
    EXPECT_NE(ContactKey(Identity(u"Anna", u"TLEN", 2)), ContactKey(Identity(u"anna", u"TLEN", 2)));
}

// Every text must decode exactly as QString::fromUtf16 does and agree with it on nullness. Only a
// null pointer must give a null QString.
TEST(FromUtf16, ReadsEveryTextAsTheUtf16DecoderDoesAndNullAsANullText)
{
    // These hand-built arrays hold code units that a plain literal cannot spell, and each ends in
    // a zero terminator.
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    const char16_t swappedMark[] = {0xFFFE, 0x6100, 0x6200, 0};
    const char16_t* const texts[] = {
        u"",           u"kontakt0@test",       u"Zażółć gęślą jaźń", u"\U0001F600 po",
        loneSurrogate, u"\uFEFFz znacznikiem", swappedMark,          u"a\uFEFF w środku",
    };
    for (const char16_t* text : texts) {
        const QString read = FromUtf16(text);
        EXPECT_EQ(read, QString::fromUtf16(text)) << QString::fromUtf16(text).toStdString();
        // Nullness is compared separately because QString equality treats a null and an empty
        // string as equal, which would hide a difference for the empty literal.
        EXPECT_EQ(read.isNull(), QString::fromUtf16(text).isNull());
    }
    EXPECT_TRUE(FromUtf16(nullptr).isNull());
}

// Matching ignores case in the contact id and net class but requires the same net id. A null id or
// class in the probed record never matches, even though ContactKey turns a null into an empty
// part.
TEST(ContactRef, MatchesIgnoringCaseButNeverAnotherNetIdOrANullString)
{
    const CContactRef anna = Reference(u"anna@tlen.pl", u"TLEN", 2);
    struct Case
    {
        const char16_t* contactId;
        const char16_t* netClass;
        int32_t netId;
        bool matches;
    };
    const Case cases[] = {
        {u"anna@tlen.pl", u"TLEN", 2, true},  {u"Anna@Tlen.PL", u"tlen", 2, true},
        {u"anna@tlen.pl", u"TLEN", 1, false}, {u"anna@tlen.pl", u"GG", 2, false},
        {u"ania@tlen.pl", u"TLEN", 2, false}, {nullptr, u"TLEN", 2, false},
        {u"anna@tlen.pl", nullptr, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anna.Matches(Identity(c.contactId, c.netClass, c.netId)), c.matches)
            << (c.contactId ? QString::fromUtf16(c.contactId).toStdString() : "null") << " " << c.netId;

    // Text, user value and resource are no part of the identity.
    zaqContactResource resource{sizeof(zaqContactResource), u"laptop", 0, 0, 0, 0};
    // The resource lives on the stack and only has to outlive the Matches call.
    zaqContactId other = Identity(u"anna@tlen.pl", u"TLEN", 2, &resource);
    other.text = u"inny";
    other.userValue = 77;
    EXPECT_TRUE(anna.Matches(other));
}

// Assign copies text, id, class, net id and user value. The resource name is replaced only when
// the record carries a resource.
TEST(ContactRef, AssignTakesEveryFieldAndKeepsTheResourceNameWhenTheRecordHasNone)
{
    zaqContactResource laptop{sizeof(zaqContactResource), u"laptop", 0, 0, 0, 0};
    zaqContactId identity = Identity(u"anna", u"TLEN", 3, &laptop);
    identity.text = u"opis";
    identity.userValue = 42;
    CContactRef reference;
    const CContactRef copy = reference.Assign(identity);
    EXPECT_EQ(copy.text, QStringLiteral("opis"));
    EXPECT_EQ(copy.contactId, QStringLiteral("anna"));
    EXPECT_EQ(copy.netClass, QStringLiteral("TLEN"));
    EXPECT_EQ(copy.netId, 3);
    EXPECT_EQ(copy.userValue, 42);
    EXPECT_EQ(copy.resourceName, QStringLiteral("laptop"));

    // This record has no resource, so the name from the first Assign survives, while text and user
    // value take the record's null and zero.
    reference.Assign(Identity(u"anna", u"TLEN", 3));
    EXPECT_EQ(reference.resourceName, QStringLiteral("laptop"));
    EXPECT_TRUE(reference.text.isEmpty());
    EXPECT_EQ(reference.userValue, 0);
}

// AsContactId fills the caller's record with pointers into the reference's own strings, so the
// record is usable only while the reference lives unchanged. It always sets a resource with a
// non-null name, even when the reference has no resource name.
TEST(ContactRef, AsContactIdPointsIntoTheReferenceAndAlwaysNamesAResource)
{
    CContactRef reference = Reference(u"anna", u"TLEN", 2);
    reference.userValue = 9;
    zaqContactId identity;
    // Filling every byte with a non-zero pattern makes any member that AsContactId leaves
    // unwritten show up as a mismatch.
    std::memset(&identity, 0xAB, sizeof(identity));
    reference.AsContactId(identity);

    EXPECT_EQ(identity.size, 56u);
    EXPECT_EQ(QString::fromUtf16(identity.contactId), QStringLiteral("anna"));
    EXPECT_EQ(QString::fromUtf16(identity.netClass), QStringLiteral("TLEN"));
    EXPECT_EQ(QString::fromUtf16(identity.text), QString());
    EXPECT_EQ(identity.netId, 2);
    EXPECT_EQ(identity.userValue, 9);
    EXPECT_EQ(identity.reserved, 0u);
    ASSERT_NE(identity.resource, nullptr);
    EXPECT_EQ(identity.resource->size, 40u);
    ASSERT_NE(identity.resource->name, nullptr);
    EXPECT_EQ(QString::fromUtf16(identity.resource->name), QString());
    EXPECT_EQ(identity.resource->order, 0);
    EXPECT_EQ(identity.resource->value, 0u);

    // The record it hands out is one the reference itself matches, and a copy made from it is equal.
    EXPECT_TRUE(reference.Matches(identity));
    CContactRef copy;
    copy.Assign(identity);
    EXPECT_EQ(copy.Key(), reference.Key());
}

// A copy owns its own strings, and the resource record that AsContactId hands out for the copy
// carries the copy's name, not the changed original's.
TEST(ContactRef, CopiesAreIndependent)
{
    CContactRef original = Reference(u"anna", u"TLEN", 2);
    original.resourceName = QStringLiteral("dom");
    CContactRef copy = original;
    original.contactId = QStringLiteral("piotr");
    original.resourceName = QStringLiteral("praca");
    EXPECT_EQ(copy.contactId, QStringLiteral("anna"));
    EXPECT_EQ(copy.resourceName, QStringLiteral("dom"));

    zaqContactId fromCopy;
    copy.AsContactId(fromCopy);
    EXPECT_EQ(QString::fromUtf16(fromCopy.resource->name), QStringLiteral("dom"));
}
