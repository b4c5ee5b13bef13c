/*
 * Drives the dialog that asks where incoming files go. Each test opens it modally and works its
 * controls from a zero-delay timer that fires inside the modal loop, then checks the returned
 * result and the folder left in m_strFolder. Browsing goes through a replaceable folder chooser,
 * which one test swaps for a recorder.
 */
#include "WndFileFolder.h"

#include "BrowseForFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The start folder given to the last chooser call.
QString s_browseStart;

QString ChooseRecordingStart(QWidget*, const QString& start)
{
    s_browseStart = start;
    return QStringLiteral("/chosen/by/user");
}

class WndFileFolderTest : public testing::Test
{
protected:
    // Restores the default chooser so a recorder set by one test cannot reach the next.
    void TearDown() override { SetFolderChooser(nullptr); }

    // Runs the dialog modally with the folder "/in/bob" while `act` works the open dialog.
    int Run(const std::function<void(CWndFileFolder&)>& act)
    {
        dialog.m_strFolder = QStringLiteral("/in/bob");
        dialog.m_strText = QStringLiteral("bob wysyła plik");
        // The timer fires only once DoModal's loop runs, so `act` sees the shown dialog; `act`
        // must end the dialog, or DoModal never returns.
        QTimer::singleShot(0, [this, act] { act(dialog); });
        return static_cast<int>(dialog.DoModal());
    }
    static QLineEdit* Folder(CWndFileFolder& window)
    {
        return qobject_cast<QLineEdit*>(window.GetDlgItem(CWndFileFolder::IDC_FOLDER));
    }
    static void Press(CWndFileFolder& window, UINT id) { qobject_cast<QPushButton*>(window.GetDlgItem(id))->click(); }

    CWndFileFolder dialog;
};

TEST_F(WndFileFolderTest, ShowsTheOfferAndTheFolderAndYesTakesTheEditedFolder)
{
    QString shownText;
    QString shownFolder;
    QString title;
    const int result = Run([&](CWndFileFolder& window) {
        title = window.windowTitle();
        shownText = qobject_cast<QLabel*>(window.GetDlgItem(CWndFileFolder::IDC_TEXT))->text();
        shownFolder = Folder(window)->text();
        Folder(window)->setText(QStringLiteral("/edited"));
        Press(window, CWndFileFolder::IDC_YES);
    });
    // 6 is the result of the Yes button, which takes the edited text as the folder.
    EXPECT_EQ(result, 6);
    EXPECT_EQ(title, QStringLiteral("Odbior plikow..."));
    EXPECT_EQ(shownText, QStringLiteral("bob wysyła plik"));
    EXPECT_EQ(shownFolder, QStringLiteral("/in/bob"));
    EXPECT_EQ(dialog.m_strFolder, QStringLiteral("/edited"));
}

TEST_F(WndFileFolderTest, OnlyYesTakesTheEdit)
{
    const struct
    {
        std::function<void(CWndFileFolder&)> end;
        int result;
    } cases[] = {
        {[](CWndFileFolder& w) { Press(w, CWndFileFolder::IDC_NO); }, 7},
        {[](CWndFileFolder& w) { Press(w, CWndFileFolder::IDC_CANCEL); }, 2},
        {[](CWndFileFolder& w) { QTest::keyClick(Folder(w), Qt::Key_Escape); }, 2},
    };
    // The same dialog object serves every case; Run sets the folder again, so each case starts
    // from the original folder.
    for (const auto& c : cases) {
        const int result = Run([&c](CWndFileFolder& window) {
            Folder(window)->setText(QStringLiteral("/edited"));
            c.end(window);
        });
        EXPECT_EQ(result, c.result);
        // No (7), Cancel and Escape (both 2) all leave the folder as it was despite the edit.
        EXPECT_EQ(dialog.m_strFolder, QStringLiteral("/in/bob"));
    }
}

TEST_F(WndFileFolderTest, BrowsingStartsFromTheFolderAsGivenAndFillsTheEdit)
{
    SetFolderChooser(ChooseRecordingStart);
    QString edited;
    const int result = Run([&edited](CWndFileFolder& window) {
        Folder(window)->setText(QStringLiteral("/typed"));
        Press(window, CWndFileFolder::IDC_BROWSE);
        edited = Folder(window)->text();
        Press(window, CWndFileFolder::IDC_YES);
    });
    // Browsing starts from the folder the dialog was given, not from the text typed into the edit.
    EXPECT_EQ(s_browseStart, QStringLiteral("/in/bob"));
    EXPECT_EQ(edited, QStringLiteral("/chosen/by/user"));
    EXPECT_EQ(result, 6);
    EXPECT_EQ(dialog.m_strFolder, QStringLiteral("/chosen/by/user"));
}

} // namespace
