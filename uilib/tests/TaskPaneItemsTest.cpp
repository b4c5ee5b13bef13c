/*
 * Tests the item types a task pane group can hold: a static text item, an editable field that
 * opens an in-place line edit on hover, and a row of several links on one line. Most tests build
 * on the TaskPane fixture, whose parent window records WM_COMMAND messages. Each one adds a group
 * and its item, then paints once before reading item rectangles or sending mouse messages. Edit
 * tests follow the field's editor pointer and the line edit inside it. Row tests check link
 * placement, hover flags, posted commands and disabling. Ink and StaticHeight support the colour
 * and height checks.
 */
#include "TaskPaneFixture.h"

#include "DirectUIItemEdit.h"
#include "DirectUIItemStatic.h"
#include "DirectUIItems.h"
#include "InPlaceEdit2.h"

#include "Color.h"
#include "Dialog.h"
#include "TestModule.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr UINT kDialogTemplate = 7201;

// The darkest pixel of a rectangle: the colour text was drawn in.
QColor Ink(const QImage& picture, const CRect& rect)
{
    // Starts from white, so a rectangle with no darker pixel answers white. The rectangle's right
    // and bottom edges are exclusive.
    QColor darkest(Qt::white);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (qGray(picture.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = QColor(picture.pixel(x, y));
    return darkest;
}

int StaticHeight(const QString& text)
{
    // Measures a fresh item on an information context for the screen, passing 3 as the pane style.
    // That is the style a new pane reports, as TaskPaneTest checks.
    CDirectUIItemStatic item(text);
    CDC dc;
    dc.CreateInfoDC(nullptr);
    return item.GetItemHeight(&dc, 3, 0);
}

} // namespace

TEST(TaskPaneStatic, IsAsTallAsItsLinesPlusTenPixels)
{
    CDC dc;
    dc.CreateInfoDC(nullptr);
    dc.SelectObject(&TaskPaneFont());
    CRect line(0, 0, 1000, 1000);
    // The line height comes from DT_CALCRECT in the task pane font, so the 10 extra pixels are
    // checked whatever the font size.
    dc.DrawText(QStringLiteral("Wiersz"), &line, DT_CALCRECT);
    EXPECT_EQ(StaticHeight(QStringLiteral("Wiersz")), line.Height() + 10);
    EXPECT_EQ(StaticHeight(QStringLiteral("Wiersz\npierwszy")), 2 * line.Height() + 10);

    CDirectUIItemStatic item(QStringLiteral("Wiersz"));
    EXPECT_EQ(item.GetItemHeight(&dc, 3, 0), line.Height() + 10);
    item.SetText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(item.GetItemHeight(&dc, 3, 0), 3 * line.Height() + 10) << "a new text is measured again";
    // MouseItemIn answers 0 for a static item, even with a null window pointer.
    EXPECT_EQ(item.MouseItemIn(CPoint(), 0, 0, nullptr), 0);
}

class TaskPaneEdit : public TaskPane
{
protected:
    void SetUp() override
    {
        TaskPane::SetUp();
        // The line edit can only report focus inside the active window, so the parent is activated
        // first.
        QApplication::setActiveWindow(&parent);
        pane.AddGroup(QStringLiteral("Dane"));
        pane.AddItemCommand(0, QStringLiteral("Link"), 501);
        // The field gets the pane in its constructor, and AddItem hands it to the group. The
        // fixture only keeps a raw pointer.
        field = new CDirectUIItemEdit(QStringLiteral("stary tekst"), &pane);
        pane.AddItem(0, field);
        Paint();
    }
    // Moving onto the field opens its editor.
    void Enter() { Move(field->rect.left + 5, field->rect.top + 5); }
    void Leave()
    {
        // Moving onto the link added before the field counts as leaving the field.
        const CRect link = pane.groups[0]->items[0]->rect;
        Move(link.left + 2, link.top + 2);
    }
    // Null while no editor is open.
    QLineEdit* Box() const { return field->editor != nullptr ? field->editor->GetLineEdit() : nullptr; }

    CDirectUIItemEdit* field = nullptr;
};

TEST_F(TaskPaneEdit, TheBoxCoversTheFieldWithItsTextSelectedAndTyping)
{
    // The field starts at x 21 like a command link and is one link step tall.
    EXPECT_EQ(field->rect.left, 21);
    EXPECT_EQ(field->rect.Height(), step);
    Enter();
    ASSERT_NE(field->editor, nullptr);
    EXPECT_EQ(pane.hoverItem, field);
    // The editor covers the field's rectangle exactly and is a child of the pane with control id
    // 4001. It starts focused, with the whole text selected.
    EXPECT_EQ(CRect::FromQRect(field->editor->geometry()), field->rect);
    EXPECT_EQ(field->editor->GetDlgCtrlID(), 4001u);
    EXPECT_EQ(field->editor->GetParent(), &pane);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->text(), QStringLiteral("stary tekst"));
    EXPECT_EQ(Box()->selectedText(), QStringLiteral("stary tekst"));
    EXPECT_TRUE(Box()->hasFocus());
    EXPECT_TRUE(Box()->hasFrame());
    CInPlaceEdit2* first = field->editor;
    // Moving within the field must keep the same editor rather than open another.
    Move(field->rect.left + 30, field->rect.top + 5);
    EXPECT_EQ(field->editor, first) << "one box at a time";
}

