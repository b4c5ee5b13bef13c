/*
 * Checks the extended list box. Each item has a record holding a value, a pointer, an image index
 * and an enabled flag, which follows the item through insertion, deletion, replacement and moves.
 * Other tests cover the error answers for bad indexes, row heights for wrapped text and icons,
 * painting, and double-click handling. The fixture creates the list inside a ControlParent that
 * counts notifications, so tests read LBN_DBLCLK and LBN_SELCHANGE counts from it.
 */
#include "ControlParent.h"
#include "UIListBoxEx.h"

#include "PaintDC.h"
#include "System.h"

#include <QFontMetrics>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr UINT kListId = 1300;
// Owner-drawn with variable heights and kept strings, as the height and painting tests need;
// LBS_NOINTEGRALHEIGHT keeps the list at the size it was created with.
constexpr DWORD kListStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;

// Makes the protected row-select mode public so a test can read it, and lets a test make the
// underlying control fail to store items.
class TestList : public CUIListBoxEx
{
public:
    using CUIListBoxEx::m_byRowSelect;
    // Lets a test answer for the underlying control.
    std::function<LRESULT()> failInsert;

    // Both insert messages go through this handler. When failInsert is set, its result is returned
    // and the control never stores the item; otherwise the default procedure stores it.
    TestList()
    {
        for (UINT message : {LB_ADDSTRING, LB_INSERTSTRING})
            OnMessage(message, [this, message](WPARAM wParam, LPARAM lParam) {
                return failInsert ? failInsert() : DefWindowProc(message, wParam, lParam);
            });
    }
};

class ListBoxEx : public testing::Test
{
protected:
    void SetUp() override
    {
        font.CreatePointFont(80, QStringLiteral("Verdana"));
        parent.SetFont(&font, FALSE);
        ASSERT_TRUE(list.Create(kListStyle, CRect(10, 10, 250, 200), &parent, kListId));
        parent.Show();
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < list.GetCount(); ++i) {
            QString text;
            list.GetText(i, text);
            texts << text;
        }
        return texts;
    }
    CRect ItemRect(int index) const
    {
        CRect rect;
        list.GetItemRect(index, &rect);
        return rect;
    }
    // Double-clicks a point of the list's client area, with the input sent to `target` (the list box itself or
    // the view's viewport, where the user's clicks land).
    void DoubleClick(QWidget* target, const CPoint& point)
    {
        // The point is in the list's client coordinates; mapFrom converts it into the target's
        // coordinates.
        const QPoint at = target->mapFrom(&list, point.ToQPoint());
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    CFont font;
    ControlParent parent{RGB(0xD0, 0xD0, 0xD0)};
    TestList list;
};

// Does a row of the picture hold a pixel of the colour between two columns?
bool RowHas(const QImage& image, int y, int left, int right, COLORREF color)
{
    for (int x = left; x < right; ++x)
        if (PixelAt(image, x, y) == color)
            return true;
    return false;
}

} // namespace

TEST_F(ListBoxEx, EachItemCarriesItsOwnValuePointerAndImage)
{
    int a = 0;
    int b = 0;
    // AddString with an image index returns the new index. InsertString at 0 pushes "Pierwszy"
    // down to index 1, and -1 appends.
    EXPECT_EQ(list.AddString(QStringLiteral("Pierwszy"), 2), 0);
    EXPECT_EQ(list.InsertString(0, QStringLiteral("Zerowy"), 5), 0);
    EXPECT_EQ(list.InsertString(-1, QStringLiteral("Ostatni")), 2);
    EXPECT_EQ(Texts(), QStringList({"Zerowy", "Pierwszy", "Ostatni"}));
    EXPECT_EQ(list.SetItemData(0, 10), LB_OKAY);
    EXPECT_EQ(list.SetItemData(1, 11), LB_OKAY);
    // Value and pointer are separate fields: setting the pointer leaves the value 10 in place.
    EXPECT_EQ(list.SetItemDataPtr(0, &a), LB_OKAY);
    EXPECT_EQ(list.SetItemDataPtr(1, &b), LB_OKAY);
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(1), 11u);
    EXPECT_EQ(list.GetItemDataPtr(1), &b);
    // An item with no value or pointer set reads 0 and null, and its image is -1 when none was
    // given.
    EXPECT_EQ(list.GetItemData(2), 0u);
    EXPECT_EQ(list.GetItemDataPtr(2), nullptr);
    int image = 0;
    list.GetImage(0, &image);
    EXPECT_EQ(image, 5);
    list.GetImage(2, &image);
    EXPECT_EQ(image, -1);
    list.SetImage(2, 7);
    list.GetImage(2, &image);
    EXPECT_EQ(image, 7);
    list.GetImage(0, nullptr);

    // DeleteString returns the number of items that remain.
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(list.GetItemData(0), 11u) << "the records move with their items";
    EXPECT_EQ(list.GetItemDataPtr(0), &b);
}

