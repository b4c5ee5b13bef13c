/*
 * Tests the scrolling of a dialog page that is taller in design than its window. The static
 * helpers ScrollBarDelta, WheelDelta and DragOffset turn a scroll code, a wheel turn or a drag
 * into an offset change, limited to 0 through design height minus window height. The page tests
 * send real messages to a COptionsDialog created as a child of a host dialog. They read the result
 * back from the top of the bottom label and the scroll bar position. Further tests check that keys
 * inside the page close nothing and that the page is painted white.
 */
#include "OptionsDialog.h"

#include "Color.h"
#include "ComboBox.h"
#include "TestModule.h"
#include "WheelTurn.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr UINT kPageTemplate = 6001;
constexpr UINT kHostTemplate = 6002;
constexpr UINT kBottomLabel = 1;
constexpr UINT kCheckBox = 2;
constexpr UINT kEdit = 3;
constexpr UINT kChoice = 4;
// The page is 400 high in design, so a window 300 high leaves a scroll range of 100, which most
// page tests use.
constexpr int kDesignHeight = 400;
constexpr int kLabelTop = 350;

// Both templates are registered under fixed numbers in the test module. The page holds a label
// near the bottom, a check box, an edit field and a drop-down with its first entry selected.
void RegisterTemplates()
{
    DialogTemplate page;
    page.size = QSize(300, kDesignHeight);
    page.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL;
    // Builds the page's controls; the label at kLabelTop is the one whose position reveals the
    // scroll offset.
    page.createControls = [](CWnd& window) {
        auto* label = new QLabel(QStringLiteral("Na dole"), &window);
        label->setGeometry(10, kLabelTop, 200, 20);
        CWnd::SetDlgCtrlID(label, kBottomLabel);
        auto* check = new QCheckBox(QStringLiteral("Opcja"), &window);
        check->setGeometry(10, 10, 200, 20);
        CWnd::SetDlgCtrlID(check, kCheckBox);
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(10, 40, 100, 22);
        CWnd::SetDlgCtrlID(edit, kEdit);
        auto* choice = new CComboBox;
        choice->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 70, 160, 92), &window, kChoice);
        choice->AddString(QStringLiteral("Zapytaj"));
        choice->AddString(QStringLiteral("Ignoruj wszystkie"));
        choice->SetCurSel(0);
    };
    RegisterDialogTemplate(TestModule(), kPageTemplate, page);
    DialogTemplate host;
    host.size = QSize(320, 320);
    RegisterDialogTemplate(TestModule(), kHostTemplate, host);
}

// Counts OnOK and OnCancel instead of closing, so a test can see whether a key reached the host.
class HostDialog : public CDialog
{
public:
    HostDialog() : CDialog(kHostTemplate) {}
    int ok = 0;
    int cancel = 0;
    void OnOK() override { ++ok; }
    void OnCancel() override { ++cancel; }
};

struct Page
{
    // Templates are registered before anything is created. The host is created before the page,
    // because the page is created as its child. The final height then fixes the scroll range.
    explicit Page(int height) : page(kPageTemplate, nullptr)
    {
        RegisterTemplates();
        host.Create(kHostTemplate);
        page.Create(kPageTemplate, &host);
        page.MoveWindow(0, 0, 300, height);
        host.ShowWindow(SW_SHOW);
    }
    int LabelTop() const { return page.GetDlgItem(kBottomLabel)->y(); }
    // The code goes in the low word and the thumb position in the high word, as WM_VSCROLL carries
    // them.
    void Scroll(UINT code, int position = 0)
    {
        page.SendMessage(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)));
    }
    // The wheel amount travels in the high word; negative amounts scroll down.
    void Wheel(short delta) { page.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta))); }

    // host is declared before page, so the page is destroyed before the dialog that holds it.
    HostDialog host;
    COptionsDialog page;
};

} // namespace

