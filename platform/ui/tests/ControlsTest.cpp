/*
 * Tests for the button, static, tooltip, menu and icon layers built on Qt widgets, and for how the
 * window layer routes messages between a window and its Qt control. The helper windows in the
 * anonymous namespace record what reaches them. NoticeParent logs each WM_COMMAND as an id and
 * code pair, and its subclasses add counters for mouse, colour, enable and size messages. A
 * typical test creates a parent and creates the control as its child with an id. It often shows
 * the parent and waits for activation so that synthetic Qt input is delivered, then sends input
 * and checks the notices, check states or grabbed pixels.
 */
#include "Button.h"
#include "Color.h"
#include "Dialog.h"
#include "Icon.h"
#include "Menu.h"
#include "Static.h"
#include "PaintDC.h"
#include "ToolTipCtrl.h"
#include "WheelTurn.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Records the notices its controls send.
class NoticeParent : public CWnd
{
public:
    // A top-level popup of 300 by 300 pixels with no parent, an empty class and an empty title,
    // into which the tests place child controls.
    NoticeParent() { Create(QString(), QString(), WS_POPUP, CRect(0, 0, 300, 300), nullptr, 0); }
    void Show()
    {
        // Activation matters because QTest key clicks go to the focused widget of the active
        // window.
        ShowWindow(SW_SHOW);
        activateWindow();
        // The result of the wait is not checked, so a window that never becomes active does not
        // fail the test at this point.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(this);
    }
    // Counts the logged notices whose code matches, whatever the control id; for example, {1,
    // BN_CLICKED} and {2, BN_CLICKED} give 2 for BN_CLICKED.
    int Count(UINT code) const
    {
        int count = 0;
        for (const auto& notice : notices)
            count += notice.second == code;
        return count;
    }
    // Each entry is the control id from the low word of wParam and the notification code from the
    // high word, kept in arrival order.
    std::vector<std::pair<UINT, UINT>> notices;

protected:
    // lParam is ignored, so a command that names no child is logged the same way as one from a
    // control, and TRUE marks it handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        notices.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

// Takes its own reflected BN_CLICKED and counts it; returning TRUE keeps that click from reaching
// the parent, and every other reflected message goes to CButton.
class KeepingButton : public CButton
{
public:
    int reflected = 0;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            ++reflected;
            return TRUE;
        }
        return CButton::OnChildNotify(message, wParam, lParam, result);
    }
};

// Turns a left press into a right press on its way in.
class SwappingWnd : public CWnd
{
public:
    std::vector<UINT> received;
    // The message is changed in place and FALSE lets dispatch go on, so a left press arrives at
    // OnRButtonDown.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_LBUTTONDOWN)
            msg->message = WM_RBUTTONDOWN;
        return FALSE;
    }

protected:
    void OnLButtonDown(UINT, CPoint) override { received.push_back(WM_LBUTTONDOWN); }
    void OnRButtonDown(UINT, CPoint) override { received.push_back(WM_RBUTTONDOWN); }
};

// A button whose handlers keep presses from the Qt button until told to pass them on, or that paints itself.
class HandlingButton : public CButton
{
public:
    // When false, OnLButtonDown swallows the press, so the Qt button never sees it and no
    // BN_CLICKED follows.
    bool passPresses = false;
    bool paintsItself = false;
    // Counts every left press, whether or not it was passed on.
    int presses = 0;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override
    {
        ++presses;
        if (passPresses)
            CButton::OnLButtonDown(flags, point);
    }
    // When paintsItself is set, the base painting is replaced by a solid fill of the client
    // rectangle, which the painting test looks for at the button's centre.
    void OnPaint() override
    {
        if (!paintsItself) {
            CButton::OnPaint();
            return;
        }
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0xC0, 0x20, 0x20));
    }
};

// Records the mouse messages that reach it.
class MouseParent : public NoticeParent
{
public:
    int rightPresses = 0;
    int wheels = 0;

protected:
    // Counts right presses that reach the parent; the tests expect none from a button.
    void OnRButtonDown(UINT, CPoint) override { ++rightPresses; }
    // Returning TRUE marks the wheel turn as handled by the parent.
    BOOL OnMouseWheel(UINT, short, CPoint) override
    {
        ++wheels;
        return TRUE;
    }
};

