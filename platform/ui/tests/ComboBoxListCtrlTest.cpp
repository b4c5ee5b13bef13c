/*
 * Tests the combo box and list control wrappers, which answer Win32-style calls and messages on
 * top of Qt widgets. Each test builds a NoticeWindow as the parent, creates the control with an
 * id, and then reads both the results of calls and the WM_COMMAND and WM_NOTIFY notices the parent
 * records. Combo tests cover order, item data, sorting, exact search, messages and the mouse
 * wheel. List tests cover columns, rows, selection, the notices sent for clicks and keys, and
 * group view, ending with a seeded random run of inserts, regroupings and deletes checked after
 * every step.
 */
#include "ComboBox.h"
#include "ListCtrl.h"
#include "WheelTurn.h"
#include "Wnd.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Records the WM_COMMAND and WM_NOTIFY notices of its controls.
class NoticeWindow : public CWnd
{
public:
    // Makes a 400 by 300 popup with no parent, not shown until a test calls ShowWindow. Every
    // WM_NOTIFY lParam is read as an NMLISTVIEW and logged with the sender id from wParam, the
    // notice code and the row. That cast is only sound because just the list controls here send
    // WM_NOTIFY.
    NoticeWindow()
    {
        Create(QString(), QString(), WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
        OnMessage(WM_NOTIFY, [this](WPARAM wParam, LPARAM lParam) {
            const auto* notice = reinterpret_cast<const NMLISTVIEW*>(lParam);
            notifications.push_back({static_cast<UINT>(wParam), notice->hdr.code, notice->iItem});
            return LRESULT(0);
        });
    }
    struct Notification
    {
        UINT id;
        UINT code;
        int item;
    };
    std::vector<std::pair<UINT, UINT>> commands;
    std::vector<Notification> notifications;

protected:
    // WM_COMMAND packs the control id in the low word and the notification code in the high word
    // of wParam. Both are logged in order and the message is reported handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

// Collects every item's text in index order, so a test can compare the whole list at once.
QStringList Texts(const CComboBox& combo)
{
    QStringList texts;
    for (int item = 0; item < combo.GetCount(); ++item) {
        QString text;
        combo.GetLBText(item, text);
        texts << text;
    }
    return texts;
}

} // namespace

TEST(ComboBox, KeepsItemsInOrderWithDataAndStartsWithoutASelection)
{
    NoticeWindow parent;
    auto* combo = new CComboBox;
    ASSERT_TRUE(combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 32), &parent, 1014));
    EXPECT_EQ(parent.GetDlgItem(1014), combo);
    EXPECT_FALSE(combo->isEditable());

    EXPECT_EQ(combo->AddString(QStringLiteral("Tlen")), 0);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR) << "adding selects nothing";
    EXPECT_EQ(combo->AddString(QStringLiteral("Gadu")), 1);
    EXPECT_EQ(combo->InsertString(1, QStringLiteral("SMS")), 1);
    // An index of -1 appends, here at 3. An index past the count (9 with four items) is refused
    // rather than clamped.
    EXPECT_EQ(combo->InsertString(-1, QStringLiteral("Jabber")), 3);
    EXPECT_EQ(combo->InsertString(9, QStringLiteral("za daleko")), CB_ERR);
    EXPECT_EQ(Texts(*combo), QStringList({QStringLiteral("Tlen"), QStringLiteral("SMS"), QStringLiteral("Gadu"),
                                          QStringLiteral("Jabber")}));

    EXPECT_EQ(combo->SetItemData(2, 0xFFFF0001), 0);
    EXPECT_EQ(combo->GetItemData(2), DWORD_PTR(0xFFFF0001));
    EXPECT_EQ(combo->GetItemData(0), DWORD_PTR(0));
    // An index out of range answers CB_ERR, widened to DWORD_PTR, and not 0, so unset data and a
    // bad index can be told apart.
    EXPECT_EQ(combo->GetItemData(7), DWORD_PTR(CB_ERR));
    EXPECT_EQ(combo->SetItemData(7, 1), CB_ERR);

    struct Case
    {
        int start;
        QString text;
        int found;
    };
    // The search ignores case and begins after the start index, wrapping around. Starting at 2 for
    // "Gadu" wraps back to 2, and starting at 3 for "tlen" wraps to 0. A prefix such as "Gad" is
    // not an exact match.
    const Case finds[] = {{-1, QStringLiteral("gadu"), 2},
                          {2, QStringLiteral("Gadu"), 2},
                          {3, QStringLiteral("tlen"), 0},
                          {-1, QStringLiteral("Gad"), CB_ERR}};
    for (const Case& c : finds)
        EXPECT_EQ(combo->FindStringExact(c.start, c.text), c.found) << c.text.toStdString();

    EXPECT_EQ(combo->SetCurSel(2), 2);
    EXPECT_EQ(combo->GetCurSel(), 2);
    // A bad index both fails and clears the earlier selection.
    EXPECT_EQ(combo->SetCurSel(8), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    // DeleteString answers the number of items left, here 4 - 1 = 3.
    EXPECT_EQ(combo->DeleteString(0), 3);
    EXPECT_EQ(combo->DeleteString(5), CB_ERR);
    combo->ResetContent();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_TRUE(parent.commands.empty()) << "nothing the code does notifies the parent";
}

