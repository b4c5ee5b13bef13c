/*
 * Tests CDialog against a template registered in code. RegisterTestTemplate stores a 200 by 120
 * template under kTemplateId, and its createControls callback adds a label, an edit and an OK
 * button with dialog ids. Each test registers it again before building a dialog, so no test
 * depends on run order. TestDialog counts OnOK and OnCancel, records whether the controls existed
 * when OnInitDialog ran, and answers colour requests with a fixed brush. The tests cover
 * construction, keyboard and button routing, colouring, modal runs and focus moves.
 */
#include "Color.h"
#include "Dialog.h"
#include "TestModule.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr UINT kTemplateId = 5001;
constexpr UINT kLabelId = 1001;
constexpr UINT kEditId = 1002;
constexpr COLORREF kPageColor = RGB(0x20, 0x80, 0x40);

void RegisterTestTemplate()
{
    DialogTemplate dialog;
    dialog.size = QSize(200, 120);
    dialog.caption = QStringLiteral("Próba");
    dialog.fontFace = QStringLiteral("Verdana");
    dialog.fontPoints = 8;
    // Runs with the dialog as parent; SetDlgCtrlID lets GetDlgItem find these plain Qt widgets by
    // id.
    dialog.createControls = [](CWnd& window) {
        auto* label = new QLabel(QStringLiteral("Etykieta"), &window);
        label->setGeometry(10, 10, 100, 20);
        CWnd::SetDlgCtrlID(label, kLabelId);
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(10, 40, 100, 22);
        CWnd::SetDlgCtrlID(edit, kEditId);
        auto* ok = new QPushButton(QStringLiteral("OK"), &window);
        ok->setGeometry(120, 80, 70, 24);
        CWnd::SetDlgCtrlID(ok, IDOK);
    };
    RegisterDialogTemplate(TestModule(), kTemplateId, dialog);
}

class TestDialog : public CDialog
{
public:
    TestDialog() : CDialog(kTemplateId) {}
    int ok = 0;
    int cancel = 0;
    bool controlsAtInit = false;
    CBrush brush{kPageColor};

    BOOL OnInitDialog() override
    {
        // Checked before the base call, so the label must already exist when OnInitDialog runs.
        controlsAtInit = GetDlgItem(kLabelId) != nullptr;
        return CDialog::OnInitDialog();
    }
    // Neither override calls the base handler; they only count.
    void OnOK() override { ++ok; }
    void OnCancel() override { ++cancel; }

protected:
    // Every control and the dialog get the same brush, and only statics get red text.
    HBRUSH OnCtlColor(CDC* dc, QWidget*, UINT kind) override
    {
        if (kind == CTLCOLOR_STATIC)
            dc->SetTextColor(RGB(255, 0, 0));
        return &brush;
    }
};

} // namespace

TEST(Dialog, IsBuiltFromItsTemplateWithControlIdsBeforeInitialisation)
{
    RegisterTestTemplate();
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplateId));
    EXPECT_TRUE(dialog.controlsAtInit);
    EXPECT_EQ(dialog.GetWindowText(), QStringLiteral("Próba"));
    EXPECT_EQ(dialog.size(), QSize(200, 120));
    EXPECT_NE(qobject_cast<QLineEdit*>(dialog.GetDlgItem(kEditId)), nullptr);

    TestDialog missing;
    // No template is registered under this id, so Create fails.
    EXPECT_FALSE(missing.Create(9999u));
}

TEST(Dialog, EnterEscapeAndTheOkButtonReachOnOkAndOnCancel)
{
    RegisterTestTemplate();
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplateId));
    dialog.ShowWindow(SW_SHOW);
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(kEditId));
    edit->setFocus();
    // Return in the edit reaches OnOK, Escape reaches OnCancel, clicking the OK button reaches
    // OnOK again, and WM_CLOSE reaches OnCancel.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.ok, 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(dialog.cancel, 1);
    qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dialog.ok, 2);
    dialog.SendMessage(WM_CLOSE);
    EXPECT_EQ(dialog.cancel, 2) << "closing a dialog is IDCANCEL";
}

TEST(Dialog, ControlsAndTheDialogArePaintedOnTheBrushOnCtlColorAnswers)
{
    RegisterTestTemplate();
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplateId));
    dialog.ShowWindow(SW_SHOW);
    const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // (150, 10) is right of the label (x 10..110) and above the OK button, so it shows the dialog
    // itself; (108, 12) is inside the label, past its text.
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(150, 10)), kPageColor) << "the dialog's background";
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(108, 12)), kPageColor) << "a label's background";
    auto* label = dialog.GetDlgItem(kLabelId);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

class EndedAtOnceDialog : public CDialog
{
public:
    EndedAtOnceDialog() : CDialog(kTemplateId) {}

    bool shown = false;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Ending here, before the dialog is shown, makes DoModal return at once.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    void showEvent(QShowEvent* event) override
    {
        shown = true;
        CDialog::showEvent(event);
    }
};

TEST(Dialog, DoModalEndedByOnInitDialogAnswersAtOnceWithoutShowing)
{
    RegisterTestTemplate();
    EndedAtOnceDialog dialog;
    QTimer guard;
    guard.setSingleShot(true);
    // If DoModal never returned, this ends it with -2 after two seconds, so the test fails on the
    // value instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] { dialog.EndDialog(-2); });
    guard.start(2000);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.shown);
}

TEST(Dialog, DoModalRunsUntilEndDialogAndAnswersItsResult)
{
    RegisterTestTemplate();
    TestDialog dialog;
    // A zero timer fires only once the modal loop is running.
    QTimer::singleShot(0, &dialog, [&] { dialog.EndDialog(42); });
    EXPECT_EQ(dialog.DoModal(), 42);
    // DoModal destroys the window before returning.
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST(Dialog, NextDialogControlMovesTheFocusForwardAndBack)
{
    RegisterTestTemplate();
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplateId));
    dialog.ShowWindow(SW_SHOW);
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(kEditId));
    auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // wParam 0 moves to the next control and a nonzero wParam to the previous one; with only the
    // edit and OK able to take focus, each move switches between them.
    dialog.SendMessage(WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(QApplication::focusWidget(), ok);
    dialog.SendMessage(WM_NEXTDLGCTL, 1, 0);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}
