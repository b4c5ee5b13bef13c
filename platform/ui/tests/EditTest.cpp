/*
 * Tests CEdit, which puts a Qt line edit, or an editable combo box's line edit, inside a child
 * window. The tests cover its text, selection, modify flag and hit-testing, the route of keys and
 * focus through overridable handlers before they reach the box, and the EN_ and CBN_ notices sent
 * to the parent. A fixture builds a shown, active popup parent whose WM_COMMAND handler records
 * each notification code and id in arrival order, so each test compares the whole sequence. Other
 * tests adopt widgets placed under a dialog id and check the two-way map between Qt keys and
 * virtual keys.
 */
#include "Edit.h"
#include "Keys.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kFieldId = 1201;

// A parent that records the notifications of its controls.
class NotifiedParent : public CWnd
{
public:
    NotifiedParent()
    {
        // HIWORD of wParam is the notification code and LOWORD the sender's id; both are pushed
        // together, so codes[i] and ids[i] describe the same notice.
        OnMessage(WM_COMMAND, [this](WPARAM wParam, LPARAM) {
            codes.push_back(HIWORD(wParam));
            ids.push_back(LOWORD(wParam));
            return LRESULT(0);
        });
    }
    std::vector<UINT> codes;
    std::vector<UINT> ids;
};

// An edit that swallows the Down key, keeps EN_CHANGE to itself and records what it saw.
class SwallowingEdit : public CEdit
{
public:
    std::vector<UINT> keys;
    std::vector<UINT> notices;
    bool killed = false;

protected:
    // Records every key as a virtual key, then passes all but VK_DOWN to the base, so Down never
    // reaches the box while letters, End and Delete do.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override
    {
        keys.push_back(key);
        if (key != VK_DOWN)
            CEdit::OnKeyDown(key, repeat, flags);
    }
    void OnKillFocus(QWidget* newWindow) override
    {
        killed = true;
        CEdit::OnKillFocus(newWindow);
    }
    // Records every code sent to the control; the nonzero return for EN_CHANGE keeps it from the
    // parent, while FALSE lets EN_SETFOCUS and the rest through.
    BOOL OnChildNotify(UINT code) override
    {
        notices.push_back(code);
        return code == EN_CHANGE;
    }
};

class EditControl : public testing::Test
{
protected:
    void SetUp() override
    {
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0);
        parent.ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(&parent);
    }
    NotifiedParent parent;
};

} // namespace

TEST(Keys, VirtualKeysAndQtKeysMapBothWays)
{
    const std::pair<int, UINT> pairs[] = {
        {Qt::Key_A, 'A'},        {Qt::Key_7, '7'},           {Qt::Key_F5, VK_F1 + 4},     {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Down, VK_DOWN}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Tab, VK_TAB}};
    for (const auto& [qtKey, virtualKey] : pairs) {
        EXPECT_EQ(VirtualKeyFromQtKey(qtKey), virtualKey);
        EXPECT_EQ(QtKeyFromVirtualKey(virtualKey), qtKey);
    }
    // Key_Enter maps to VK_RETURN only one way: VK_RETURN maps back to Key_Return, as the loop
    // checks. Unmapped keys give 0 one way and Key_unknown the other.
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Enter), VK_RETURN);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Comma), 0u);
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF), Qt::Key_unknown);
}

TEST_F(EditControl, TheWindowTextIsTheBoxTextAndChangesNotifyTheParent)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 34), &parent, kFieldId));
    EXPECT_EQ(edit.GetClassName(), QStringLiteral("Edit"));
    ASSERT_NE(edit.GetLineEdit(), nullptr);
    // The window rect (10,10)-(110,34) is 100 by 24, and the box fills it from the window's own
    // origin.
    EXPECT_EQ(edit.GetLineEdit()->geometry(), QRect(0, 0, 100, 24));
    EXPECT_TRUE(edit.GetLineEdit()->hasFrame());
    edit.SetWindowText(QStringLiteral("abcdef"));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("abcdef"));
    ASSERT_EQ(parent.codes, std::vector<UINT>{EN_CHANGE});
    EXPECT_EQ(parent.ids, std::vector<UINT>{kFieldId});

    edit.SetSel(1, 3);
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    // An end of -1 selects to the end of the text, so from 2 in "abcdef" the selection is "cdef".
    edit.SetSel(2, -1);
    EXPECT_EQ(edit.GetLineEdit()->selectedText(), QStringLiteral("cdef"));
    edit.SetSel(4, 4);
    EXPECT_EQ(edit.GetCaretIndex(), 4);
    EXPECT_FALSE(edit.GetLineEdit()->hasSelectedText());
    edit.SetModify(TRUE);
    EXPECT_TRUE(edit.GetModify());
    edit.SetModify(FALSE);
    EXPECT_FALSE(edit.GetModify());
    EXPECT_EQ(edit.CharFromPos(CPoint(0, 5)), 0);
    // A point past the last character answers the text length, 6.
    EXPECT_EQ(edit.CharFromPos(CPoint(99, 5)), 6);
}

TEST_F(EditControl, KeysReachTheHandlerFirstAndTheBoxOnlyWhenPassedOn)
{
    SwallowingEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &parent, kFieldId));
    edit.SetFocus();
    QTest::keyClicks(edit.GetLineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("ab"));
    EXPECT_EQ(edit.keys, (std::vector<UINT>{'A', 'B'}));
    EXPECT_EQ(parent.codes, std::vector<UINT>{EN_SETFOCUS}) << "EN_CHANGE was kept by the control";
    // The control saw one EN_CHANGE per typed character and kept both, so the parent heard only of
    // the focus.
    EXPECT_EQ(edit.notices, (std::vector<UINT>{EN_SETFOCUS, EN_CHANGE, EN_CHANGE}));

    edit.GetLineEdit()->setCursorPosition(0);
    // The handler swallows Down. End is passed on and moves the caret to the end of "ab", index 2.
    QTest::keyClick(edit.GetLineEdit(), Qt::Key_Down);
    QTest::keyClick(edit.GetLineEdit(), Qt::Key_End);
    EXPECT_EQ(edit.GetCaretIndex(), 2) << "End was passed on";

    // A key sent by code goes to the box the same way.
    edit.SetSel(0, -1);
    edit.SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), QString());
}