TEST(ComboBox, ASortedListPlacesAddedItemsByTextIgnoringCaseButInsertsWhereAsked)
{
    NoticeWindow parent;
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(10, 10, 200, 32), &parent, 1047);
    // Sorting ignores case: "gadu" lands before "Tlen (b@x)" at 0, then "Tlen (a@x)" goes between
    // them at 1, and "Zed" goes last at 3. InsertString still puts "xmpp" at 0, out of order.
    EXPECT_EQ(combo->AddString(QStringLiteral("Tlen (b@x)")), 0);
    EXPECT_EQ(combo->AddString(QStringLiteral("gadu")), 0);
    EXPECT_EQ(combo->AddString(QStringLiteral("Tlen (a@x)")), 1);
    EXPECT_EQ(combo->AddString(QStringLiteral("Zed")), 3);
    EXPECT_EQ(combo->InsertString(0, QStringLiteral("xmpp")), 0);
    EXPECT_EQ(Texts(*combo), QStringList({QStringLiteral("xmpp"), QStringLiteral("gadu"), QStringLiteral("Tlen (a@x)"),
                                          QStringLiteral("Tlen (b@x)"), QStringLiteral("Zed")}));
}

TEST(ComboBox, AnswersItsMessagesAndTellsTheParentWhenTheUserPicks)
{
    NoticeWindow parent;
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 32), &parent, 1083);
    const QString first = QStringLiteral("Dostępny"), second = QStringLiteral("Zaraz wracam");
    // Through SendMessage the lParam carries a pointer to a QString, both for text going in and
    // for text coming back.
    EXPECT_EQ(combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&first)), 0);
    EXPECT_EQ(combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&second)), 1);
    EXPECT_EQ(combo->SendMessage(CB_GETCOUNT), 2);
    EXPECT_EQ(combo->SendMessage(CB_SETITEMDATA, 1, 4), 0);
    EXPECT_EQ(combo->SendMessage(CB_GETITEMDATA, 1), 4);
    EXPECT_EQ(combo->SendMessage(CB_SETCURSEL, 1), 1);
    EXPECT_EQ(combo->SendMessage(CB_GETCURSEL), 1);
    QString text;
    // CB_GETLBTEXT fills the string and answers its length, the same count CB_GETLBTEXTLEN gives.
    EXPECT_EQ(combo->SendMessage(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(&text)), second.size());
    EXPECT_EQ(text, second);
    EXPECT_EQ(combo->SendMessage(CB_GETLBTEXTLEN, 0), first.size());
    EXPECT_EQ(combo->SendMessage(CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(&second)), 1);
    // After this delete only "Zaraz wracam" is left, at index 0.
    EXPECT_EQ(combo->SendMessage(CB_DELETESTRING, 0), 1);
    EXPECT_TRUE(parent.commands.empty());

    // The user picks an item with the keyboard: the parent hears CBN_SELCHANGE with the control id.
    combo->SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(&first));
    // Selections made by the code sent nothing. Only the Down key, a user action, moves the
    // selection from 0 to 1 and must send exactly one CBN_SELCHANGE with id 1083.
    combo->SetCurSel(0);
    parent.ShowWindow(SW_SHOW);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->GetCurSel(), 1);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], std::make_pair(UINT(1083), CBN_SELCHANGE));
}