TEST_F(TaskPaneEdit, TypedTextStaysWhenTheMouseLeavesAndTheBoxDeletesItself)
{
    Enter();
    // The QPointer turns null once the deferred delete runs, which shows how the box goes away.
    QPointer<CInPlaceEdit2> box = field->editor;
    QTest::keyClicks(Box(), QStringLiteral("nowy"));
    // Leaving clears the editor pointer at once and copies the typed text back. The box is only
    // hidden until posted deletions are processed.
    Leave();
    EXPECT_EQ(field->editor, nullptr);
    EXPECT_EQ(field->text, QStringLiteral("nowy"));
    EXPECT_EQ(field->cachedHeight, -1) << "measured again";
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box, nullptr);
}

TEST_F(TaskPaneEdit, EnterAndEscapeNeitherEndNorCancelTheEditingAndDeleteReachesTheBox)
{
    Enter();
    // The whole text starts selected, so Delete empties the box. Escape and Return afterwards must
    // leave both the text and the editor in place.
    QTest::keyClick(Box(), Qt::Key_Delete);
    EXPECT_EQ(Box()->text(), QString()) << "Delete removed the selection";
    QTest::keyClicks(Box(), QStringLiteral("abc"));
    QTest::keyClick(Box(), Qt::Key_Escape);
    QTest::keyClick(Box(), Qt::Key_Return);
    ASSERT_NE(field->editor, nullptr);
    EXPECT_EQ(Box()->text(), QStringLiteral("abc"));
    QTest::keyClick(Box(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Box()->selectedText(), QStringLiteral("abc")) << "Ctrl keys reach the box";
    Leave();
    EXPECT_EQ(field->text, QStringLiteral("abc"));
}

TEST_F(TaskPaneEdit, LosingTheFocusOrTheItemEndsTheEditingWithTheText)
{
    QLineEdit elsewhere(&parent);
    // A second focusable widget under the same parent, below the pane, used to take the focus away
    // from the box.
    elsewhere.setGeometry(0, kPaneHeight, 50, 20);
    elsewhere.show();
    Enter();
    QTest::keyClicks(Box(), QStringLiteral("x"));
    elsewhere.setFocus();
    EXPECT_EQ(field->editor, nullptr);
    EXPECT_EQ(field->text, QStringLiteral("x"));

    Leave();
    Enter();
    ASSERT_NE(field->editor, nullptr);
    QTest::keyClicks(Box(), QStringLiteral("y"));
    // Removing every item while the box is open must also clear the pane's hover item once the
    // deferred deletes have run.
    pane.RemoveAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane.hoverItem, nullptr);
}

