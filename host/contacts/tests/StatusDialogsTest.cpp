/*
 * Drives two editor dialogs and the description combo's manage entry through their command
 * messages. CWndStatesMap edits a CStatesMapper per account: choosing an account fills the list
 * from the map, Add and Remove change the map at once, and OK writes the file. CWndDescMan edits a
 * copy of a CDescriptionManager's list, which only OK hands back. The last test has
 * PickDescription open that editor as a modal dialog, acts inside it through WhenModal, and checks
 * that only OK refills the combo.
 */
#include "ComboBox.h"
#include "ControlTexts.h"
#include "DescriptionManager.h"
#include "ListCtrl.h"
#include "ProtocolManager.h"
#include "RecordingLogView.h"
#include "StatesMapper.h"
#include "UILexEdit.h"
#include "UIListBoxEx.h"
#include "WndDescMan.h"
#include "WndStatesMap.h"
#include "DialogClicks.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Once the dialog's modal loop runs, hands the dialog to `act`.
template <typename Dialog> void WhenModal(std::function<void(Dialog&)> act)
{
    // A zero-delay timer fires once the caller's modal loop processes events. It acts on the first
    // visible top-level widget of the type, and the test fails if there is none.
    QTimer::singleShot(0, [act] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<Dialog*>(window); dialog != nullptr && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        ADD_FAILURE() << "no modal dialog";
    });
}

class StatesMapDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        // The accounts sit at indices 0, 1 and 2. The hidden META account has no uuid and is left
        // out of the account combo, so Gadu's item data is its index 2.
        AddAccount(u"TLEN", u"Tlen", u"uuid-a", 0);
        AddAccount(u"META", u"Meta", nullptr, zaqProtocolHidden);
        AddAccount(u"GG", u"Gadu", u"uuid-b", 0);
        // Preloads uuid-b with status 4 mapped to 6. The source and destination combos list
        // statuses 1 to 6 at indices 0 to 5.
        map.SetMapping(QStringLiteral("uuid-b"), 4, 6);
        dialog.Create(CWndStatesMap::IDD, nullptr);
        dialog.ShowWindow(SW_SHOW);
    }
    void AddAccount(const char16_t* netClass, const char16_t* name, const char16_t* uuid, uint32_t flags)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = name;
        protocol.uuid = uuid;
        protocol.flags = flags;
        protocols.AddProtocol(&protocol);
    }
    // Chooses an account as the user does.
    void Choose(int item)
    {
        // The change notice is sent by hand, as a user's pick would raise it, because the dialog
        // fills its list from the map in that handler.
        dialog.Protocols()->SetCurSel(item);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CWndStatesMap::IDC_PROTOCOL, CBN_SELCHANGE), 0);
    }
    QStringList Rows() const
    {
        QStringList rows;
        CListCtrl* list = dialog.MapList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows << list->GetItemText(row, 0) + QStringLiteral(" -> ") + list->GetItemText(row, 1);
        return rows;
    }
    QStringList MenuTexts(const QPoint& at)
    {
        // The shown menu is found as a child QMenu, read and then deleted, so the next call finds
        // only its own menu.
        dialog.ShowMenu(at);
        QMenu* menu = dialog.findChild<QMenu*>();
        QStringList texts;
        if (menu == nullptr)
            return texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        delete menu;
        return texts;
    }

    QTemporaryDir folder;
    RecordingLogView log;
    CProtocolManager protocols;
    CStatesMapper map{folder.filePath(QStringLiteral("statusMap.xml"))};
    CWndStatesMap dialog{protocols, map};
};

} // namespace

TEST_F(StatesMapDialog, OpensWithTheVisibleAccountsAndTheFirstStatusesAndNoAccountChosen)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mapowanie stanów"));
    EXPECT_EQ(ComboTexts(*dialog.Protocols()), QStringList({QStringLiteral("Tlen"), QStringLiteral("Gadu")}));
    EXPECT_EQ(dialog.Protocols()->GetItemData(1), DWORD_PTR(2));
    EXPECT_EQ(dialog.Protocols()->GetCurSel(), CB_ERR);
    const QStringList statuses = {QStringLiteral("Dostępny"),      QStringLiteral("Porozmawiajmy"),
                                  QStringLiteral("Jestem zajęty"), QStringLiteral("Zaraz wracam"),
                                  QStringLiteral("Wrócę później"), QStringLiteral("Niewidoczny")};
    EXPECT_EQ(ComboTexts(*dialog.Sources()), statuses);
    EXPECT_EQ(ComboTexts(*dialog.Destinations()), statuses);
    EXPECT_EQ(dialog.Sources()->GetCurSel(), 0);
    EXPECT_EQ(dialog.Destinations()->GetCurSel(), 0);
    EXPECT_EQ(dialog.MapList()->GetItemCount(), 0);
    EXPECT_EQ(dialog.MapList()->headerItem()->text(0), QStringLiteral("Z"));
    EXPECT_EQ(dialog.MapList()->headerItem()->text(1), QStringLiteral("Do"));
    EXPECT_EQ(dialog.MapList()->GetColumnWidth(1), 100);

    // Without an account, adding does nothing.
    Click(dialog, CWndStatesMap::IDC_ADD);
    EXPECT_EQ(dialog.MapList()->GetItemCount(), 0);
    // The map's root still has its single preloaded child.
    EXPECT_EQ(map.Root().children.size(), 1u);
}

