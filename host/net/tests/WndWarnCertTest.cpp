/*
 * Drives the certificate warning dialog through CWndWarnCert::Ask. A timer finds the visible
 * dialog and runs a test action on it, then the tests compare the returned result. They check the
 * title, the read-only details box, the three button labels, and that Reject holds focus. They
 * also check that only a click on Accept or This-session accepts, while Enter, Escape and closing
 * the window all give the reject result.
 */
#include "WndWarnCert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Asks with the dialog and runs `action` on it once it shows; answers the dialog's result.
int AskAndThen(const std::function<void(CWndWarnCert&)>& action)
{
    // The timer is armed before Ask is called, because Ask does not return until the dialog
    // closes. The action then runs while the dialog is showing.
    QTimer::singleShot(50, [action] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CWndWarnCert*>(window); dialog != nullptr && dialog->isVisible())
                action(*dialog);
    });
    return CWndWarnCert::Ask(QStringLiteral("Organizacja:\tZaq Test\r\nNazwa serwera:\tlocalhost\r\n"));
}

QAbstractButton* Button(CWndWarnCert& dialog, UINT id)
{
    // The cast gives null if the control with that id is not a button.
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
}

} // namespace

TEST(WndWarnCert, ShowsThePromptReadOnlyWithThreeButtonsAndRejectAsDefault)
{
    AskAndThen([](CWndWarnCert& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Problem z certyfikatem serwera"));
        auto* details = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(CWndWarnCert::IDC_DETAILS));
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isReadOnly());
        // The CRLF line ends of the prompt appear as plain LF in the details box.
        EXPECT_EQ(details->toPlainText(), QStringLiteral("Organizacja:\tZaq Test\nNazwa serwera:\tlocalhost\n"));
        EXPECT_EQ(Button(dialog, CWndWarnCert::IDC_ACCEPT)->text(), QStringLiteral("Zaakceptuj"));
        EXPECT_EQ(Button(dialog, CWndWarnCert::IDC_THIS_SESSION)->text(), QStringLiteral("&Tylko na te sesje"));
        EXPECT_EQ(Button(dialog, CWndWarnCert::IDC_REJECT)->text(), QStringLiteral("&Odrzuć"));
        EXPECT_EQ(dialog.focusWidget(), Button(dialog, CWndWarnCert::IDC_REJECT));
        // The dialog is ended explicitly so that Ask returns and the test can finish.
        dialog.EndDialog(0);
    });
}

TEST(WndWarnCert, OnlyAClickAcceptsWhileEnterEscapeAndCloseReject)
{
    struct Case
    {
        const char* name;
        std::function<void(CWndWarnCert&)> action;
        int result;
    };
    // A click on Accept returns 1 and a click on This-session returns 1020. Every other way out
    // returns 2, the reject result.
    const Case cases[] = {
        {"click accept", [](CWndWarnCert& d) { Button(d, CWndWarnCert::IDC_ACCEPT)->click(); }, 1},
        {"click this session", [](CWndWarnCert& d) { Button(d, CWndWarnCert::IDC_THIS_SESSION)->click(); }, 1020},
        {"click reject", [](CWndWarnCert& d) { Button(d, CWndWarnCert::IDC_REJECT)->click(); }, 2},
        {"enter on the default button", [](CWndWarnCert& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); }, 2},
        {"enter in the details",
         [](CWndWarnCert& d) {
             d.GetDlgItem(CWndWarnCert::IDC_DETAILS)->setFocus();
             QTest::keyClick(d.GetDlgItem(CWndWarnCert::IDC_DETAILS), Qt::Key_Return);
             // If Return in the read-only box did not close the dialog, an IDOK command is sent.
             // That must still reject, not accept.
             if (d.isVisible())
                 d.SendMessage(WM_COMMAND, IDOK, 0);
         },
         2},
        {"escape", [](CWndWarnCert& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Escape); }, 2},
        {"close box", [](CWndWarnCert& d) { d.SendMessage(WM_CLOSE, 0, 0); }, 2},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AskAndThen(test.action), test.result) << test.name;
}
