/*
 * Tests the auto-complete edit by subclassing a line edit or combo box in a shown popup window and
 * driving it with simulated keys and window messages. A recording parent window catches every
 * notification the field sends. The checks read the field's and the list's members directly: type,
 * mode, shown items, selection, top row and sizes. A second fixture adds a temporary directory
 * tree for the path and start-directory modes.
 */
#include "ACEdit.h"

#include "System.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kFieldId = 1501;

// Records each WM_AC_NOTIFY in order: the kind in wParam and the sender's control id in lParam.
class NoticeRecorder : public CWnd
{
public:
    NoticeRecorder()
    {
        OnMessage(WM_AC_NOTIFY, [this](WPARAM wParam, LPARAM lParam) {
            notices.push_back(wParam);
            ids.push_back(static_cast<UINT>(lParam));
            return LRESULT(0);
        });
    }
    std::vector<WPARAM> notices;
    std::vector<UINT> ids;
};

// Opens the separator search to the tests.
class SeparatorProbe : public CACEdit
{
public:
    using CACEdit::FindSepLeftPos;
    using CACEdit::FindSepLeftPos2;
    using CACEdit::FindSepRightPos;
};

// Two-digit, zero-padded numbers keep the sorted order equal to the numeric order, from 00 up to
// count − 1.
QStringList Names(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("pozycja %1").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

// Opening for writing creates an empty file, which the QFile destructor closes.
void Touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// A field in a shown top-level window, taken over by the auto-complete edit.
class AutoComplete : public testing::Test
{
protected:
    void SetUp() override
    {
        parent.Create(QString(), QString(), WS_POPUP, CRect(100, 100, 420, 360), nullptr, 0);
        auto* box = new QLineEdit(&parent);
        box->setGeometry(10, 10, 200, 22);
        // The id lets SubclassDlgItem find the box among the parent's children.
        CWnd::SetDlgCtrlID(box, kFieldId);
        ASSERT_TRUE(edit.SubclassDlgItem(kFieldId, &parent));
        parent.ShowWindow(SW_SHOW);
        QApplication::setActiveWindow(&parent);
        // The application's activation settles first: any change of it closes the list.
        QCoreApplication::processEvents();
        edit.SetFocus();
    }

    void Type(const QString& text) { QTest::keyClicks(edit.GetLineEdit(), text); }
    void Press(Qt::Key key) { QTest::keyClick(edit.GetLineEdit(), key); }
    void SetText(const QString& text) { edit.GetLineEdit()->setText(text); }
    QStringList Shown() const { return edit.m_wndList.m_arrShown; }
    bool ListShown() const { return edit.m_wndList.IsWindowVisible(); }
    int RowHeight() const { return edit.m_wndList.m_nRowHeight; }

    NoticeRecorder parent;
    CACEdit edit;
};

} // namespace

TEST_F(AutoComplete, NothingHappensBeforeSetUpAndTheFieldDecidesTheType)
{
    edit.AddSearchString(QStringLiteral("x"));
    // Before SetMode the field has no type, so AddSearchString stores nothing and GetCurSel has no
    // combo box to ask.
    EXPECT_EQ(edit.m_nType, -1);
    EXPECT_TRUE(edit.m_wndList.m_arrAll.isEmpty());
    EXPECT_EQ(edit.GetCurSel(), -1);
    edit.SetMode(16);
    // A line edit gives type 1, and setting mode 16 stores 17. The list window is created, with
    // its own id, and stays hidden.
    EXPECT_EQ(edit.m_nType, 1);
    EXPECT_EQ(edit.m_nMode, 17) << "16 alone also matches the whole text";
    EXPECT_TRUE(edit.m_wndList.IsListWindow());
    EXPECT_EQ(edit.m_wndList.GetDlgCtrlID(), CACListWnd::kListId);
    EXPECT_TRUE(edit.m_wndList.isWindow());
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(edit.GetCurSel(), -1) << "no combo box";
    edit.SetMode(CACEdit::kModeFileSystem);
    // File-system mode makes the slash the only separator.
    EXPECT_EQ(edit.m_strSeparators, QStringLiteral("/"));
}