TEST_F(ListBoxEx, InvalidIndexesAnswerTheErrorValues)
{
    list.AddString(QStringLiteral("Jedyny"));
    // Negative or too-large indexes answer LB_ERR in the return type: 0xFFFFFFFF for the value and
    // -1 as a pointer. GetImage writes -1, SetImage and EnableItem do nothing, and an unknown item
    // reads as enabled.
    EXPECT_EQ(list.GetItemData(5), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetItemData(-1), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetItemDataPtr(5), reinterpret_cast<void*>(intptr_t{-1}));
    EXPECT_EQ(list.SetItemData(5, 1), LB_ERR);
    EXPECT_EQ(list.SetItemDataPtr(-3, nullptr), LB_ERR);
    EXPECT_EQ(list.InsertString(7, QStringLiteral("Za daleko")), LB_ERR);
    EXPECT_EQ(list.DeleteString(7), LB_ERR);
    EXPECT_EQ(list.ReplaceString(7, QStringLiteral("Nic")), LB_ERR);
    int image = 3;
    list.GetImage(9, &image);
    EXPECT_EQ(image, -1);
    list.SetImage(9, 1);
    list.EnableItem(9, FALSE);
    EXPECT_TRUE(list.IsItemEnabled(9));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(ListBoxEx, AnItemTheControlCouldNotStoreIsLeftWithoutARecord)
{
    // A failing insert returns the control's code unchanged and leaves no record, so the count is
    // still 0 afterwards.
    list.failInsert = [] { return LRESULT{LB_ERRSPACE}; };
    EXPECT_EQ(list.AddString(QStringLiteral("Brak miejsca")), LB_ERRSPACE);
    EXPECT_EQ(list.InsertString(0, QStringLiteral("Brak miejsca")), LB_ERRSPACE);
    list.failInsert = [] { return LRESULT{LB_ERR}; };
    EXPECT_EQ(list.AddString(QStringLiteral("Błąd")), LB_ERR);
    list.failInsert = nullptr;
    EXPECT_EQ(list.GetCount(), 0);

    // An item the plain list box holds has no record: it reads as empty and enabled until a part is set.
    list.CListBox::AddString(QStringLiteral("Bez rekordu"));
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_EQ(list.GetItemDataPtr(0), nullptr);
    EXPECT_TRUE(list.IsItemEnabled(0));
    list.EnableItem(0, FALSE);
    EXPECT_TRUE(list.IsItemEnabled(0)) << "enabling touches only items with a record";
    // SetItemData creates the record, after which EnableItem takes effect.
    EXPECT_EQ(list.SetItemData(0, 4), LB_OKAY);
    list.EnableItem(0, FALSE);
    EXPECT_FALSE(list.IsItemEnabled(0));
}

TEST_F(ListBoxEx, ReplaceStringGivesTheItemAFreshRecord)
{
    int data = 0;
    list.AddString(QStringLiteral("A"), 1);
    list.AddString(QStringLiteral("B"), 2);
    list.SetItemData(1, 99);
    list.SetItemDataPtr(1, &data);
    list.EnableItem(1, FALSE);
    // ReplaceString returns the index and resets the value, pointer and enabled flag; only the new
    // image is set.
    EXPECT_EQ(list.ReplaceString(1, QStringLiteral("C"), 4), 1);
    EXPECT_EQ(Texts(), QStringList({"A", "C"}));
    EXPECT_EQ(list.GetItemData(1), 0u);
    EXPECT_EQ(list.GetItemDataPtr(1), nullptr);
    EXPECT_TRUE(list.IsItemEnabled(1));
    int image = 0;
    list.GetImage(1, &image);
    EXPECT_EQ(image, 4);
}

TEST_F(ListBoxEx, MovedItemsKeepTheirRecordsAndTheEndsStayPut)
{
    // Each item gets image 10+i, value 100+i and a pointer to its own slot, and "c" is disabled.
    // The final loop can then tell from an item's letter which record it should carry.
    int pointers[3] = {};
    for (int i = 0; i < 3; ++i) {
        list.AddString(QString(QChar(u'a' + i)), 10 + i);
        list.SetItemData(i, 100 + i);
        list.SetItemDataPtr(i, &pointers[i]);
    }
    list.EnableItem(2, FALSE);

    struct Case
    {
        const char* name;
        std::function<int()> move;
        int answer;
        QStringList order;
    };
    // The cases run in order on one list, each starting from the previous order. Moves past an end
    // answer the item's own index and change nothing, a bad index answers -1, and any other move
    // answers the item's new index. For example, after "last up" gives a, c, b, moving index 1
    // ("c") to the top gives c, a, b and answers 0.
    const Case cases[] = {
        {"first up", [&] { return list.MoveUp(0); }, 0, {"a", "b", "c"}},
        {"first to the top", [&] { return list.MoveTop(0); }, 0, {"a", "b", "c"}},
        {"last down", [&] { return list.MoveDown(2); }, 2, {"a", "b", "c"}},
        {"last to the bottom", [&] { return list.MoveBottom(2); }, 2, {"a", "b", "c"}},
        {"out of range", [&] { return list.MoveUp(7); }, -1, {"a", "b", "c"}},
        {"last up", [&] { return list.MoveUp(2); }, 1, {"a", "c", "b"}},
        {"middle to the top", [&] { return list.MoveTop(1); }, 0, {"c", "a", "b"}},
        {"first down", [&] { return list.MoveDown(0); }, 1, {"a", "c", "b"}},
        {"first to the bottom", [&] { return list.MoveBottom(0); }, 2, {"c", "b", "a"}},
    };
    QStringList before = Texts();
    for (const Case& test : cases) {
        EXPECT_EQ(test.move(), test.answer) << test.name;
        EXPECT_EQ(Texts(), test.order) << test.name;
        // Selection is checked only when a move changed the order.
        if (test.answer >= 0 && test.order != before) {
            EXPECT_EQ(list.GetCurSel(), test.answer) << test.name << ": the moved item is selected";
        }
        before = test.order;
    }
    for (int i = 0; i < 3; ++i) {
        QString text;
        list.GetText(i, text);
        const int original = text.at(0).unicode() - u'a';
        EXPECT_EQ(list.GetItemData(i), static_cast<DWORD>(100 + original));
        EXPECT_EQ(list.GetItemDataPtr(i), &pointers[original]);
        int image = 0;
        list.GetImage(i, &image);
        EXPECT_EQ(image, 10 + original);
        EXPECT_EQ(list.IsItemEnabled(i), original != 2);
    }
    // The order is c, b, a, with "a" selected at 2 after the last case. Moving "c" down without
    // selecting leaves the selection on "a", still at index 2.
    EXPECT_EQ(list.MoveDown(0, FALSE), 1);
    EXPECT_EQ(list.GetCurSel(), 2) << "without select the selection stays on its item";
    EXPECT_EQ(Texts(), QStringList({"b", "c", "a"}));
}

TEST_F(ListBoxEx, RowSelectModesAboveTwoAreIgnored)
{
    // 3 is rejected, so the mode stays at 2.
    list.SetRowSelect(2);
    list.SetRowSelect(3);
    EXPECT_EQ(list.m_byRowSelect, 2);
}

TEST_F(ListBoxEx, WordWrappedRowsAreTallerAndRowsWithIconsAtLeastTheIconHigh)
{
    list.AddString(QStringLiteral("Krótki"));
    list.AddString(QStringLiteral("Bardzo długi opis pozycji, który nie mieści się w jednym wierszu listy i musi "
                                  "zostać zawinięty do kolejnych wierszy"));
    const int shortHeight = list.GetItemHeight(0);
    EXPECT_GT(shortHeight, 4);
    // A wrapped row holds at least two text lines; the one-line height minus its 4-pixel margin is
    // one line.
    EXPECT_GE(list.GetItemHeight(1), 2 * (shortHeight - 4) + 4);

    CImageList images;
    images.Create(32, 32, ILC_COLOR32, 1, 1);
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::red);
    AddImage(images, square);
    list.SetImageList(&images);
    list.AddString(QStringLiteral("Z ikoną"), 0);
    // A row with a 32-pixel icon is sized by the icon, not by its single line of text.
    EXPECT_EQ(list.GetItemHeight(2), 32 + 4 + 4);
    list.SetImageList(nullptr);
}