// Answers every static's colour request with its brush (hollow when null) and a text colour.
class ColouringParent : public NoticeParent
{
public:
    // Returned from OnCtlColor unless hollow is set; OnEraseBkgnd fills with a different colour,
    // so a grab shows which of the two is visible.
    CBrush brush{RGB(0x20, 0x60, 0x30)};
    bool hollow = false;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, RGB(0x10, 0x10, 0x90));
        return TRUE;
    }
    // Every request gets the same text colour; the control and the kind are ignored.
    HBRUSH OnCtlColor(CDC* dc, QWidget*, UINT) override
    {
        dc->SetTextColor(RGB(0xF0, 0xE0, 0x10));
        return hollow ? static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)) : &brush;
    }
};

// Logs each WM_ENABLE argument in order and counts WM_SIZE, so the tests can check that these are
// sent only when something really changes.
class EnableCounter : public CWnd
{
public:
    std::vector<BOOL> enables;
    int sizes = 0;

protected:
    void OnEnable(BOOL enable) override { enables.push_back(enable); }
    void OnSize(UINT, int, int) override { ++sizes; }
};

} // namespace

// Covers three steps: a press and release that end outside the button, then three separate ways of
// clicking it, then toggling an automatic check box.
TEST(ButtonControl, ClicksWhenReleasedOverItselfAndTicksAnAutomaticCheckBox)
{
    NoticeParent parent;
    CButton push;
    CButton check;
    ASSERT_TRUE(push.Create(QStringLiteral("Przycisk"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 40),
                            &parent, 1));
    ASSERT_TRUE(check.Create(QStringLiteral("Pole"), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 50, 110, 70),
                             &parent, 2));
    parent.Show();

    push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(push.GetState() & BST_PUSHED);
    // x = 500 lies beyond the 100-pixel-wide button, so the pushed look is dropped while the
    // button is still held down.
    push.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 5));
    EXPECT_FALSE(push.GetState() & BST_PUSHED) << "released look while the pointer is outside";
    push.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_TRUE(parent.notices.empty()) << "released outside: no click";

    // A mouse click, the Space key and BM_CLICK each give one BN_CLICKED, which makes the count of
    // 3.
    QTest::mouseClick(&push, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(&push, Qt::Key_Space);
    push.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.Count(BN_CLICKED), 3);

    QTest::mouseClick(&check, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    QTest::mouseClick(&check, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    // SetCheck is accepted on a push button but leaves GetCheck unchecked.
    push.SetCheck(BST_CHECKED);
    EXPECT_EQ(push.GetCheck(), BST_UNCHECKED) << "a push button has no check state";
}

TEST(ButtonControl, EachTypeIsTheQtButtonMadeForItAndAChangedTypeMakesItAnew)
{
    struct Case
    {
        DWORD type;
        const char* qtClass;
        bool isDefault;
        bool triState;
    };
    // Each row maps a button style to the Qt class expected for it and to the default and
    // tri-state flags that class must carry.
    const Case cases[] = {
        {BS_PUSHBUTTON, "QPushButton", false, false},       {BS_DEFPUSHBUTTON, "QPushButton", true, false},
        {BS_CHECKBOX, "QCheckBox", false, false},           {BS_AUTOCHECKBOX, "QCheckBox", false, false},
        {BS_AUTO3STATE, "QCheckBox", false, true},          {BS_RADIOBUTTON, "QRadioButton", false, false},
        {BS_AUTORADIOBUTTON, "QRadioButton", false, false},
    };
    NoticeParent parent;
    for (const Case& test : cases) {
        CButton button;
        ASSERT_TRUE(
            button.Create(QStringLiteral("Napis"), WS_CHILD | WS_VISIBLE | test.type, CRect(0, 0, 80, 20), &parent, 5));
        QWidget* control = button.GetControl();
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->inherits(test.qtClass)) << test.type;
        EXPECT_EQ(qobject_cast<QAbstractButton*>(control)->text(), QStringLiteral("Napis"));
        // Only push buttons and check boxes carry these flags, so radio rows skip both checks.
        if (auto* push = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(push->isDefault(), test.isDefault) << test.type;
        }
        if (auto* check = qobject_cast<QCheckBox*>(control)) {
            EXPECT_EQ(check->isTristate(), test.triState) << test.type;
        }
    }

    // An owner-drawn button still gets a QAbstractButton, but one that is none of the three
    // standard classes.
    CButton owner;
    owner.Create(QStringLiteral("Własny"), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 80, 20), &parent, 6);
    auto* drawn = qobject_cast<QAbstractButton*>(owner.GetControl());
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(drawn->inherits("QPushButton") || drawn->inherits("QCheckBox") || drawn->inherits("QRadioButton"));

    // Changing the style builds a new Qt control; text set afterwards lands on the new control,
    // and the id stays with the CButton.
    owner.SetButtonStyle(BS_AUTOCHECKBOX);
    owner.SetWindowText(QStringLiteral("Pole"));
    auto* check = qobject_cast<QCheckBox*>(owner.GetControl());
    ASSERT_NE(check, nullptr) << "the new type made a check box";
    EXPECT_EQ(check->text(), QStringLiteral("Pole"));
    EXPECT_EQ(parent.GetDlgItem(6), &owner) << "the window, not its control, has the id";
}