TEST_F(AutoComplete, MatchesTheStartOfItemsIgnoringCaseOrAnywhereAndShowsThemSorted)
{
    struct Case
    {
        int mode;
        QString typed;
        QStringList shown;
    };
    // Standard mode matches the start of an item ignoring case and sorts ignoring case, so one
    // item comes before the other. Match-anywhere adds the item that only contains the text. With
    // no match the list stays hidden.
    const Case cases[] = {
        {CACEdit::kModeStandard, QStringLiteral("ab"), {QStringLiteral("Abc"), QStringLiteral("ABD")}},
        {CACEdit::kModeStandard | CACEdit::kModeMatchAnywhere,
         QStringLiteral("ab"),
         {QStringLiteral("Abc"), QStringLiteral("ABD"), QStringLiteral("xab")}},
        {CACEdit::kModeStandard, QStringLiteral("zz"), {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh field under another id, so the fixture's field keeps its own mode
        // and items.
        CACEdit field;
        auto* box = new QLineEdit(&parent);
        CWnd::SetDlgCtrlID(box, kFieldId + 1);
        ASSERT_TRUE(field.SubclassDlgItem(kFieldId + 1, &parent));
        field.SetMode(c.mode);
        field.AddSearchStrings({QStringLiteral("xab"), QStringLiteral("ABD"), QStringLiteral("Abc")});
        field.SetFocus();
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(field.m_wndList.m_arrShown, c.shown) << c.mode;
        EXPECT_EQ(field.m_wndList.IsWindowVisible(), !c.shown.isEmpty());
    }
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings({QStringLiteral("a")});
    // An empty text finds nothing, and neither does a start index past the one-item list. The
    // exact search is case-sensitive, so the capital finds nothing.
    EXPECT_EQ(edit.m_wndList.FindString(-1, QString(), false), -1);
    EXPECT_EQ(edit.m_wndList.FindString(5, QStringLiteral("a"), false), -1) << "a start past the list";
    EXPECT_EQ(edit.m_wndList.FindStringExact(-1, QStringLiteral("a")), 0);
    EXPECT_EQ(edit.m_wndList.FindStringExact(-1, QStringLiteral("A")), -1);
}

TEST_F(AutoComplete, EveryTextChangeIsReportedAndACompletionToo)
{
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings({QStringLiteral("alfa"), QStringLiteral("beta")});
    Type(QStringLiteral("a"));
    // One typed character gives one text-changed notice carrying the field's id.
    EXPECT_EQ(parent.notices, std::vector<WPARAM>{kACTextChanged});
    EXPECT_EQ(parent.ids, std::vector<UINT>{kFieldId});
    Press(Qt::Key_Down);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("alfa"));
    EXPECT_EQ(edit.GetCaretIndex(), 4);
    EXPECT_TRUE(edit.GetModify());
    // Down writes the completion, which gives two text changes and then the completed notice. The
    // list stays open because the written text is not matched again.
    EXPECT_EQ(parent.notices, (std::vector<WPARAM>{kACTextChanged, kACTextChanged, kACCompleted}));
    EXPECT_TRUE(ListShown()) << "writing a completion does not match again";
}

TEST_F(AutoComplete, ListsUpToEightRowsUnderTheFieldAndScrollsBeyond)
{
    edit.SetMode(CACEdit::kModeStandard);
    QStringList names = Names(9);
    edit.AddSearchStrings(names);
    CACListWnd& list = edit.m_wndList;

    Type(QStringLiteral("pozycja 0"));
    // All 9 items match, and the list is placed under the field at its width. Only 8 rows fit,
    // plus 2 pixels of frame, so the scroll bar shows.
    ASSERT_EQ(list.m_nShown, 9);
    const QPoint corner = edit.mapToGlobal(QPoint(0, edit.height()));
    EXPECT_EQ(list.geometry(), QRect(corner, QSize(edit.width(), 8 * RowHeight() + 2)));
    EXPECT_EQ(list.m_nRows, 8);
    EXPECT_TRUE(list.m_wndScroll->isVisible());

    edit.RemoveSearchAll();
    names.removeLast();
    for (const QString& name : names)
        edit.AddSearchString(name);
    // Backspace followed by the same digit makes the text change, so the match runs again against
    // the new items.
    Press(Qt::Key_Backspace);
    Type(QStringLiteral("0"));
    ASSERT_EQ(list.m_nShown, 8);
    EXPECT_EQ(list.height(), 8 * RowHeight() + 2);
    EXPECT_FALSE(list.m_wndScroll->isVisible());

    // The height follows three matches, so AddSearchStrings leaves only the three names given.
    edit.AddSearchStrings(Names(3));
    Press(Qt::Key_Backspace);
    Type(QStringLiteral("0"));
    EXPECT_EQ(list.height(), 3 * RowHeight() + 2);
}

TEST_F(AutoComplete, TheSizeTheUserGaveByTheCornerIsKeptForLaterShowings)
{
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings(Names(4));
    Type(QStringLiteral("p"));
    CACListWnd& list = edit.m_wndList;
    const QSize before = list.size();
    const CPoint corner(list.width() - 2, list.height() - 2);
    // The press lands 2 pixels inside the bottom-right corner, the area that resizes the list.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(corner.x, corner.y));
    EXPECT_TRUE(ListShown()) << "the corner resizes, it picks nothing";
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(corner.x + 60, corner.y + 50));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(corner.x + 60, corner.y + 50));
    EXPECT_EQ(list.size(), before + QSize(60, 50));
    // The dragged size is both applied and stored, so the next showing reuses it.
    EXPECT_EQ(list.m_rcUserSize.Size(), CSize(before.width() + 60, before.height() + 50));

    Press(Qt::Key_Escape);
    EXPECT_FALSE(ListShown());
    Type(QStringLiteral("o"));
    EXPECT_EQ(list.size(), before + QSize(60, 50));

    // A drag towards the top-left corner is held to the field's width and to the least height
    // computed below.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(list.width() - 2, list.height() - 2));
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(list.width(), edit.width()) << "never narrower than the field";
    EXPECT_EQ(list.height(),
              2 * GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXHTHUMB))
        << "nor lower than the least height";
}