TEST_F(StatesMapDialog, AddingAndRemovingActOnTheMapAtOnceAndCloseSaves)
{
    Choose(1);
    // Gadu's preloaded 4 -> 6 shows as "Zaraz wracam -> Niewidoczny", its only row.
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("Zaraz wracam -> Niewidoczny")}));

    dialog.Sources()->SetCurSel(3);
    dialog.Destinations()->SetCurSel(2);
    // Indices 3 and 2 add 4 -> 3. The map's entry for 4 is overwritten, while the list appends and
    // selects a second row whose data packs the pair as 0x40003, source in the high word and
    // destination in the low word.
    Click(dialog, CWndStatesMap::IDC_ADD);
    // The list shows the source twice until the account is chosen again; the map holds it once.
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("Zaraz wracam -> Niewidoczny"),
                                   QStringLiteral("Zaraz wracam -> Jestem zajęty")}));
    EXPECT_EQ(dialog.MapList()->GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(dialog.MapList()->GetItemData(1), DWORD_PTR(0x40003));
    EXPECT_EQ(map.Translate(QStringLiteral("uuid-b"), 4), 3);
    Choose(1);
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("Zaraz wracam -> Jestem zajęty")}));

    Choose(0);
    dialog.Sources()->SetCurSel(0);
    dialog.Destinations()->SetCurSel(5);
    // The menu-command form of Add, with the bare ID as wParam, works like the button: Tlen's
    // status 1 now maps to 6.
    dialog.SendMessage(WM_COMMAND, CWndStatesMap::ID_ADD, 0);
    EXPECT_EQ(map.Translate(QStringLiteral("uuid-a"), 1), 6);
    EXPECT_EQ(MenuTexts(QPoint(10, 10)), QStringList({QStringLiteral("Dodaj..."), QStringLiteral("Usuń")}));
    // Remove drops the selected row, and Translate then returns the unmapped status 1 as it is.
    dialog.SendMessage(WM_COMMAND, CWndStatesMap::ID_REMOVE, 0);
    EXPECT_EQ(dialog.MapList()->GetItemCount(), 0);
    EXPECT_EQ(map.Translate(QStringLiteral("uuid-a"), 1), 1);
    EXPECT_EQ(MenuTexts(QPoint(10, 10)), QStringList({QStringLiteral("Dodaj...")}));

    // Nothing is written to disk before OK.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("statusMap.xml"))));
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("statusMap.xml"))));
    // A fresh mapper reading the saved file gives the same translation.
    EXPECT_EQ(CStatesMapper(folder.filePath(QStringLiteral("statusMap.xml"))).Translate(QStringLiteral("uuid-b"), 4),
              3);
}

namespace {

class DescriptionsDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        // The second description holds a CRLF break, which the editor later shows unchanged.
        descriptions.SetDescriptions({QStringLiteral("w pracy"), QStringLiteral("dwie\r\nlinie")});
        dialog.Create(CWndDescMan::IDD, nullptr);
        dialog.ShowWindow(SW_SHOW);
    }
    void Select(int item)
    {
        // The list's change notice is what loads the selected item into the editor.
        dialog.List()->SetCurSel(item);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CWndDescMan::IDC_LIST, LBN_SELCHANGE), 0);
    }

    QTemporaryDir folder;
    RecordingLogView log;
    CDescriptionManager descriptions{folder.filePath(QStringLiteral("descs.xml"))};
    CWndDescMan dialog{&descriptions};
};

} // namespace