TEST(ButtonControl, ClicksMoveTheCheckStateOfAutomaticTypesOnly)
{
    struct Case
    {
        DWORD type;
        std::vector<int> checks;
    };
    // Each row lists GetCheck after each of three clicks: manual types stay at 0, the automatic
    // check box goes 1, 0, 1, automatic three-state goes 1, 2, 0, and an automatic radio stays at
    // 1 once chosen.
    const Case cases[] = {
        {BS_CHECKBOX, {0, 0, 0}},    {BS_AUTOCHECKBOX, {1, 0, 1}},    {BS_AUTO3STATE, {1, 2, 0}},
        {BS_RADIOBUTTON, {0, 0, 0}}, {BS_AUTORADIOBUTTON, {1, 1, 1}},
    };
    for (const Case& test : cases) {
        // Each case gets a fresh parent, so Count sees only the three clicks of that case.
        NoticeParent parent;
        CButton button;
        button.Create(QStringLiteral("Opcja"), WS_CHILD | WS_VISIBLE | test.type, CRect(10, 10, 110, 30), &parent, 3);
        parent.Show();
        std::vector<int> checks;
        for (size_t i = 0; i < test.checks.size(); ++i) {
            QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
            checks.push_back(button.GetCheck());
        }
        EXPECT_EQ(checks, test.checks) << test.type;
        EXPECT_EQ(parent.Count(BN_CLICKED), 3) << "every click is told, whatever the type";
        button.SetCheck(BST_CHECKED);
        button.SetCheck(BST_UNCHECKED);
        EXPECT_EQ(button.GetCheck(), BST_UNCHECKED) << "the program unchecks any type " << test.type;
    }

    NoticeParent parent;
    CButton manual;
    // A manual three-state box set to indeterminate shows it as Qt::PartiallyChecked.
    manual.Create(QStringLiteral("Ręczne"), WS_CHILD | WS_VISIBLE | BS_3STATE, CRect(10, 10, 110, 30), &parent, 4);
    manual.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(manual.GetCheck(), BST_INDETERMINATE);
    EXPECT_EQ(qobject_cast<QCheckBox*>(manual.GetControl())->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(parent.notices.empty()) << "setting the state is no click";
}

TEST(ButtonControl, QtTellsAssistiveToolsWhatEachButtonIs)
{
    struct Case
    {
        DWORD type;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, QAccessible::Button},
        {BS_OWNERDRAW, QAccessible::Button},
        {BS_AUTOCHECKBOX, QAccessible::CheckBox},
        {BS_AUTORADIOBUTTON, QAccessible::RadioButton},
    };
    NoticeParent parent;
    for (const Case& test : cases) {
        CButton button;
        button.Create(QStringLiteral("Wyślij"), WS_CHILD | WS_VISIBLE | test.type, CRect(0, 0, 80, 20), &parent, 7);
        // The interface is asked for the Qt control, because that is the object that assistive
        // tools see.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button.GetControl());
        ASSERT_NE(accessible, nullptr) << test.type;
        EXPECT_EQ(accessible->role(), test.role) << test.type;
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Wyślij")) << test.type;
    }
}