TEST(ComboBox, TheWheelPicksOnlyWithTheFocusAndOtherwiseScrollsThePage)
{
    // The page is 600 tall inside a 150-tall scroll area, so the vertical bar has room to move.
    // The line edit holds the focus, so the combo starts without it.
    QScrollArea area;
    area.resize(300, 150);
    auto* page = new QWidget;
    page->resize(280, 600);
    auto* name = new QLineEdit(page);
    name->setGeometry(10, 10, 200, 22);
    auto* combo = new CComboBox;
    combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 100, 200, 122), page, 1091);
    for (const char* text : {"Zapytaj", "Akceptuj wszystkie", "Ignoruj wszystkie"})
        combo->AddString(QString::fromUtf8(text));
    combo->SetCurSel(0);
    area.setWidget(page);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    name->setFocus();
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);

    // TurnWheelDown turns the wheel over the combo.
    TurnWheelDown(combo);
    EXPECT_EQ(combo->GetCurSel(), 0) << "scrolling past the list keeps its choice";
    EXPECT_FALSE(combo->hasFocus()) << "the wheel does not give the list the focus";
    EXPECT_GT(bar->value(), 0) << "the turn scrolls the page instead";

    // Remembers the scroll position, so the second turn can show it was consumed by the combo and
    // did not reach the area.
    const int scrolled = bar->value();
    combo->setFocus();
    TurnWheelDown(combo);
    EXPECT_EQ(combo->GetCurSel(), 1) << "with the focus the wheel picks the next item";
    EXPECT_EQ(bar->value(), scrolled) << "the list takes the turn it used";
}