TEST_F(AutoComplete, ArrowAndPageKeysWalkTheListRoundItsEnds)
{
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings(Names(12));
    Type(QStringLiteral("poz"));
    CACListWnd& list = edit.m_wndList;
    ASSERT_EQ(list.m_nSel, -1);
    struct Step
    {
        Qt::Key key;
        int selection;
        int top;
    };
    // With 12 items and 8 rows: Up from no selection goes to the last item, at top 12 − 8 = 4, and
    // Down there wraps to 0. PageDown moves 8 rows, to 8 with top 1, and then stops at 11. PageUp
    // from 11 goes to 3. Home and End jump to the ends.
    const Step steps[] = {
        {Qt::Key_Up, 11, 4},    {Qt::Key_Down, 0, 0}, {Qt::Key_PageDown, 8, 1}, {Qt::Key_PageDown, 11, 4},
        {Qt::Key_PageUp, 3, 3}, {Qt::Key_Home, 0, 0}, {Qt::Key_End, 11, 4},     {Qt::Key_Down, 0, 0},
    };
    for (const Step& step : steps) {
        Press(step.key);
        EXPECT_EQ(list.m_nSel, step.selection) << step.key;
        EXPECT_EQ(list.m_nTop, step.top) << step.key;
        // Each move writes the selected name into the field.
        EXPECT_EQ(edit.GetWindowText(), Names(12)[step.selection]);
    }
    Press(Qt::Key_Left);
    // Left is not taken by the list. It moves the caret from the end of the ten-character name to
    // 9.
    EXPECT_EQ(edit.GetCaretIndex(), Names(12)[0].size() - 1) << "other keys reach the field";
}