TEST(WindowControl, TheWindowsHandlersSeeItsControlsInputFirstAndDefaultHandsItOn)
{
    NoticeParent parent;
    HandlingButton button;
    button.Create(QStringLiteral("Dalej"), WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 8);
    parent.Show();
    QWidget* control = button.GetControl();
    // Input that the window system gives the control, and input given to the window.
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The same click sent to the CButton window rather than to its control.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Both presses, whichever widget received them, went through the window's OnLButtonDown.
    EXPECT_EQ(button.presses, 2);
    EXPECT_TRUE(parent.notices.empty()) << "a handler that does not pass the press on keeps the click away";

    // The handler now calls the base, so both presses reach the Qt button and each gives a click.
    button.passPresses = true;
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.presses, 4);
    EXPECT_EQ(parent.Count(BN_CLICKED), 2);
}

TEST(WindowControl, WhatTheControlLeavesGoesNoFurtherExceptTheWheel)
{
    MouseParent parent;
    CButton button;
    button.Create(QStringLiteral("Przycisk"), WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 9);
    parent.Show();
    QWidget* control = button.GetControl();
    // A right click is sent three ways: through the control, through the window, and as a direct
    // WM_RBUTTONDOWN.
    QTest::mouseClick(control, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    button.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(parent.rightPresses, 0) << "a button's right clicks are its own";

    // The wheel is the exception: an unused turn is passed on to the parent once.
    TurnWheelDown(control);
    EXPECT_EQ(parent.wheels, 1) << "a turn of the wheel the button does not use goes on to the parent";
}

TEST(WindowControl, AWindowThatPaintsItselfPaintsInPlaceOfItsControl)
{
    NoticeParent parent;
    HandlingButton button;
    button.Create(QStringLiteral("Przycisk"), WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 10);
    parent.Show();
    // Samples pixel (50, 15), the middle of the 100 by 30 button, from a fresh grab on each call,
    // so the result follows the current OnPaint.
    const auto centre = [&button] {
        return ColorRefFromArgb(button.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(50, 15));
    };
    EXPECT_NE(centre(), RGB(0xC0, 0x20, 0x20)) << "Qt paints the button";
    button.paintsItself = true;
    EXPECT_EQ(centre(), RGB(0xC0, 0x20, 0x20));
}

TEST(WindowControl, FocusPointAndIdQueriesAnswerTheWindowNotItsControl)
{
    NoticeParent parent;
    CButton first;
    CButton second;
    first.Create(QStringLiteral("Pierwszy"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 110, 40), &parent, 11);
    second.Create(QStringLiteral("Drugi"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 50, 110, 80), &parent, 12);
    parent.Show();
    // GetFocus and the BST_FOCUS state report the CButton, not its Qt control.
    first.SetFocus();
    EXPECT_EQ(GetFocus(), &first);
    EXPECT_TRUE(first.GetState() & BST_FOCUS);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), &second) << "Qt moves the focus with Tab";
    // With only two tab stops, the item after the second wraps round to the first.
    EXPECT_EQ(parent.GetNextDlgTabItem(&second), &first);

    // (50, 15) is inside the second button; it is turned into screen coordinates, and
    // WindowFromPoint must answer with the CButton.
    CPoint point(50, 15);
    second.ClientToScreen(&point);
    EXPECT_EQ(WindowFromPoint(point), &second);
    EXPECT_EQ(parent.GetDlgItem(12), &second);
}

TEST(ButtonControl, ADoubleClickIsASecondPressExceptOnAnOwnerDrawnButton)
{
    NoticeParent parent;
    CButton push;
    CButton owner;
    push.Create(QStringLiteral("A"), WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 1);
    owner.Create(QStringLiteral("B"), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 50, 110, 80), &parent, 2);
    parent.Show();
    // Each button gets a click, then a double click, then a release, in that order.
    for (CButton* button : {&push, &owner}) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseDClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    // The push button reports every click as BN_CLICKED, while the owner-drawn button reports the
    // second click as BN_DOUBLECLICKED.
    const std::vector<std::pair<UINT, UINT>> expected = {
        {1, BN_CLICKED}, {1, BN_CLICKED}, {2, BN_CLICKED}, {2, BN_DOUBLECLICKED}};
    EXPECT_EQ(parent.notices, expected);
}