TEST(TaskPaneEditInDialog, EnterAndEscapeInTheBoxDoNotCloseTheDialog)
{
    // A dialog built from a registered 320 x 200 template, so that the keys are pressed inside a
    // real dialog.
    RegisterDialogTemplate(TestModule(), kDialogTemplate,
                           DialogTemplate{QSize(320, 200), QStringLiteral("Okno"), 0, QString(), 0, nullptr});
    CDialog dialog(kDialogTemplate, nullptr);
    ASSERT_TRUE(dialog.Create(kDialogTemplate, nullptr));
    dialog.ShowWindow(SW_SHOW);
    QApplication::setActiveWindow(&dialog);
    CWndDirectUI pane;
    pane.Create(CRect(0, 0, 300, 180), &dialog, 100);
    pane.AddGroup(QStringLiteral("Dane"));
    auto* field = new CDirectUIItemEdit(QStringLiteral("tekst"), &pane);
    pane.AddItem(0, field);
    pane.grab();
    pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(field->rect.left + 5, field->rect.top + 5));
    ASSERT_NE(field->editor, nullptr);
    QTest::keyClick(field->editor->GetLineEdit(), Qt::Key_Return);
    QTest::keyClick(field->editor->GetLineEdit(), Qt::Key_Escape);
    // Both keys stay in the box, so the dialog is still shown and the editor is still open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(field->editor, nullptr);
}

class TaskPaneRow : public TaskPane
{
protected:
    void SetUp() override
    {
        TaskPane::SetUp();
        // Row commands carry a QString* in lParam, so the recorder takes ownership of it and keeps
        // the text.
        parent.takesArguments = true;
        pane.AddGroup(QStringLiteral("Kontakty"));
        row = new CDirectUIItems;
        // AddItem answers each link's index in the row, 0 to 2 here.
        EXPECT_EQ(row->AddItem(QStringLiteral("Jeden"), 701, QStringLiteral("pierwszy"), 11), 0);
        EXPECT_EQ(row->AddItem(QStringLiteral("Dwa"), 702, QStringLiteral("drugi"), 12), 1);
        EXPECT_EQ(row->AddItem(QStringLiteral("Trzy"), 703, QStringLiteral("trzeci"), 13), 2);
        pane.AddItem(0, row);
        Paint();
    }

    CDirectUIItems* row = nullptr;
};