TEST(ListCtrl, RowsHoldTextsPerColumnAndData)
{
    NoticeWindow parent;
    auto* list = new CListCtrl;
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 300, 200), &parent, 1082));
    EXPECT_EQ(parent.GetDlgItem(1082), list);
    EXPECT_EQ(list->InsertColumn(0, QStringLiteral("Z"), LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(list->InsertColumn(1, QStringLiteral("Do"), LVCFMT_LEFT, 100), 1);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Z"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Do"));
    EXPECT_EQ(list->GetColumnWidth(0), 100);

    // Inserting at 0 twice puts "a" before "b". An index past the end (10) appends at 2, and -1 is
    // refused with -1.
    EXPECT_EQ(list->InsertItem(0, QStringLiteral("b")), 0);
    EXPECT_EQ(list->InsertItem(0, QStringLiteral("a")), 0);
    EXPECT_EQ(list->InsertItem(10, QStringLiteral("c")), 2);
    EXPECT_EQ(list->InsertItem(-1, QStringLiteral("x")), -1);
    EXPECT_TRUE(list->SetItemText(1, 1, QStringLiteral("B")));
    // Column 2 does not exist, since only two columns were inserted, and row 5 does not exist
    // either, so both fail.
    EXPECT_FALSE(list->SetItemText(1, 2, QStringLiteral("poza")));
    EXPECT_FALSE(list->SetItemText(5, 0, QStringLiteral("poza")));
    EXPECT_TRUE(list->SetItemData(2, 0x40006));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("b"));
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("B"));
    EXPECT_EQ(list->GetItemData(2), DWORD_PTR(0x40006));
    EXPECT_EQ(list->GetItemData(0), DWORD_PTR(0));
    EXPECT_EQ(list->SendMessage(LVM_GETITEMCOUNT), 3);

    // GetNextItem searches after the given index, so -1 searches from the top. Flags 0 match any
    // row, so GetNextItem(0, 0) is simply row 1.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_TRUE(list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list->SendMessage(LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(list->GetNextItem(2, LVNI_SELECTED), -1);
    EXPECT_EQ(list->GetNextItem(0, 0), 1);

    EXPECT_TRUE(list->DeleteItem(0));
    EXPECT_FALSE(list->DeleteItem(4));
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("b"));
    // Deleting row 0 moves the selected row "c" from index 2 to index 1.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1) << "the selection stays with its row";
    EXPECT_TRUE(list->SendMessage(LVM_DELETEALLITEMS));
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST(ListCtrl, ClicksAndAChangedSelectionNotifyTheParent)
{
    NoticeWindow parent;
    auto* list = new CListCtrl;
    list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 300, 200), &parent, 1082);
    list->InsertColumn(0, QStringLiteral("Z"), LVCFMT_LEFT, 100);
    list->InsertItem(0, QStringLiteral("pierwszy"));
    list->InsertItem(1, QStringLiteral("drugi"));
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    // Clicks go to the viewport at the centre of the second row, which is where the tree widget
    // takes mouse input.
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, second.center());
    // This point near the bottom of the 200-tall list lies below both rows, so it hits no row.
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, list->viewport()->height() - 5));

    // Every notice must carry the list's id 1082. The codes and rows are then compared as one
    // ordered sequence.
    std::vector<std::pair<UINT, int>> seen;
    for (const auto& notice : parent.notifications) {
        EXPECT_EQ(notice.id, 1082u);
        seen.emplace_back(notice.code, notice.item);
    }
    // A click outside the rows also clears the selection.
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, int>>{
                        {LVN_ITEMCHANGED, 1}, {NM_CLICK, 1}, {NM_RCLICK, 1}, {NM_RCLICK, -1}, {LVN_ITEMCHANGED, -1}}));
}

TEST(ListCtrl, ActivationAndKeysNotifyTheParentWithTheFocusedRow)
{
    NoticeWindow parent;
    auto* list = new CListCtrl;
    // Without LVS_SINGLESEL, rows 0 and 2 can be selected together.
    list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1057);
    list->InsertColumn(0, QStringLiteral("Z"), LVCFMT_LEFT, 100);
    for (int row = 0; row < 3; ++row)
        list->InsertItem(row, QString::number(row));
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    list->SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 0);
    EXPECT_EQ(list->GetNextItem(0, LVNI_SELECTED), 2);
    // Row 2 is selected but not focused, so asking for both flags after 0 finds nothing.
    EXPECT_EQ(list->GetNextItem(0, LVNI_FOCUSED | LVNI_SELECTED), -1);
    list->setFocus();
    // Clears the notices from setting up the state, so only the keys and the click below count.
    parent.notifications.clear();

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    const QRect third = list->visualItemRect(list->topLevelItem(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());

    std::vector<std::pair<UINT, int>> seen;
    // LVN_ITEMCHANGED is left out, so the check does not depend on how many selection changes each
    // action causes. The LVN_KEYDOWN notices carry row 1, the focused row after each key acted:
    // Down moved the focus from 0 to 1, and Return activated row 1 before its keydown was
    // reported.
    for (const auto& notice : parent.notifications)
        if (notice.code != LVN_ITEMCHANGED)
            seen.emplace_back(notice.code, notice.item);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, int>>{
                        {LVN_KEYDOWN, 1}, {LVN_ITEMACTIVATE, 1}, {LVN_KEYDOWN, 1}, {NM_CLICK, 2}}));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), 2);
}