TEST(ButtonControl, EnterInADialogClicksTheFocusedButton)
{
    CDialog dialog;
    // Registers an empty 200 by 100 template with no controls under id 5801, keyed to the module
    // found from GetMessagePos's address, so that Create(5801) can find it.
    RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&GetMessagePos)), 5801,
                           DialogTemplate{QSize(200, 100), QStringLiteral("Okno"), 0, QString(), 0, nullptr});
    ASSERT_TRUE(dialog.Create(5801));
    KeepingButton button;
    // The button is added after the dialog is created, with id 77 and a tab stop.
    button.Create(QStringLiteral("Dalej"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 100, 40), &dialog, 77);
    dialog.ShowWindow(SW_SHOW);
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    button.SetFocus();
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(button.reflected, 1) << "the click reached the button's own reflected handler";
    EXPECT_TRUE(dialog.isVisible()) << "and was kept from the dialog, so it did not close";
}

TEST(WindowLayer, ACommandWhoseLParamIsNoChildReachesTheParentUntouched)
{
    NoticeParent parent;
    int record = 0;
    // lParam points to a local int rather than a window, and 12345 below is not a child either;
    // both commands must still reach OnCommand with their ids and code 0.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(9, 0), reinterpret_cast<LPARAM>(&record));
    PostMessage(&parent, WM_COMMAND, MAKEWPARAM(10, 0), 12345);
    // The posted command is queued and only arrives once events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(parent.notices, (std::vector<std::pair<UINT, UINT>>{{9, 0}, {10, 0}}));
}

TEST(WindowLayer, APreTranslationThatChangesTheMessageDeliversTheChangedOne)
{
    SwappingWnd window;
    window.Create(QString(), QString(), WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(window.received, std::vector<UINT>{WM_RBUTTONDOWN});
    // GetMessagePos packs the screen x and y of the last message into its low and high words, and
    // these must match the global position of the press.
    const DWORD position = GetMessagePos();
    EXPECT_EQ(CPoint(GET_X_LPARAM(position), GET_Y_LPARAM(position)), CPoint(window.mapToGlobal(QPoint(5, 5))));
}

TEST(WindowLayer, EnableWindowSendsWmEnableOnlyWhenTheStateChanges)
{
    EnableCounter window;
    window.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0);
    // The window starts enabled, so enabling it sends nothing; the first disable sends FALSE, the
    // repeat sends nothing, and re-enabling sends TRUE.
    window.EnableWindow(TRUE);
    window.EnableWindow(FALSE);
    window.EnableWindow(FALSE);
    window.EnableWindow(TRUE);
    EXPECT_EQ(window.enables, (std::vector<BOOL>{FALSE, TRUE}));
}

TEST(WindowLayer, ShowingAWindowDoesNotRepeatItsSize)
{
    EnableCounter window;
    window.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0);
    // The baseline counts whatever Create sent; showing must add nothing, and widening from 50 to
    // 60 must add exactly one.
    const int created = window.sizes;
    window.ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.sizes, created);
    window.MoveWindow(0, 0, 60, 50);
    EXPECT_EQ(window.sizes, created + 1);
}

TEST(WindowLayer, SubclassingTakesThePlaceOfATemplatesControl)
{
    NoticeParent parent;
    // A plain QLabel with id 31 stands in for a control made from a template.
    auto* label = new QLabel(QStringLiteral("Etykieta"), &parent);
    label->setGeometry(5, 6, 70, 20);
    CWnd::SetDlgCtrlID(label, 31);
    QPointer<QLabel> placeholder(label);
    CStatic text;
    // No child has id 32, so nothing is subclassed.
    EXPECT_FALSE(text.SubclassDlgItem(32, &parent));
    // Subclassing deletes the label (the QPointer becomes null), and the CStatic takes over its
    // id, text and geometry.
    ASSERT_TRUE(text.SubclassDlgItem(31, &parent));
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(parent.GetDlgItem(31), &text);
    EXPECT_EQ(text.GetWindowText(), QStringLiteral("Etykieta"));
    EXPECT_EQ(text.geometry(), QRect(5, 6, 70, 20));
    EXPECT_TRUE(text.GetSafeHwnd() != nullptr);
    // A second subclass of the same id is refused.
    EXPECT_FALSE(text.SubclassDlgItem(31, &parent)) << "a window subclasses once";
}

