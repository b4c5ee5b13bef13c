/*
 * Tests the procedure table that RegisterHostProcTable publishes as the "ZAQ/GetProcAddr" service,
 * which maps a selector passed in wParam to a function or table pointer. Proc calls that service
 * and turns the numeric answer back into a pointer, and each test casts it to the type expected
 * for its selector.
 */
#include "HostProcTable.h"

#include "RegistryFixture.h"

#include <QStringList>

#include <string>

namespace {

using HostProcTableTest = RegistryFixture;

void* Proc(zaqWParam selector)
{
    return reinterpret_cast<void*>(g_pFunctionManager->CallService(u"ZAQ/GetProcAddr", selector, 0));
}

} // namespace

TEST_F(HostProcTableTest, SelectorsOutsideOneToSevenAnswerNull)
{
    RegisterHostProcTable();
    EXPECT_EQ(Proc(0), nullptr);
    EXPECT_EQ(Proc(8), nullptr);
    EXPECT_EQ(Proc(static_cast<zaqWParam>(-1)), nullptr);
    for (zaqWParam selector = 1; selector <= 7; ++selector)
        EXPECT_NE(Proc(selector), nullptr) << selector;
}

TEST_F(HostProcTableTest, AppendLineEndsEachLineWithCrLf)
{
    RegisterHostProcTable();
    // The append procedure returns the text it was given and ends every line with CR LF.
    auto append = reinterpret_cast<zaqAppendLineProc>(Proc(zaqProcAppendLine));
    QString text;
    EXPECT_EQ(append(&text, u"a"), &text);
    append(&text, u"b");
    EXPECT_EQ(text, QStringLiteral("a\r\nb\r\n"));
}

TEST_F(HostProcTableTest, StringListOperationsThroughTheTable)
{
    RegisterHostProcTable();
    const auto* ops = static_cast<const zaqStringListOps*>(Proc(zaqProcStringListOps));
    // The table's first field records its own size in bytes.
    ASSERT_EQ(ops->size, sizeof(zaqStringListOps));
    QStringList list;
    {
        // The caller's buffer is overwritten right after the add, so the list still holding "101"
        // shows that the text was copied.
        std::u16string caller = u"101";
        ops->stringListAdd(&list, caller.c_str());
        caller = u"xxx";
    }
    ops->stringListAdd(&list, u"102");
    ops->reserved();

    EXPECT_EQ(list, (QStringList{QStringLiteral("101"), QStringLiteral("102")})) << "the text is copied";
    EXPECT_EQ(ops->stringListCount(&list), 2u);
    EXPECT_EQ(std::u16string(ops->stringListGet(&list, 1)), u"102");
    // An index one past the end and a negative index both answer nullptr.
    EXPECT_EQ(ops->stringListGet(&list, 2), nullptr);
    EXPECT_EQ(ops->stringListGet(&list, -1), nullptr);
    ops->stringListClear(&list);
    EXPECT_EQ(ops->stringListCount(&list), 0u);
}

TEST(StringListOps, InitFillsATableOfTheRightSize)
{
    // Zero-initialized, so any slot that initStringListOps leaves unset shows up as null.
    zaqStringListOps ops{};
    initStringListOps(&ops);
    EXPECT_EQ(ops.size, 48u);
    EXPECT_EQ(ops.stringListAdd, &stringListAdd);
    EXPECT_EQ(ops.stringListGet, &stringListGet);
}
