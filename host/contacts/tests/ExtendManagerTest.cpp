/*
 * Tests the manager that stores extra named fields per contact, grouped under one network element
 * per account UUID. It is exercised both through the host's services and through its direct
 * SetField, GetField and FindContactByField methods. Field builds the zaqExtField a service reads,
 * and Call passes its address as the service's first parameter. The fixture's accounts map net
 * class and net id to a UUID, so fields are located by UUID rather than net id. StopManagers
 * followed by StartManagers reloads everything from the file.
 */
#include "ContactDataFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>

namespace {

class ExtendManagerTest : public ContactDataFixture
{
protected:
    zaqExtField Field(const QString& id, const QString& name, char16_t* value, int32_t length = 0)
    {
        zaqExtField field{};
        field.size = sizeof(zaqExtField);
        field.contact = Identity(id);
        // The contact's size member is set to zero, and the calls below still expect the field to
        // be found.
        field.contact.size = 0;
        field.name = Keep(name);
        field.value = value;
        field.length = length;
        return field;
    }

    zaqResult Call(const char16_t* service, zaqExtField& field)
    {
        return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(&field), 0);
    }
};

TEST_F(ExtendManagerTest, SetGetAndRemoveThroughServices)
{
    std::u16string value = u"600100200";
    zaqExtField set = Field("ala", "cell", value.data());
    EXPECT_EQ(Call(ZAQ_SERVICE_EXTEND_SET_FIELD, set), 1);
    EXPECT_EQ(extend->GetField("ala", "TEST", 1, "cell", "default"), "600100200");

    // Removing answers 0, and the lookup falls back to the default. The account's network element
    // stays, now with no children.
    zaqExtField removed = Field("ala", "cell", nullptr);
    EXPECT_EQ(Call(ZAQ_SERVICE_EXTEND_DEL_FIELD, removed), 0);
    EXPECT_EQ(extend->GetField("ala", "TEST", 1, "cell", "default"), "default");
    // The network element stays when its last field goes.
    EXPECT_EQ(extend->Root().children.size(), 1u);
    EXPECT_TRUE(extend->Root().children[0].children.empty());

    // An account without UUID stores nothing, and the service still answers 1.
    AddAccount(u"NOUUID", nullptr);
    zaqExtField none = Field("ala", "cell", value.data());
    none.contact.netClass = u"NOUUID";
    EXPECT_EQ(Call(ZAQ_SERVICE_EXTEND_SET_FIELD, none), 1);
    EXPECT_EQ(extend->SetField("ala", "NOUUID", 1, "cell", "1"), 0);
    EXPECT_EQ(extend->Root().children.size(), 1u);
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_EXTEND_SET_FIELD, 0, 0), 0);

    // A UUID too short to be found by still gets one network element, however often it is written.
    AddAccount(u"SHORT", u"s");
    EXPECT_EQ(extend->SetField("ala", "SHORT", 1, "cell", "1"), 1);
    EXPECT_EQ(extend->SetField("ala", "SHORT", 1, "cell", "2"), 1);
    EXPECT_EQ(extend->Root().children.size(), 2u);
    EXPECT_EQ(extend->GetField("ala", "SHORT", 1, "cell", "default"), "default");
}

// GetField copies at most length characters, adds a terminator and answers the count copied. For
// the nine-digit value, length 5 gives "12345" and 5, and length 20 gives the whole value and 9. A
// length of zero or less writes nothing and answers 0, as does a null buffer or a null field
// pointer.
TEST_F(ExtendManagerTest, GetFieldAlwaysTerminatesAndAnswersTheCountCopied)
{
    extend->SetField("ala", "TEST", 1, "cell", "123456789");
    const struct
    {
        int32_t length;
        zaqResult answer;
        std::u16string text;
    } cases[] = {{5, 5, u"12345"}, {9, 9, u"123456789"}, {20, 9, u"123456789"}, {0, 0, u"????"}, {-3, 0, u"????"}};
    for (const auto& c : cases) {
        std::array<char16_t, 32> buffer;
        buffer.fill(u'?');
        // The terminator at index 4 makes an untouched buffer read as four question marks.
        buffer[4] = 0;
        zaqExtField get = Field("ala", "cell", buffer.data(), c.length);
        EXPECT_EQ(Call(ZAQ_SERVICE_EXTEND_GET_FIELD, get), c.answer) << c.length;
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.length;
        if (c.length > 0) {
            // The element after the terminator must keep its fill, so the call writes no more than
            // length characters plus the terminator.
            EXPECT_EQ(buffer[static_cast<size_t>(c.length) + 1], u'?') << "written past length + 1: " << c.length;
        }
    }
    zaqExtField noBuffer = Field("ala", "cell", nullptr, 10);
    EXPECT_EQ(Call(ZAQ_SERVICE_EXTEND_GET_FIELD, noBuffer), 0);
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_EXTEND_GET_FIELD, 0, 0), 0);
}