TEST_F(AutoComplete, EnterAndEscapeCloseTheListWithoutReachingTheWindow)
{
    struct KeyWatcher : QObject
    {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Counts key presses that reach the parent. The filter passes every event on.
            seen += event->type() == QEvent::KeyPress;
            return false;
        }
    } watcher;
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings({QStringLiteral("alfa")});
    parent.installEventFilter(&watcher);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        Type(QStringLiteral("a"));
        ASSERT_TRUE(ListShown());
        Press(key);
        EXPECT_FALSE(ListShown());
        SetText(QString());
    }
    EXPECT_EQ(watcher.seen, 0);
}

// In mode 16 a key in an empty field opens the whole sorted list without writing anything. Only
// the next Down writes the first item.
TEST_F(AutoComplete, ModeSixteenShowsTheWholeListForAKeyInAnEmptyField)
{
    edit.SetMode(16);
    edit.AddSearchStrings({QStringLiteral("b"), QStringLiteral("a")});
    Press(Qt::Key_Down);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(edit.GetWindowText(), QString()) << "the first key only opens the list";
    Press(Qt::Key_Down);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("a"));
}

TEST_F(AutoComplete, LargeListsScrollAtOnceAndSmallOnesRowByRow)
{
    edit.SetMode(CACEdit::kModeStandard);
    CACListWnd& list = edit.m_wndList;
    QElapsedTimer clock;
    edit.AddSearchStrings(Names(51));
    Type(QStringLiteral("p"));
    clock.start();
    Press(Qt::Key_End);
    // Fifty-one items jump straight to top 43. Moving 42 rows at 10 ms each would take at least
    // 420 ms.
    EXPECT_EQ(list.m_nTop, 51 - 8);
    EXPECT_LT(clock.elapsed(), 42 * 10) << "51 items: no animation, which would take 10 ms a row";

    Press(Qt::Key_Escape);
    edit.AddSearchStrings(Names(50));
    SetText(QString());
    Type(QStringLiteral("p"));
    clock.restart();
    Press(Qt::Key_End);
    EXPECT_EQ(list.m_nTop, 50 - 8);
    // Fifty items scroll row by row, 42 rows to top 42, and this takes at least 420 ms.
    EXPECT_GE(clock.elapsed(), 42 * 10) << "50 items: 10 ms a row";
}

TEST_F(AutoComplete, MovingOverARowSelectsItAndAClickTakesIt)
{
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings(Names(5));
    Type(QStringLiteral("p"));
    CACListWnd& list = edit.m_wndList;
    // The second row below the first visible one, 2 pixels into it. Moving there selects index 2,
    // and a press one row lower takes index 3 and closes the list.
    const int y = list.ClientArea().top + 2 * RowHeight() + 2;
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, y));
    EXPECT_EQ(list.m_nSel, 2);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y + RowHeight()));
    EXPECT_EQ(edit.GetWindowText(), Names(5)[3]);
    EXPECT_FALSE(ListShown());

    SetText(QStringLiteral("p"));
    ASSERT_TRUE(ListShown());
    list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, y));
    EXPECT_FALSE(ListShown()) << "a right click closes the list";
    SetText(QStringLiteral("po"));
    // The bottom pixel row is frame, not an item, so the press closes the list and leaves the text
    // as typed.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, list.height() - 1));
    EXPECT_FALSE(ListShown()) << "so does a press on its frame";
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("po"));
}

TEST_F(AutoComplete, TheListClosesWhenTheFieldLosesFocusOrItsWindowMoves)
{
    edit.SetMode(CACEdit::kModeStandard);
    edit.AddSearchStrings({QStringLiteral("alfa")});
    QLineEdit other(&parent);
    other.setGeometry(10, 200, 100, 22);
    other.show();
    Type(QStringLiteral("a"));
    ASSERT_TRUE(ListShown());
    other.setFocus();
    EXPECT_FALSE(ListShown());

    edit.SetFocus();
    Type(QStringLiteral("l"));
    ASSERT_TRUE(ListShown());
    QTest::qWait(250);
    EXPECT_TRUE(ListShown()) << "nothing moved";
    // After a 30-pixel move of the parent, the list is closed within the wait. Without the move it
    // stays open.
    parent.move(parent.pos() + QPoint(30, 0));
    QTest::qWait(250);
    EXPECT_FALSE(ListShown());

    Type(QStringLiteral("f"));
    ASSERT_TRUE(ListShown());
    // Losing the application's activation closes the list.
    edit.m_wndList.SendMessage(WM_ACTIVATEAPP, FALSE);
    EXPECT_FALSE(ListShown()) << "the application's activation changed";
}