// The cases fit a line step of a twentieth of the range and a page step of a tenth, neither below
// 5: 100 gives 5 and 10, 300 gives 15 and 30, 40 gives 5 and 5. Steps are cut at the ends, so
// offset 98 moves only 2. The thumb codes move by thumb minus offset, e.g. 20 - 10 = 10. SB_TOP
// and SB_ENDSCROLL report no move.
TEST(ScalableDialog, StepsFollowTheRangeAndStopAtBothEnds)
{
    struct Case
    {
        UINT code;
        int thumb;
        int offset;
        int range;
        bool moves;
        int delta;
    };
    const Case cases[] = {
        {SB_LINEDOWN, 0, 0, 100, true, 5},         {SB_PAGEDOWN, 0, 0, 100, true, 10},
        {SB_LINEDOWN, 0, 0, 300, true, 15},        {SB_PAGEDOWN, 0, 0, 300, true, 30},
        {SB_LINEDOWN, 0, 0, 40, true, 5},          {SB_PAGEDOWN, 0, 0, 40, true, 5},
        {SB_LINEDOWN, 0, 98, 100, true, 2},        {SB_LINEDOWN, 0, 100, 100, false, 0},
        {SB_LINEUP, 0, 0, 100, false, 0},          {SB_LINEUP, 0, 3, 100, true, -3},
        {SB_PAGEUP, 0, 50, 300, true, -30},        {SB_THUMBTRACK, 500, 10, 100, true, 490},
        {SB_THUMBPOSITION, 20, 10, 100, true, 10}, {SB_TOP, 0, 10, 100, false, 0},
        {SB_ENDSCROLL, 0, 10, 100, false, 0},
    };
    for (const Case& c : cases) {
        int delta = 0;
        EXPECT_EQ(CUIScalableDialog::ScrollBarDelta(c.code, c.thumb, c.offset, c.range, &delta), c.moves)
            << "code " << c.code << " offset " << c.offset << " range " << c.range;
        if (c.moves) {
            EXPECT_EQ(delta, c.delta) << "code " << c.code << " offset " << c.offset << " range " << c.range;
        }
    }
}

// Each wheel message moves one page step whatever its size, so -360 on a range of 300 moves 30,
// not 90. Negative means down, while positive and 0 mean up. Steps are cut at both ends, e.g. 120
// at offset 3 moves -3, and a range of 0 never moves.
TEST(ScalableDialog, WheelTakesOneStepPerMessageAndZeroCountsAsUp)
{
    struct Case
    {
        short wheel;
        int offset;
        int range;
        bool moves;
        int delta;
    };
    const Case cases[] = {
        {-120, 0, 100, true, 10}, {-360, 0, 300, true, 30}, {-1, 95, 100, true, 5}, {120, 0, 100, false, 0},
        {0, 20, 100, true, -10},  {0, 0, 100, false, 0},    {-120, 0, 0, false, 0}, {120, 3, 40, true, -3},
    };
    for (const Case& c : cases) {
        int delta = 0;
        EXPECT_EQ(CUIScalableDialog::WheelDelta(c.wheel, c.offset, c.range, &delta), c.moves) << c.wheel;
        if (c.moves) {
            EXPECT_EQ(delta, c.delta) << c.wheel << " at " << c.offset;
        }
    }
    // The drag cases fit the starting offset plus how far the pointer rose, kept within 0 through
    // the range. From offset 10, a pointer going from 50 to 40 gives 20, and one going from 100 to
    // 0 at offset 90 stops at 100.
    EXPECT_EQ(CUIScalableDialog::DragOffset(10, 50, 40, 100), 20);
    EXPECT_EQ(CUIScalableDialog::DragOffset(10, 0, 100, 100), 0);
    EXPECT_EQ(CUIScalableDialog::DragOffset(90, 100, 0, 100), 100);
}

TEST(ScalableDialog, AShortWindowScrollsItsContentAndTheBarFollows)
{
    // A window of 300 against a design of 400 gives a range of 100, so a line moves 5 and a wheel
    // turn moves 10.
    Page page(300);
    page.Scroll(SB_LINEDOWN);
    EXPECT_EQ(page.LabelTop(), kLabelTop - 5);
    EXPECT_EQ(page.page.GetScrollPos(SB_VERT), 5);
    page.Wheel(-120);
    EXPECT_EQ(page.LabelTop(), kLabelTop - 15);
    EXPECT_EQ(page.page.GetScrollPos(SB_VERT), 15);
    page.Scroll(SB_THUMBTRACK, 100);
    EXPECT_EQ(page.LabelTop(), kLabelTop - 100);
    page.Scroll(SB_LINEDOWN);
    EXPECT_EQ(page.LabelTop(), kLabelTop - 100) << "line down at the full range changes nothing";
    EXPECT_TRUE(page.page.IsScrollBarEnabled(SB_VERT));
}

