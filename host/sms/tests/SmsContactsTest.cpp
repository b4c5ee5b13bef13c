/*
 * Checks the two readers of the extended "cell" field: CSmsController::OffersSms, which decides
 * the menu item, and ReadContactBook, which lists the phone book. SetUp adds three contacts
 * through the service. Only jan and ola get a "cell" value, while ewa gets only a "phone" value,
 * so the tests can tell the mobile field apart from other numbers.
 */
#include "ContactDataFixture.h"
#include "SmsCellField.h"
#include "SmsController.h"
#include "SmsPhoneBook.h"

#include <gtest/gtest.h>

// The mobile numbers as the real extended fields keep them, of contacts in the real contact list.
class SmsContactsTest : public ContactDataFixture
{
protected:
    void SetUp() override
    {
        ContactDataFixture::SetUp();
        ASSERT_NE(AddThroughService(QStringLiteral("jan"), QStringLiteral("Praca")), nullptr);
        ASSERT_NE(AddThroughService(QStringLiteral("ewa"), QStringLiteral("Praca")), nullptr);
        ASSERT_NE(AddThroughService(QStringLiteral("ola"), QStringLiteral("Dom"), QStringLiteral("TLEN")), nullptr);
        // SetField returns 1 on success. Each call uses the same net class the contact was added
        // with: TEST by default, TLEN for ola.
        ASSERT_EQ(extend->SetField("jan", "TEST", 1, "cell", "600111222"), 1);
        ASSERT_EQ(extend->SetField("ola", "TLEN", 1, "cell", "601333444"), 1);
        ASSERT_EQ(extend->SetField("ewa", "TEST", 1, "phone", "22 555 66 77"), 1);
    }

    bool Offers(const QString& id, const QString& netClass)
    {
        const zaqContactId contact = Identity(id, netClass);
        // The context is zeroed, given its own size and pointed at exactly one contact. The
        // const_cast is needed only because the field is not const.
        zaqMenuContext context{};
        context.size = sizeof(context);
        context.count = 1;
        context.contacts = const_cast<zaqContactId*>(&contact);
        return CSmsController::OffersSms(context);
    }
};

TEST_F(SmsContactsTest, TheCellFieldDecidesTheMenuItem)
{
    EXPECT_EQ(ReadCellField(Identity("jan")), QStringLiteral("600111222"));
    EXPECT_TRUE(Offers("jan", "TEST"));
    EXPECT_FALSE(Offers("ewa", "TEST")) << "a home phone is no mobile number";
    EXPECT_TRUE(Offers("ola", "TLEN"));
}

TEST_F(SmsContactsTest, TheContactBookListsTheContactsWithAMobileNumber)
{
    std::vector<SmsPhoneBookEntry> rows = ReadContactBook();
    // The rows are sorted by phone so that the comparison does not depend on ReadContactBook's
    // order. ewa is absent because she has no "cell" value.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.phone < b.phone; });
    EXPECT_EQ(rows, (std::vector<SmsPhoneBookEntry>{{"jan", "600111222"}, {"ola", "601333444"}}));
}