TEST(AutoCompleteSeparators, FindTheWordAroundAPositionAndThePrefixOfThatWordOnly)
{
    SeparatorProbe probe;
    probe.m_strSeparators = QStringLiteral(", ");
    probe.m_chPrefix = QLatin1Char('@');
    struct Case
    {
        QString text;
        int position;
        int left;
        int leftAfterPrefix;
        int right;
        int prefix;
    };
    // Separators are comma and space, and the prefix is '@'. In the third case the caret at 7
    // gives a word start of 6, just after the space, and 7 once the prefix is skipped. The word
    // ends at 8, the end of the text, and 1 reports that the word has the prefix. Position −1
    // gives 0, and 40 behaves like the end of the text.
    const Case cases[] = {
        {QStringLiteral("jan, ola"), 6, 5, 5, 8, 0},  {QStringLiteral("jan, ola"), 1, 0, 0, 3, 0},
        {QStringLiteral("@jan, @o"), 7, 6, 7, 8, 1},  {QStringLiteral("@jan, o"), 6, 6, 6, 7, 0},
        {QStringLiteral("@jan"), 2, 0, 1, 4, 1},      {QStringLiteral("ab"), -1, 0, 0, 2, 0},
        {QStringLiteral("jan, ola"), 40, 5, 5, 8, 0}, {QStringLiteral("@"), 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        probe.m_strText = c.text;
        EXPECT_EQ(probe.FindSepLeftPos(c.position, false), c.left) << c.text.toStdString() << " " << c.position;
        EXPECT_EQ(probe.FindSepLeftPos(c.position, true), c.leftAfterPrefix) << c.text.toStdString();
        EXPECT_EQ(probe.FindSepRightPos(std::max(c.position, 0)), c.right) << c.text.toStdString();
        EXPECT_EQ(probe.FindSepLeftPos2(c.position), c.prefix) << c.text.toStdString();
    }
}

TEST_F(AutoComplete, SeparationModeCompletesOnlyTheWordAtTheCaret)
{
    edit.SetSeparator(QStringLiteral(", "));
    edit.AddSearchStrings({QStringLiteral("ola"), QStringLiteral("olek"), QStringLiteral("jan")});
    // The caret goes after the lone 'o' in the middle word. Typing 'l' makes that word two letters
    // long, and only that word is matched.
    SetText(QStringLiteral("jan, o, kot"));
    edit.GetLineEdit()->setCursorPosition(6);
    Type(QStringLiteral("l"));
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("ola"), QStringLiteral("olek")}));
    Press(Qt::Key_Down);
    // Only the middle word is replaced, and the inserted word is left selected.
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("jan, ola, kot"));
    EXPECT_EQ(edit.GetLineEdit()->selectedText(), QStringLiteral("ola"));
}

TEST_F(AutoComplete, APrefixCharacterIsMatchedShownAndSelectedWithItsWordOnly)
{
    edit.SetSeparator(QStringLiteral(", "), QLatin1Char('@'));
    edit.AddSearchStrings({QStringLiteral("ola"), QStringLiteral("jan")});
    Type(QStringLiteral("o"));
    // With a prefix set, a word typed without it matches nothing.
    EXPECT_TRUE(Shown().isEmpty()) << "items are matched with the prefix in front";
    SetText(QString());
    Type(QStringLiteral("@o"));
    ASSERT_EQ(Shown(), QStringList{QStringLiteral("ola")});
    edit.m_wndList.grab();
    // Grabbing the list paints it, and m_strItem then holds the last row drawn, with the prefix in
    // front.
    EXPECT_EQ(edit.m_wndList.m_strItem, QStringLiteral("@ola")) << "and drawn with it";
    Press(Qt::Key_Down);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("@ola"));
    EXPECT_EQ(edit.GetLineEdit()->selectedText(), QStringLiteral("@ola"));

    // A word without the prefix, matched anywhere: the earlier word's prefix is not selected with it.
    edit.SetMode(CACEdit::kModeSeparation | CACEdit::kModeMatchAnywhere);
    // A comma and a space end the first word, so the next word is matched on its own.
    SetText(QStringLiteral("@jan, "));
    Type(QStringLiteral("l"));
    ASSERT_EQ(Shown(), QStringList{QStringLiteral("ola")});
    Press(Qt::Key_Down);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("@jan, ola"));
    // Only the new word is selected, without the prefix of the earlier word.
    EXPECT_EQ(edit.GetLineEdit()->selectedText(), QStringLiteral("ola"));
}