TEST(ScalableDialog, AWindowAsTallAsItsDesignNeverScrollsAndShowsTheBarDisabled)
{
    // A window taller than the design has a range of 0, so no message moves the content, yet the
    // page keeps its WS_VSCROLL style.
    Page page(kDesignHeight + 50);
    page.Scroll(SB_LINEDOWN);
    page.Scroll(SB_PAGEDOWN);
    page.Wheel(-120);
    EXPECT_EQ(page.LabelTop(), kLabelTop);
    EXPECT_TRUE(page.page.GetStyle() & WS_VSCROLL);
    EXPECT_FALSE(page.page.IsScrollBarEnabled(SB_VERT));
}

TEST(ScalableDialog, ASizeChangeKeepsTheOffsetInTheNewRangeAndTheBarShowsIt)
{
    Page page(300);
    page.Scroll(SB_THUMBPOSITION, 100);
    ASSERT_EQ(page.LabelTop(), kLabelTop - 100);

    // Height 350 gives a range of 50, so offset 100 is pulled back to 50. Height 320 gives a range
    // of 80, which leaves 50 alone, and height 500 gives a range of 0.
    page.page.MoveWindow(0, 0, 300, 350);
    EXPECT_EQ(page.LabelTop(), kLabelTop - 50) << "the content comes back to the end of the shorter range";
    EXPECT_EQ(page.page.GetScrollPos(SB_VERT), 50);

    page.page.MoveWindow(0, 0, 300, 320);
    EXPECT_EQ(page.LabelTop(), kLabelTop - 50) << "an offset inside the range stays";
    EXPECT_EQ(page.page.GetScrollPos(SB_VERT), 50);

    page.page.MoveWindow(0, 0, 300, 500);
    EXPECT_EQ(page.LabelTop(), kLabelTop);
    EXPECT_EQ(page.page.GetScrollPos(SB_VERT), 0);
}

TEST(ScalableDialog, TheWheelOverADropDownWithoutTheFocusScrollsThePageAndKeepsTheChoice)
{
    Page page(300);
    auto* choice = dynamic_cast<CComboBox*>(page.page.GetDlgItem(kChoice));
    ASSERT_NE(choice, nullptr);
    // As from the window system: what the drop-down ignores goes on to the page.
    TurnWheelDown(choice);
    EXPECT_EQ(choice->GetCurSel(), 0);
    // One page step of 10 on the range of 100.
    EXPECT_EQ(page.LabelTop(), kLabelTop - 10);
}

TEST(ScalableDialog, DraggingMovesTheContentWithThePointerWithinTheRange)
{
    Page page(300);
    // Pressing at y 200 and moving to 160 raises the pointer by 40, so the offset becomes 40.
    page.page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 200));
    page.page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 160));
    EXPECT_EQ(page.LabelTop(), kLabelTop - 40);
    EXPECT_EQ(page.page.GetScrollPos(SB_VERT), 40);
    page.page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 0));
    EXPECT_EQ(page.LabelTop(), kLabelTop - 100) << "the drag stops at the range";
    page.page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 400));
    EXPECT_EQ(page.LabelTop(), kLabelTop) << "and at 0";
    page.page.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 400));
    page.page.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    EXPECT_EQ(page.LabelTop(), kLabelTop) << "after the release the pointer moves nothing";
}

// Return and Escape in the page's edit field must reach neither the host's OnOK nor its OnCancel,
// and the page stays visible.
TEST(OptionsDialog, EnterAndEscapeInsideAPageCloseNothing)
{
    Page page(300);
    auto* edit = qobject_cast<QLineEdit*>(page.page.GetDlgItem(kEdit));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(page.page.IsWindowVisible());
    EXPECT_EQ(page.host.ok, 0);
    EXPECT_EQ(page.host.cancel, 0);
}

TEST(OptionsDialog, ThePageAndEveryControlOnItArePaintedOnWhite)
{
    Page page(kDesignHeight);
    // The sample points sit beside the texts of the check box and the label, where each control's
    // own background shows.
    const QImage picture = page.page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(250, 200)), white) << "the page";
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(200, 20)), white) << "beside the check box's text";
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(200, kLabelTop + 10)), white) << "beside the label's text";
    EXPECT_EQ(page.page.GetDlgItem(kCheckBox)->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(page.page.GetDlgItem(kEdit)->palette().color(QPalette::Base), QColor(Qt::white));
}