TEST(StaticControl, IsALabelShowingItsTextByItsStyle)
{
    struct Case
    {
        QString text;
        DWORD style;
        QString shown;
        Qt::Alignment alignment;
    };
    // A single '&' marks a mnemonic and is dropped, '&&' shows one '&', SS_NOPREFIX keeps the text
    // as written, and a trailing '&' is dropped; each SS_ alignment maps to its Qt horizontal
    // flag.
    const Case cases[] = {
        {QStringLiteral("&Plik && zapis"), SS_LEFT, QStringLiteral("Plik & zapis"), Qt::AlignLeft},
        {QStringLiteral("&Plik && zapis"), SS_LEFT | SS_NOPREFIX, QStringLiteral("&Plik && zapis"), Qt::AlignLeft},
        {QStringLiteral("Środek"), SS_CENTER, QStringLiteral("Środek"), Qt::AlignHCenter},
        {QStringLiteral("Prawo&"), SS_RIGHT, QStringLiteral("Prawo"), Qt::AlignRight},
    };
    NoticeParent parent;
    for (const Case& test : cases) {
        CStatic text;
        ASSERT_TRUE(text.Create(test.text, WS_CHILD | WS_VISIBLE | test.style, CRect(0, 0, 120, 40), &parent));
        auto* label = qobject_cast<QLabel*>(text.GetControl());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), test.shown);
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, test.alignment) << test.text.toStdString();
        EXPECT_TRUE(label->wordWrap());
    }

    CStatic changing;
    changing.Create(QStringLiteral("Przed"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 40), &parent);
    // The same prefix rule applies when the text is changed later.
    changing.SetWindowText(QStringLiteral("&Po"));
    EXPECT_EQ(qobject_cast<QLabel*>(changing.GetControl())->text(), QStringLiteral("Po"));
}

TEST(StaticControl, ShowsItsTextOnTheBrushAndInTheColourItsParentAnswers)
{
    ColouringParent parent;
    CStatic text;
    text.Create(QStringLiteral("Tekst"), WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent);
    parent.Show();
    // Samples the parent's grab, so the static is seen over whatever the parent painted underneath
    // it.
    const auto shownAt = [&](int x, int y) { return ColorRefFromArgb(parent.grab().toImage().pixel(x, y)); };
    // (100, 35) lies inside the static (10..110, 10..40) near its lower right corner, away from
    // the text.
    EXPECT_EQ(shownAt(100, 35), RGB(0x20, 0x60, 0x30)) << "the brush fills the static";
    EXPECT_EQ(qobject_cast<QLabel*>(text.GetControl())->palette().color(QPalette::WindowText),
              QColor(0xF0, 0xE0, 0x10));
    // Looks for any pixel in the answered text colour within the top-left 60 by 20 pixels of the
    // static's own grab.
    bool textColourShown = false;
    const QImage shown = text.grab().toImage();
    for (int x = 0; x < 60 && !textColourShown; ++x)
        for (int y = 0; y < 20 && !textColourShown; ++y)
            textColourShown = ColorRefFromArgb(shown.pixel(x, y)) == RGB(0xF0, 0xE0, 0x10);
    EXPECT_TRUE(textColourShown) << "the label draws the text in the answered colour";

    // With a hollow brush and a repaint, the parent's erase colour must show through at the same
    // point.
    parent.hollow = true;
    text.Invalidate();
    EXPECT_EQ(shownAt(100, 35), RGB(0x10, 0x10, 0x90)) << "a hollow brush leaves the parent showing";
}