TEST_F(EditControl, FocusChangesReachTheHandlersAndTheParent)
{
    SwallowingEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &parent, kFieldId));
    QLineEdit other(&parent);
    other.show();
    edit.SetFocus();
    EXPECT_TRUE(edit.GetLineEdit()->hasFocus());
    other.setFocus();
    EXPECT_TRUE(edit.killed);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(EditControl, AFocusedBoxThatGoesTellsNoFocusLoss)
{
    SwallowingEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &parent, kFieldId));
    QLineEdit next(&parent);
    next.show();
    edit.SetFocus();
    ASSERT_TRUE(edit.GetLineEdit()->hasFocus());
    // Destroying the focused box lets Qt move the focus to the sibling, but neither OnKillFocus
    // nor EN_KILLFOCUS follows, and a second DestroyWindow answers FALSE.
    EXPECT_TRUE(edit.DestroyWindow());
    EXPECT_TRUE(next.hasFocus()) << "Qt moved the focus on";
    EXPECT_FALSE(edit.killed);
    EXPECT_EQ(parent.codes, std::vector<UINT>{EN_SETFOCUS});
    EXPECT_FALSE(edit.DestroyWindow()) << "it went once";
}

TEST_F(EditControl, TakesOverALineEditOfATemplateWithItsPlaceAndId)
{
    auto* placed = new QLineEdit(QStringLiteral("tekst"), &parent);
    placed->setGeometry(20, 30, 120, 22);
    CWnd::SetDlgCtrlID(placed, kFieldId);
    placed->show();
    CEdit edit;
    // SubclassDlgItem finds the widget by id, takes its geometry, reparents it into the CEdit and
    // takes over the id, so GetDlgItem then answers the CEdit. Visibility and text carry over.
    ASSERT_TRUE(edit.SubclassDlgItem(kFieldId, &parent));
    EXPECT_EQ(edit.GetLineEdit(), placed);
    EXPECT_EQ(edit.geometry(), QRect(20, 30, 120, 22));
    EXPECT_EQ(placed->parentWidget(), &edit);
    EXPECT_EQ(parent.GetDlgItem(kFieldId), &edit);
    EXPECT_TRUE(edit.isVisible());
    EXPECT_TRUE(placed->isVisible());
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("tekst"));
    CEdit second;
    EXPECT_FALSE(second.SubclassDlgItem(kFieldId, &parent)) << "the id now names a window";
    EXPECT_FALSE(second.SubclassDlgItem(kFieldId + 1, &parent));
}

TEST_F(EditControl, AComboBoxAnswersTheComboMessagesAndReportsTypingAndItsDropDown)
{
    auto* combo = new QComboBox(&parent);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("alfabet")});
    CWnd::SetDlgCtrlID(combo, kFieldId);
    CEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(kFieldId, &parent));
    EXPECT_EQ(edit.GetClassName(), QStringLiteral("ComboBox"));
    EXPECT_EQ(edit.GetLineEdit(), combo->lineEdit());

    const QString gamma = QStringLiteral("Gamma");
    // String arguments travel as pointers to QString in lParam; CB_ADDSTRING appends after the
    // three items and answers index 3.
    EXPECT_EQ(edit.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&gamma)), 3);
    QString text;
    EXPECT_EQ(edit.SendMessage(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(&text)), 4);
    EXPECT_EQ(text, QStringLiteral("Beta"));
    EXPECT_EQ(edit.SendMessage(CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(&text)), CB_ERR);
    const QString prefix = QStringLiteral("ALF");
    // wParam is the index the search starts after, with -1 meaning from the first item. The match
    // is a case-blind prefix, so "ALF" finds "Alfa" at 0, and a search starting after 0 finds
    // "alfabet" at 2.
    EXPECT_EQ(edit.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&prefix)), 0);
    EXPECT_EQ(edit.SendMessage(CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(&prefix)), 2);
    // Starting after the last item, the search wraps round to 0, and CB_SELECTSTRING makes that
    // item the current selection.
    EXPECT_EQ(edit.SendMessage(CB_SELECTSTRING, 2, reinterpret_cast<LPARAM>(&prefix)), 0) << "goes round";
    EXPECT_EQ(edit.SendMessage(CB_GETCURSEL), 0);
    const QString missing = QStringLiteral("x");
    EXPECT_EQ(edit.SendMessage(CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(&missing)), CB_ERR);

    parent.codes.clear();
    edit.SetFocus();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("q"));
    edit.SendMessage(CB_SHOWDROPDOWN, TRUE);
    edit.SendMessage(CB_SHOWDROPDOWN, FALSE);
    // The focus notice now reads CBN_SETFOCUS, typing sends CBN_EDITCHANGE and opening the list
    // sends CBN_DROPDOWN. Closing the list adds no code.
    EXPECT_EQ(parent.codes, (std::vector<UINT>{CBN_SETFOCUS, CBN_EDITCHANGE, CBN_DROPDOWN}));
    edit.SendMessage(CB_RESETCONTENT);
    EXPECT_EQ(combo->count(), 0);
}