TEST(ListCtrl, GroupViewShowsRowsUnderTheirGroupsAndKeepsTheirIndexes)
{
    NoticeWindow parent;
    auto* list = new CListCtrl;
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1022));
    // InsertGroup(-1, ...) appends and answers the group's position. Later calls name groups by id
    // (1, 2), not by position.
    EXPECT_EQ(list->InsertGroup(-1, 1, QStringLiteral("Protokoły")), 0);
    EXPECT_EQ(list->InsertGroup(-1, 2, QStringLiteral("Inne")), 1);
    list->EnableGroupView(TRUE);
    list->InsertColumn(0, QStringLiteral("Plik"));
    list->InsertColumn(1, QStringLiteral("Nazwa"));
    // In group view the top-level items are the group headers, and each header spans every column.
    EXPECT_TRUE(list->topLevelItem(0)->isFirstColumnSpanned()) << "a header runs across the columns";
    for (const char* name : {"a", "b", "c", "d"})
        list->InsertItem(list->GetItemCount(), QLatin1String(name));
    ASSERT_TRUE(list->SetItemGroupId(0, 2));
    ASSERT_TRUE(list->SetItemGroupId(1, 1));
    ASSERT_TRUE(list->SetItemGroupId(2, 2));
    // Id 7 names no group, so row 3, "d", stays ungrouped.
    EXPECT_FALSE(list->SetItemGroupId(3, 7)) << "no such group";
    list->SetItemData(2, 42);

    EXPECT_EQ(list->GetItemCount(), 4) << "group headers are no rows";
    EXPECT_EQ(list->GetItemText(2, 0), QStringLiteral("c"));
    EXPECT_EQ(list->GetItemData(2), DWORD_PTR(42));
    // GroupShowing takes a row index and answers the id of the group it shows under, or -1 when
    // the row is ungrouped. GetGroupHeader takes a group id.
    EXPECT_EQ(list->GroupShowing(0), 2);
    EXPECT_EQ(list->GroupShowing(1), 1);
    EXPECT_EQ(list->GroupShowing(3), -1);
    EXPECT_EQ(list->GetGroupHeader(2), QStringLiteral("Inne"));
    // Shown: the groups in their order, each with its rows in row order.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Protokoły"));
    // Group "Inne" (id 2) shows "a" and "c" in row order, even though it is the second header.
    EXPECT_EQ(list->topLevelItem(1)->child(0)->text(0), QStringLiteral("a"));
    EXPECT_EQ(list->topLevelItem(1)->child(1)->text(0), QStringLiteral("c"));

    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
    // After deleting row 0 the rows are b, c and d, so index 1 is now "c".
    EXPECT_TRUE(list->DeleteItem(0));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("c"));
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 2) << "the groups stay";

    list->InsertItem(0, QStringLiteral("e"));
    list->SetItemGroupId(0, 1);
    // Leaving group view shows the rows flat at top level, but each row still keeps its group id.
    list->EnableGroupView(FALSE);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("e"));
    EXPECT_EQ(list->GetItemGroupId(0), 1);
}

namespace {

// The text and group id expected at one row index, with -1 for ungrouped.
struct ExpectedRow
{
    QString text;
    int group;
};

// The rows a parent shows (a header, or the top level after `skip` headers), by their texts.
QStringList Shown(const QTreeWidgetItem* parent, int skip)
{
    QStringList texts;
    for (int at = skip; at < parent->childCount(); ++at)
        texts << parent->child(at)->text(0);
    return texts;
}

// Keeps the rows whose group is in `groups`, in index order, which is the order a group must show
// them in.
QStringList TextsOf(const std::vector<ExpectedRow>& rows, const std::vector<int>& groups)
{
    QStringList texts;
    for (const ExpectedRow& row : rows)
        if (std::find(groups.begin(), groups.end(), row.group) != groups.end())
            texts << row.text;
    return texts;
}

} // namespace