TEST_F(ListBoxEx, AWrappedRowIsMeasuredInTheWidthItsTextIsDrawnIn)
{
    CImageList images;
    images.Create(24, 24, ILC_COLOR32, 1, 1);
    QImage square(24, 24, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    AddImage(images, square);
    list.SetImageList(&images);
    const QString text = QStringLiteral("Zespół projektowy: narady w każdy wtorek o dziesiątej, notatki trafiają do "
                                        "wspólnego katalogu, a protokoły do archiwum działu");
    list.AddString(text, 0);
    CRect client;
    list.GetClientRect(&client);
    CClientDC dc(&list);
    // The text sits beside the 24-pixel image and its 6-pixel gap, less a 5-pixel margin. Measured
    // with DT_CALCRECT in that width, it must give the height the list uses once the 4-pixel
    // margin is added.
    CRect drawn(0, 0, client.Width() - (24 + 6) - 5, 0);
    const int textHeight = dc.DrawText(text, &drawn, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    // Requiring more than two lines makes sure the width given to the text actually decides the
    // wrap.
    ASSERT_GT(textHeight, 2 * QFontMetrics(dc.GetCurrentFont()->ToQFont()).height()) << "the text wraps";
    EXPECT_EQ(list.GetItemHeight(0), textHeight + 4);
    list.SetImageList(nullptr);
}

class ListBoxExPainting : public ListBoxEx
{
protected:
    void SetUp() override
    {
        ListBoxEx::SetUp();
        images.Create(16, 16, ILC_COLOR32, 1, 1);
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(QColor(0, 160, 0));
        AddImage(images, square);
        list.SetImageList(&images);
        list.AddString(QStringLiteral("Pierwsza"), 0);
        list.AddString(QStringLiteral("Druga"), 0);
        list.AddString(QStringLiteral("Wyłączona"), 0);
        list.EnableItem(2, FALSE);
    }

    CImageList images;
    // Pixels are compared exactly against these system colours.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
};

TEST_F(ListBoxExPainting, TheSelectedRowIsHighlightedAsTheModeSays)
{
    list.SetCurSel(1);
    const CRect row = ItemRect(1);
    const int y = row.top + 1;
    // x 1 lies left of the icon drawn at x 3, so it shows the icon's background.
    const int iconBackground = 1;
    const int farRight = row.right - 3;

    QImage shown = Shown(list);
    EXPECT_EQ(PixelAt(shown, iconBackground, y), highlight) << "mode 0: the icon background too";
    EXPECT_EQ(PixelAt(shown, farRight, y), highlight);
    EXPECT_EQ(PixelAt(shown, 5, row.top + 5), RGB(0, 160, 0)) << "the icon at (3, 2)";

    list.SetRowSelect(1);
    shown = Shown(list);
    EXPECT_EQ(PixelAt(shown, iconBackground, y), window) << "mode 1: right of the icon only";
    EXPECT_EQ(PixelAt(shown, farRight, y), highlight);

    list.SetRowSelect(2);
    shown = Shown(list);
    EXPECT_EQ(PixelAt(shown, farRight, y), window) << "mode 2: the text only";
    // In mode 2 only the area behind the text, after the icon, is highlighted, so part of x 22 to
    // 60 on the row's centre line must carry the colour.
    EXPECT_TRUE(RowHas(shown, row.CenterPoint().y, 22, 60, highlight));

    const CRect first = ItemRect(0);
    EXPECT_FALSE(RowHas(shown, first.CenterPoint().y, 0, first.right, highlight)) << "other rows stay plain";
}

TEST_F(ListBoxExPainting, ADisabledRowIsGreyWithoutHighlightOrFocusRectangle)
{
    list.SetFocus();
    list.SetCurSel(2);
    const CRect disabled = ItemRect(2);
    const QImage shown = Shown(list);
    EXPECT_EQ(PixelAt(shown, 0, disabled.top), window) << "no focus rectangle";
    EXPECT_EQ(PixelAt(shown, disabled.right - 3, disabled.top + 1), window) << "no highlight";
    // Finds the darkest grey level in the disabled row's text area. None may be darker than the
    // GRAYTEXT colour, with 2 levels of tolerance.
    int darkest = 255;
    for (int y = disabled.top; y < disabled.bottom; ++y)
        for (int x = 22; x < 120; ++x)
            darkest = std::min(darkest, qGray(shown.pixel(x, y)));
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GE(darkest, qGray(GetRValue(grey), GetGValue(grey), GetBValue(grey)) - 2);

    list.SetCurSel(0);
    const CRect enabled = ItemRect(0);
    const QImage focused = Shown(list);
    // A focus rectangle is dotted, so at least one of the first 8 pixels of the row's top edge
    // differs from the highlight.
    bool dotted = false;
    for (int x = 0; x < 8; ++x)
        dotted = dotted || PixelAt(focused, x, enabled.top) != highlight;
    EXPECT_TRUE(dotted) << "the focused enabled row has its focus rectangle";
}

TEST_F(ListBoxExPainting, ADoubleClickOnADisabledRowDoesNotReachTheParent)
{
    int reached = 0;
    // Clicks are sent both to the list widget and to its view's viewport. A double-click on the
    // disabled row must add no LBN_DBLCLK, and one on an enabled row exactly one.
    for (QWidget* target : {static_cast<QWidget*>(&list), list.GetListView()->viewport()}) {
        DoubleClick(target, ItemRect(2).CenterPoint());
        EXPECT_EQ(parent.Count(kListId, LBN_DBLCLK), reached) << target->metaObject()->className();
        DoubleClick(target, ItemRect(1).CenterPoint());
        EXPECT_EQ(parent.Count(kListId, LBN_DBLCLK), ++reached) << target->metaObject()->className();
    }
    // The clicks still change the selection at least once.
    EXPECT_GE(parent.Count(kListId, LBN_SELCHANGE), 1);
}