TEST_F(DescriptionsDialog, EditsTheListAndSavingTakesItIntoTheManager)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zarządzanie opisami"));
    EXPECT_EQ(ListTexts(*dialog.List()), QStringList({QStringLiteral("w pracy"), QStringLiteral("dwie\r\nlinie")}));

    // "Zmień" and "&Usuń" need a selected item.
    dialog.Editor()->SetText(QStringLiteral("nic"));
    Click(dialog, CWndDescMan::IDC_REPLACE);
    Click(dialog, CWndDescMan::IDC_REMOVE);
    EXPECT_EQ(dialog.List()->GetCount(), 2);

    Select(1);
    EXPECT_EQ(dialog.Editor()->GetText(), QStringLiteral("dwie\r\nlinie")) << "the line break as stored";
    // The text with a backslash replaces item 1 in place, and the selection stays on it.
    dialog.Editor()->SetText(QStringLiteral("C:\\nowy"));
    Click(dialog, CWndDescMan::IDC_REPLACE);
    EXPECT_EQ(dialog.List()->GetCurSel(), 1);
    Select(0);
    Click(dialog, CWndDescMan::IDC_REMOVE);
    dialog.Editor()->SetText(QString());
    // An empty editor is still added, as an empty item.
    Click(dialog, CWndDescMan::IDC_ADD);
    EXPECT_EQ(ListTexts(*dialog.List()), QStringList({QStringLiteral("C:\\nowy"), QString()}));
    EXPECT_EQ(descriptions.Descriptions().size(), 2) << "the manager's list changes only with \"&Zapisz\"";

    // OK hands the edited list to the manager. Save then writes it, and a fresh manager reads the
    // same two entries back.
    Click(dialog, IDOK);
    EXPECT_EQ(descriptions.Descriptions(), QStringList({QStringLiteral("C:\\nowy"), QString()}));
    ASSERT_TRUE(descriptions.Save());
    EXPECT_EQ(CDescriptionManager(folder.filePath(QStringLiteral("descs.xml"))).Descriptions(),
              QStringList({QStringLiteral("C:\\nowy"), QString()}));
}

TEST_F(DescriptionsDialog, ClosingWithoutSavingKeepsTheList)
{
    // Removing an item and then cancelling leaves the manager's list as it was.
    Select(0);
    Click(dialog, CWndDescMan::IDC_REMOVE);
    Click(dialog, IDCANCEL);
    EXPECT_EQ(descriptions.Descriptions(), QStringList({QStringLiteral("w pracy"), QStringLiteral("dwie\r\nlinie")}));
}

TEST(DescriptionPick, ManageOpensTheEditorAndOnlySavingRefillsTheList)
{
    QTemporaryDir folder;
    RecordingLogView log;
    CDescriptionManager descriptions(folder.filePath(QStringLiteral("descs.xml")));
    descriptions.SetDescriptions({QStringLiteral("w pracy")});
    CComboBox combo;
    // The combo holds fixed entries ahead of the descriptions, and kManageItem is one of them.
    descriptions.FillDescCombo(&combo);
    const QStringList before = ComboTexts(combo);

    // With the manage entry chosen, PickDescription opens the editor modally. The queued action
    // adds "nowy" and cancels.
    combo.SetCurSel(CDescriptionManager::kManageItem);
    WhenModal<CWndDescMan>([](CWndDescMan& editor) {
        editor.Editor()->SetText(QStringLiteral("nowy"));
        Click(editor, CWndDescMan::IDC_ADD);
        Click(editor, IDCANCEL);
    });
    // The current text "mój" comes back unchanged, the combo keeps its items and stays on the
    // manage entry.
    EXPECT_EQ(descriptions.PickDescription(&combo, QStringLiteral("mój")), QStringLiteral("mój"));
    EXPECT_EQ(ComboTexts(combo), before);
    EXPECT_EQ(combo.GetCurSel(), CDescriptionManager::kManageItem);

    WhenModal<CWndDescMan>([](CWndDescMan& editor) {
        editor.Editor()->SetText(QStringLiteral("nowy"));
        Click(editor, CWndDescMan::IDC_ADD);
        Click(editor, IDOK);
    });
    EXPECT_EQ(descriptions.PickDescription(&combo, QStringLiteral("mój")), QStringLiteral("mój"));
    // After OK the combo is refilled. Past its two fixed entries it lists both descriptions, and
    // the selection moves to kPredefinedItem.
    EXPECT_EQ(ComboTexts(combo).mid(2), QStringList({QStringLiteral("w pracy"), QStringLiteral("nowy")}));
    EXPECT_EQ(combo.GetCurSel(), CDescriptionManager::kPredefinedItem);
}