// Rows inserted anywhere, moved between groups and deleted anywhere, in group view and out of it: every index keeps
// its row, and every group shows its rows in the order of their indexes.
TEST(ListCtrl, RowsInsertedMovedAndDeletedAnywhereKeepTheirIndexesAndTheirOrderInGroups)
{
    // The seed 40 makes the sequence of operations the same on every run.
    NoticeWindow parent;
    auto* list = new CListCtrl;
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1022));
    list->InsertColumn(0, QStringLiteral("Nazwa"));
    const std::vector<int> groups = {10, 20, 30};
    for (const int group : groups)
        list->InsertGroup(-1, group, QString::number(group));
    std::vector<ExpectedRow> expected;
    std::mt19937 random(40);
    int made = 0;
    // First checks every row's text and group by index. Out of group view, the top level must show
    // all rows in index order; the group list covers -1 and every id, so no row is left out. In
    // group view, each header must show its rows in index order, and the ungrouped rows follow the
    // three headers at top level.
    const auto check = [&] {
        ASSERT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
        for (size_t index = 0; index < expected.size(); ++index) {
            ASSERT_EQ(list->GetItemText(static_cast<int>(index), 0), expected[index].text);
            ASSERT_EQ(list->GetItemGroupId(static_cast<int>(index)), expected[index].group);
        }
        const QTreeWidgetItem* root = list->invisibleRootItem();
        if (!list->IsGroupViewEnabled()) {
            EXPECT_EQ(Shown(root, 0), TextsOf(expected, {-1, 10, 20, 30}));
            return;
        }
        for (size_t at = 0; at < groups.size(); ++at)
            EXPECT_EQ(Shown(root->child(static_cast<int>(at)), 0), TextsOf(expected, {groups[at]}));
        EXPECT_EQ(Shown(root, static_cast<int>(groups.size())), TextsOf(expected, {-1}));
    };
    for (int round = 0; round < 4; ++round) {
        // Group view is on in rounds 0 and 2 and off in rounds 1 and 3. check runs right after
        // each switch, so the change of view itself is also tested.
        list->EnableGroupView(round % 2 == 0 ? TRUE : FALSE);
        check();
        for (int step = 0; step < 150; ++step) {
            // Out of six choices, 0 appends, 1 and 2 insert at a random index from 0 to the row
            // count, 3 and 4 regroup, and 5 deletes. An empty list always inserts, since the other
            // choices need a row.
            const unsigned choice = random() % 6;
            if (choice < 3 || expected.empty()) {
                const int index = choice == 0 ? static_cast<int>(expected.size())
                                              : static_cast<int>(random() % (expected.size() + 1));
                const QString text = QString::number(made++);
                // Some rows come with their group, or with one the list does not have (they stay ungrouped).
                const unsigned grouping = random() % 6;
                // Grouping 0 to 2 picks one of the three groups, 3 picks 99, which the list does
                // not have, and 4 and 5 give -1.
                const int group = grouping < 3 ? groups[grouping] : grouping == 3 ? 99 : -1;
                ASSERT_EQ(list->InsertItem(index, text, group), index);
                // A row given group 99 is expected to read back as ungrouped, -1.
                expected.insert(expected.begin() + index, {text, group == 99 ? -1 : group});
            } else if (choice < 5) {
                const auto index = static_cast<int>(random() % expected.size());
                // About one move in four ungroups the row by passing -1.
                const int group = random() % 4 == 0 ? -1 : groups[random() % groups.size()];
                ASSERT_TRUE(list->SetItemGroupId(index, group));
                expected[static_cast<size_t>(index)].group = group;
            } else {
                const auto index = static_cast<int>(random() % expected.size());
                ASSERT_TRUE(list->DeleteItem(index));
                expected.erase(expected.begin() + index);
            }
            check();
        }
    }
}
