/*
 * Drives the contact chooser dialog modally against a list filled through ContactListFixture. Run
 * queues the scripted actions on a zero-delay timer, so they run inside the event loop that
 * DoModal starts. The dialog's return code and GetResult then tell which tree node was chosen: the
 * picked node on OK, and null on cancel or when the list is empty.
 */
#include "ContactListFixture.h"
#include "WndContactSelect.h"

#include "ComboBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ContactSelectTest : public ContactListFixture
{
protected:
    // Runs the chooser modally and, once it shows, lets `act` choose and click.
    int Run(CWndContactSelect& chooser, std::function<void(CWndContactSelect&)> act)
    {
        // The lambda holds chooser by reference, which stays valid because DoModal does not return
        // until the dialog closes. The action must close the dialog with a click, or DoModal keeps
        // waiting.
        QTimer::singleShot(0, [&chooser, act] { act(chooser); });
        return static_cast<int>(chooser.DoModal());
    }
    static void Click(CWndContactSelect& chooser, UINT id)
    {
        QTest::mouseClick(qobject_cast<QPushButton*>(chooser.GetDlgItem(id)), Qt::LeftButton);
    }
};

TEST_F(ContactSelectTest, OkAnswersTheChosenContactItemAndCancelNone)
{
    Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Praca"));
    CTreeNode* bartek = Add(QStringLiteral("bartek"), QStringLiteral("Bartek"), QStringLiteral("Dom"));

    CWndContactSelect chooser(&list);
    EXPECT_EQ(Run(chooser,
                  [bartek](CWndContactSelect& dialog) {
                      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wybierz kontakt..."));
                      EXPECT_EQ(dialog.Contacts()->count(), 2);
                      // Combo items carry their tree node pointer as item data, so the item for a
                      // node is found by that pointer value.
                      const int index =
                          dialog.Contacts()->findData(QVariant::fromValue(reinterpret_cast<quintptr>(bartek)));
                      ASSERT_GE(index, 0);
                      dialog.Contacts()->setCurrentIndex(index);
                      Click(dialog, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(chooser.GetResult(), bartek);

    CWndContactSelect cancelled(&list);
    EXPECT_EQ(Run(cancelled, [](CWndContactSelect& dialog) { Click(dialog, IDCANCEL); }), IDCANCEL);
    EXPECT_EQ(cancelled.GetResult(), nullptr);
}

TEST_F(ContactSelectTest, AnEmptyListAnswersNoContact)
{
    CWndContactSelect chooser(&list);
    EXPECT_EQ(Run(chooser, [](CWndContactSelect& dialog) { Click(dialog, IDOK); }), IDOK);
    EXPECT_EQ(chooser.GetResult(), nullptr);
}

} // namespace