TEST_F(AutoComplete, BracketModeKeepsTheBracketedPartOnlyWhenBothMarkersAreThere)
{
    edit.SetMode(CACEdit::kModeStandard | CACEdit::kModeBracketed);
    edit.AddSearchStrings({QStringLiteral("Jan Nowak ( jan@example.org )\u00A0")});
    Type(QStringLiteral("ja"));
    Press(Qt::Key_Down);
    // Down writes only the part between the opening and closing markers.
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("jan@example.org"));

    const QString halfOpen = QStringLiteral("Jan ( jan@example.org");
    SetText(halfOpen);
    // The text has an opening marker but no closing one, so Escape leaves it as it is.
    Press(Qt::Key_Escape);
    EXPECT_EQ(edit.GetWindowText(), halfOpen);
    SetText(QStringLiteral("Ola ( ola@example.org )\u00A0"));
    Press(Qt::Key_Return);
    // Return takes the bracketed part from text typed by hand too.
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("ola@example.org"));
}

class AutoCompleteFiles : public AutoComplete
{
protected:
    void SetUp() override
    {
        AutoComplete::SetUp();
        ASSERT_TRUE(folder.isValid());
        root = folder.path() + QLatin1Char('/');
        // Two directories whose names differ only in case, a nested directory in each, and two
        // files beside a dot-file.
        QDir(root).mkpath(QStringLiteral("alpine"));
        QDir(root).mkpath(QStringLiteral("Sub/inner"));
        QDir(root).mkpath(QStringLiteral("sub/lower"));
        Touch(root + QStringLiteral("alpha.txt"));
        Touch(root + QStringLiteral("beta.txt"));
        Touch(root + QStringLiteral(".hidden"));
    }

    QTemporaryDir folder;
    QString root;
};

TEST_F(AutoCompleteFiles, PathModeReadsATypedDirectoryOnceAndOffersItsEntries)
{
    edit.SetMode(CACEdit::kModeFileSystem);
    SetText(root);
    EXPECT_EQ(edit.m_strLastDir, root);
    // Setting the text to the directory reads it and records it in m_strLastDir. Directories end
    // with a slash, the order ignores case, and the dot-file is not offered.
    EXPECT_EQ(Shown(),
              (QStringList{root + "alpha.txt", root + "alpine/", root + "beta.txt", root + "Sub/", root + "sub/"}));
    Touch(root + QStringLiteral("alps.txt"));
    Type(QStringLiteral("al"));
    // The file made after the read is not offered, because the recorded directory is reused.
    EXPECT_EQ(Shown(), (QStringList{root + "alpha.txt", root + "alpine/"})) << "the directory is not read again";
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    // Two Downs reach the directory entry, which is written without its slash.
    EXPECT_EQ(edit.GetWindowText(), root + QStringLiteral("alpine")) << "without its final separator";

    SetText(root + QStringLiteral("Sub/"));
    EXPECT_EQ(Shown(), QStringList{root + "Sub/inner/"});
    SetText(root + QStringLiteral("sub/"));
    EXPECT_EQ(Shown(), QStringList{root + "sub/lower/"}) << "directories differing in case are two";

    SetText(QStringLiteral("/a"));
    // The caret ends up after the second character of the path, and the list stays closed.
    EXPECT_FALSE(ListShown()) << "two characters are too few";
    SetText(root);
    edit.GetLineEdit()->setCursorPosition(2);
    Type(QStringLiteral("x"));
    EXPECT_FALSE(ListShown()) << "the caret is not at the end";
}