// Values are escaped once before the XML writer escapes them again, so "<" reaches the file as
// "&amp;lt;". Surrounding spaces are trimmed before the value is written. Each account gets its
// own network element keyed by UUID, and reloading undoes both escapes.
TEST_F(ExtendManagerTest, FileHoldsValuesEscapedTwiceAndReloads)
{
    extend->SetField("ala", "TEST", 1, "mail", "a<b&c");
    extend->SetField("ala", "TLEN", 1, "cell", "  +48 600 ");
    ASSERT_TRUE(extend->Save());
    QFile file(ExtendPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><extend><network uuid=\"uuid-test\"><element id=\"ala\" "
              "name=\"mail\">a&amp;lt;b&amp;amp;c</element></network><network uuid=\"uuid-tlen\"><element "
              "id=\"ala\" name=\"cell\">+48 600</element></network></extend>");

    StopManagers();
    StartManagers();
    EXPECT_EQ(extend->GetField("ala", "TEST", 1, "mail", QString()), "a<b&c");
    EXPECT_EQ(extend->GetField("ala", "TLEN", 1, "cell", QString()), "+48 600");
}

TEST_F(ExtendManagerTest, FieldsFollowTheAccountToAnotherNetId)
{
    extend->SetField("ala", "TEST", 1, "phone", "221234567");
    // The managers are stopped before the accounts change, so StartManagers reloads the file
    // against the new accounts. The UUID now belongs to net id 2, so the field moves there and is
    // gone from net id 1.
    StopManagers();
    protocols->RemoveProtocol("TEST", 1);
    AddAccount(u"TEST", u"other");
    const int32_t netId = AddAccount(u"TEST", u"uuid-test");
    ASSERT_EQ(netId, 2);
    StartManagers();
    EXPECT_EQ(extend->GetField("ala", "TEST", 2, "phone", QString()), "221234567");
    EXPECT_EQ(extend->GetField("ala", "TEST", 1, "phone", QString()), QString());

    QString contactId;
    QString netClass = "unchanged";
    // FindContactByField answers 1 and fills the id and class on a match. It answers 0 when the
    // value is stored under another field name.
    EXPECT_EQ(extend->FindContactByField("phone", "221234567", contactId, netClass), 1);
    EXPECT_EQ(contactId, "ala");
    EXPECT_EQ(netClass, "TEST");
    EXPECT_EQ(extend->FindContactByField("cell", "221234567", contactId, netClass), 0);
}

// A contact added through the service gets a mobile icon when it has a cell field and a phone icon
// when it has a phone field, judged only for that contact on that account. The two-digit number
// gets no icon, while three digits are enough.
TEST_F(ExtendManagerTest, AddedContactsShowPhoneIcons)
{
    AddSet("IC/Mobile", 2, 1);
    AddSet("IC/Phone", 2, 1);
    extend->SetField("ala", "TEST", 1, "cell", "600");
    extend->SetField("ala", "TEST", 1, "phone", "12");
    extend->SetField("ola", "TEST", 1, "phone", "221234567");
    extend->SetField("ela", "TEST", 1, "cell", "600");
    extend->SetField("ela", "TEST", 1, "phone", "700");
    extend->SetField("iza", "TLEN", 1, "cell", "600");
    const struct
    {
        const char* id;
        const char* netClass;
        bool mobile;
        bool phone;
    } cases[] = {
        {"ala", "TEST", true, false}, // a phone number of two digits is too short
        {"ola", "TEST", false, true},  {"ela", "TEST", true, true},
        {"iza", "TEST", false, false}, // the numbers are kept for the contact on the other account
        {"iza", "TLEN", true, false},  {"ala", "TLEN", false, false},
    };
    for (const auto& c : cases) {
        CTreeNode* item = AddThroughService(c.id, "G", c.netClass);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->FindIcon("IC/Mobile") != nullptr, c.mobile) << c.id << " " << c.netClass;
        EXPECT_EQ(item->FindIcon("IC/Phone") != nullptr, c.phone) << c.id << " " << c.netClass;
    }
}

} // namespace