TEST_F(TaskPaneRow, LinksShareOneLineWithACommaAndABlankBetweenNeighbours)
{
    const auto& links = row->links;
    CDC dc;
    dc.CreateInfoDC(nullptr);
    dc.SelectObject(&TaskPaneFont());
    CRect separator(0, 0, 1000, 100);
    // The gap between neighbouring links is the width of a comma and a blank in the pane font.
    dc.DrawText(QStringLiteral(", "), &separator, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(links[0].rect.left, 20) << "from the pane's edge, not the row's";
    EXPECT_EQ(links[1].rect.left, links[0].rect.right + separator.Width());
    EXPECT_EQ(links[2].rect.left, links[1].rect.right + separator.Width());
    EXPECT_EQ(links[1].rect.top, links[0].rect.top);
    EXPECT_EQ(links[2].rect.top, links[0].rect.top);
    EXPECT_TRUE(row->HitTest(links[2].rect.TopLeft()));
    EXPECT_FALSE(row->HitTest(CPoint(links[0].rect.right + 1, links[0].rect.top + 1))) << "the separator";
    // The row itself has no command and no image; each link carries its own command id.
    EXPECT_EQ(row->commandId, -1);
    EXPECT_EQ(row->image, -1);
}

TEST_F(TaskPaneRow, HoverFollowsTheRowAsAWhole)
{
    const CRect second = row->links[1].rect;
    Move(second.left + 2, second.top + 2);
    EXPECT_EQ(pane.hoverItem, row);
    // The lowest bit of a link's flags marks hover. It is set on the link under the mouse when the
    // row becomes the hover item, and it stays there while the mouse remains in the row.
    EXPECT_EQ(row->links[1].flags & 1, 1);
    EXPECT_EQ(row->links[0].flags & 1, 0);
    Move(row->links[2].rect.left + 2, second.top + 2);
    EXPECT_EQ(row->links[1].flags & 1, 1) << "moving inside the row changes nothing";
    Move(5, 5);
    EXPECT_EQ(row->links[1].flags & 1, 0);
}

TEST_F(TaskPaneRow, AClickPostsTheLinksCommandWithACopyOfItsArgumentThatOutlivesTheRow)
{
    const CRect second = row->links[1].rect;
    Click(second.left + 2, second.top + 2);
    // The address of the row's own argument, which is compared below with the pointer that arrives
    // in lParam.
    const QString* original = &row->links[1].argument;
    // The row goes before the posted command is read.
    pane.RemoveAll();
    QCoreApplication::processEvents();
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].wParam, 702u);
    // lParam points at a separate copy that the recorder deletes, so the text arrives even though
    // the row is gone.
    EXPECT_NE(parent.commands[0].lParam, reinterpret_cast<LPARAM>(original));
    EXPECT_EQ(parent.commands[0].argument, QStringLiteral("drugi"));
}

TEST_F(TaskPaneRow, ACommandToAReceiverThatWentIsDroppedWithItsArgument)
{
    auto receiver = std::make_unique<CommandRecorder>();
    receiver->Create(QString(), QString(), WS_POPUP, CRect(0, 0, 320, 420), nullptr, 0);
    CWndDirectUI inner;
    inner.Create(CRect(0, 0, 300, 100), receiver.get(), 1);
    inner.AddGroup(QStringLiteral("A"));
    auto* links = new CDirectUIItems;
    // An argument made at run time: the copy posted with the command shares its text, so the link's own argument
    // counts the copies alive (a literal's text is shared with nobody).
    links->AddItem(QStringLiteral("Jeden"), 701, QString::number(701), 0);
    const QString& argument = links->links[0].argument;
    inner.AddItem(0, links);
    inner.grab();
    // isDetached is true while the link's string shares its data with no other QString.
    ASSERT_TRUE(argument.isDetached());
    // Calling MouseItemLUp directly posts the command to the pane's parent, which here is the
    // receiver.
    links->MouseItemLUp(links->links[0].rect.TopLeft(), 0, 0, &inner);
    EXPECT_FALSE(argument.isDetached()) << "a copy waits with the posted command";
    // Taking the pane out of the receiver's children keeps the receiver's destruction from
    // deleting this stack object.
    inner.setParent(nullptr);
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(argument.isDetached()) << "the copy went with the dropped command";
}

TEST_F(TaskPaneRow, DisablingAnswersOnlyForAChangeAndGreysTheLinks)
{
    // EnableItem answers 1 only when the state changes, so a second disable answers 0.
    EXPECT_EQ(row->EnableItem(0), 1);
    EXPECT_EQ(row->EnableItem(0), 0);
    EXPECT_EQ(row->linkFlags, CDirectUIItem::kDisabled);
    const QColor disabledInk = Ink(Paint(), row->links[0].rect);
    // Ink is the darkest pixel of the first link. When disabled, its red and blue lie within 12 of
    // each other. When enabled, blue exceeds red by more than 60.
    EXPECT_LT(std::abs(disabledInk.red() - disabledInk.blue()), 12) << "grey";
    EXPECT_EQ(row->EnableItem(1), 1);
    EXPECT_EQ(row->linkFlags, 0);
    const QColor ink = Ink(Paint(), row->links[0].rect);
    EXPECT_GT(ink.blue() - ink.red(), 60) << "the link colour again";
}