TEST_F(AutoCompleteFiles, ARelativePathKeepsTheCaseOfItsFirstLetter)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    edit.SetMode(CACEdit::kModeFileSystem);
    // The current directory is set to the root, so the relative text reads it with the lower-case
    // first letter kept.
    SetText(QStringLiteral("sub/"));
    const QStringList shown = Shown();
    QDir::setCurrent(previous);
    EXPECT_EQ(edit.m_strLastDir, QStringLiteral("sub/"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("sub/lower/")});
}

TEST_F(AutoCompleteFiles, EntriesCanLeaveOutDirectoriesOrFiles)
{
    edit.SetMode(CACEdit::kModeFileSystem | CACEdit::kModeNoDirectories);
    SetText(root);
    EXPECT_EQ(Shown(), (QStringList{root + "alpha.txt", root + "beta.txt"}));
    edit.RemoveSearchAll();
    edit.SetMode(CACEdit::kModeFileSystem | CACEdit::kModeNoFiles);
    // The text moves away and back, so the directory is read again under the new mode.
    SetText(root + QStringLiteral("a"));
    SetText(root);
    EXPECT_EQ(Shown(), (QStringList{root + "alpine/", root + "Sub/", root + "sub/"}));
}

TEST_F(AutoCompleteFiles, StartDirectoryModeOffersBareNamesOfOneDirectory)
{
    edit.SetMode(CACEdit::kModeStartDirectory);
    edit.SetStartDirectory(root);
    // The start directory is read at once, giving the five entries seen in the path test.
    EXPECT_EQ(edit.m_wndList.m_arrAll.size(), 5);
    Type(QStringLiteral("AL"));
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("alpha.txt"), QStringLiteral("alpine/")}));
    Press(Qt::Key_Down);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("alpha.txt"));
    SetText(QString());
    EXPECT_FALSE(ListShown());

    edit.SetStartDirectory(root + QStringLiteral("missing/"));
    // An unreadable directory keeps the five entries read earlier.
    EXPECT_EQ(edit.m_wndList.m_arrAll.size(), 5) << "a directory that cannot be read changes nothing";
}

TEST_F(AutoComplete, AComboBoxCompletesToo)
{
    auto* combo = new QComboBox(&parent);
    combo->setEditable(true);
    combo->setGeometry(10, 60, 200, 24);
    CWnd::SetDlgCtrlID(combo, kFieldId + 2);
    CACEdit field;
    ASSERT_TRUE(field.SubclassDlgItem(kFieldId + 2, &parent));
    field.SetMode(CACEdit::kModeStandard);
    // An editable combo box gives type 2, and the field works through the combo box's own line
    // edit.
    EXPECT_EQ(field.m_nType, 2);
    EXPECT_EQ(field.m_pInnerEdit, combo->lineEdit());
    EXPECT_EQ(field.AddString(QStringLiteral("Pierwsza")), 0);
    QString text;
    // GetLBText answers the length of the text, 8 characters. FindString matches the start
    // ignoring case.
    EXPECT_EQ(field.GetLBText(0, text), 8);
    EXPECT_EQ(field.FindString(-1, QStringLiteral("pie")), 0);
    field.AddSearchStrings({QStringLiteral("alfa"), QStringLiteral("albatros")});
    combo->clearEditText();
    field.SetFocus();
    QTest::keyClicks(combo, QStringLiteral("al"));
    ASSERT_TRUE(field.m_wndList.IsWindowVisible());
    QTest::keyClick(combo, Qt::Key_Down);
    // Case-blind sorting puts the longer word first among the two matches, so one Down writes it.
    EXPECT_EQ(field.GetWindowText(), QStringLiteral("albatros"));
    EXPECT_EQ(combo->currentIndex(), 0) << "the combo box's own list did not move";
    field.ShowDropDown(TRUE);
    // Opening the combo box's own drop-down closes the completion list.
    EXPECT_FALSE(field.m_wndList.IsWindowVisible()) << "its own drop-down closes the list";
    field.ShowDropDown(FALSE);
}