TEST(MenuHandles, SubMenusGoWithTheirMenu)
{
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    EXPECT_TRUE(AppendMenu(menu, MF_STRING, 5, QStringLiteral("Jeden")));
    EXPECT_TRUE(AppendMenu(menu, MF_SEPARATOR, 0));
    // For MF_POPUP the id argument carries the submenu handle.
    EXPECT_TRUE(AppendMenu(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(sub), QStringLiteral("Dalej")));
    // A popup entry with a null submenu is refused, so the count stays at 3.
    EXPECT_FALSE(AppendMenu(menu, MF_POPUP, 0, QStringLiteral("Nic")));
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
    // The separator's id is 0, and the popup entry reports -1 cast to UINT.
    EXPECT_EQ(GetMenuItemID(menu, 1), 0u);
    EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(menu, 2), sub);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    // An index past the end gives null, as a non-popup entry does.
    EXPECT_EQ(GetSubMenu(menu, 9), nullptr);
    QPointer<QMenu> watched(sub);
    // Destroying the menu also destroys its submenu, which the QPointer observes.
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(TrackPopupMenu(nullptr, TPM_RETURNCMD, 0, 0, 0, nullptr));
}

TEST(IconHandles, TheMaskMarksTheTransparentPixelsAndHidesThemAgain)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // One opaque pixel in an 8 by 8 image that is otherwise fully transparent.
    picture.setPixel(2, 3, qRgb(10, 200, 30));
    HICON icon = CreateIconFromImage(picture);
    EXPECT_EQ(GetIconSize(icon), CSize(8, 8));
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    // The test takes ownership of both bitmaps handed out by GetIconInfo and deletes them at scope
    // end.
    const std::unique_ptr<CBitmap> color(info.hbmColor);
    const std::unique_ptr<CBitmap> mask(info.hbmMask);
    // The hotspot x is 4, half of the 8-pixel width.
    EXPECT_EQ(info.xHotspot, 4u);
    const QImage maskPixels = mask->Image().convertToFormat(QImage::Format_ARGB32);
    // The mask is white where the icon is transparent and black where it is opaque.
    EXPECT_EQ(maskPixels.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(maskPixels.pixel(2, 3), 0xFF000000u);

    // An opaque colour bitmap with that mask gives back the same transparency.
    color->Image().fill(Qt::black);
    // Rebuilt from an all-black colour bitmap, the icon's transparency can only come from the
    // mask.
    HICON rebuilt = CreateIconIndirect(&info);
    const QImage pixels = rebuilt->pixmap(8, 8).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(pixels.pixel(2, 3), 0xFF000000u);
    DestroyIcon(icon);
    DestroyIcon(rebuilt);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

TEST(ToolTips, LongTextsBreakIntoLinesNoWiderThanTheMaximum)
{
    CToolTipCtrl tip;
    const QString text =
        QStringLiteral("Ten opis jest dłuższy niż sto pikseli i dlatego musi zostać podzielony na wiersze.");
    // Without a maximum width, the text is returned unchanged.
    EXPECT_EQ(tip.WrappedText(text), text);
    tip.SetMaxTipWidth(100);
    // At 100 pixels the text breaks into more than two lines, each within 100 pixels in the
    // tooltip font, and joining them with spaces gives back the original, so breaks only replace
    // spaces.
    const QStringList lines = tip.WrappedText(text).split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 2);
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 100) << line.toStdString();
    EXPECT_EQ(lines.join(QLatin1Char(' ')), text);

    NoticeParent window;
    // Adding a tool before Create fails.
    EXPECT_FALSE(tip.AddTool(&window, text)) << "not created yet";
    ASSERT_TRUE(tip.Create(&window));
    EXPECT_TRUE(tip.AddTool(&window, text, nullptr, 3));
    // The same window and id cannot be added twice.
    EXPECT_FALSE(tip.AddTool(&window, text, nullptr, 3));
    tip.UpdateTipText(QStringLiteral("Nowy"), &window, 3);
    EXPECT_EQ(tip.GetText(&window, 3), QStringLiteral("Nowy"));
    tip.DelTool(&window, 3);
    // Deleting the only tool leaves the count at 0.
    EXPECT_EQ(tip.GetToolCount(), 0);
}
