/*
 * Drives the archive's list pages and whole archive window against the fixture's archive. Each
 * test writes messages, SMS or conversations into `archive`, builds a page through `Page` or a
 * full CWndArchive, and waits until the page has listed its rows. It then sends clicks, keys and
 * WM_COMMAND messages and checks the list rows, the preview HTML and what was asked.
 * RecordedQuestions stands in for the page's dialogs, so answers and save paths are set beforehand
 * and the questions are compared afterwards. Tests that need a whole window set the globals
 * g_pHotKeyManager, g_pWndArchive or g_pSettingsStore and clear them again at their end.
 */
#include "ArchivePageModel.h"
#include "ArchiveWindowFixture.h"
#include "WebTestSupport.h"
#include "WndArchFilter.h"
#include "WndArchImp.h"
#include "WndArchImport.h"
#include "WndArchSMS.h"
#include "WndArchive.h"

#include "ChatViewMenu.h"
#include "ComboBox.h"
#include "HotKeyManager.h"
#include "ListCtrl.h"
#include "ProgressCtrl.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

// Under the Central European time set in SetUp, this is listed as "12:00:00 06/07/2009", as the
// first test checks. Tests that need a distinct later time add seconds to it.
constexpr int64_t kNoon = 1246874400;

// Records the page's questions; answers Yes unless told otherwise, and the save dialog with `savePath`.
struct RecordedQuestions
{
    // Each callback captures `this`, so this object must outlive any page given the result; the
    // fixture keeps it as a member for that reason. Each record joins its two arguments as
    // "first|second", which is the form the tests compare against.
    CWndArchSMS::Questions Questions()
    {
        CWndArchSMS::Questions questions;
        questions.askYesNo = [this](const QString& title, const QString& text) {
            asked.push_back(title + u'|' + text);
            return answer;
        };
        questions.askSavePath = [this](const QString& extension, const QString& filter) {
            saveDialogs.push_back(extension + u'|' + filter);
            return savePath;
        };
        questions.showError = [this](const QString& title, const QString& text) {
            errors.push_back(title + u'|' + text);
        };
        return questions;
    }

    // Returned by every yes/no question. A test sets it to false to decline a deletion and back to
    // true to accept one.
    bool answer = true;
    // Returned as the path the user chose. It is empty until a test sets it.
    QString savePath;
    std::vector<QString> asked;
    std::vector<QString> saveDialogs;
    std::vector<QString> errors;
};

class ArchiveWindowsTest : public ArchiveFixture
{
protected:
    // The time zone is set before the fixture's own set-up, and the times the tests expect depend
    // on it. MarkedTheme returns null when it cannot write the theme file, which the assertion
    // turns into a failed set-up rather than a later null dereference.
    void SetUp() override
    {
        UseCentralEuropeanTime();
        ArchiveFixture::SetUp();
        preview = MarkedTheme(program, QStringLiteral("chatTheme.html"));
        ASSERT_NE(preview, nullptr);
        MarkedTheme(program, QStringLiteral("exportTheme.html"));
    }

    // A list page of `kind` made as the archive window makes it, in a window of the test's own.
    CWndArchSMS& Page(int kind)
    {
        // A fresh host window is made on every call. So a test that calls Page again must first
        // reset `page`, and then `host`, because the page is created as the host's child.
        host = std::make_unique<CWnd>();
        host->Create(QString(), QString(), 0, CRect(0, 0, 800, 600), nullptr, 0);
        host->ShowWindow(SW_SHOW);
        page = std::make_unique<CWndArchSMS>(kind, archive, TestContactNames(), host.get());
        // The preview theme stays owned by the fixture. The export theme is rewritten and parsed
        // anew each time the page calls the factory.
        page->SetThemes(preview.get(), [this] { return MarkedTheme(program, QStringLiteral("exportTheme.html")); });
        page->SetQuestions(questions.Questions());
        page->Create(CWndArchSMS::IDD, host.get());
        page->MoveWindow(0, 0, 780, 560);
        page->ShowWindow(SW_SHOW);
        // The page fills its list only after it has been painted, so the test waits for up to 30
        // seconds instead of reading the list at once.
        EXPECT_TRUE(WaitUntil([this] { return page->IsListed(); }, 30000)) << "a page lists its rows once painted";
        return *page;
    }

    // Column 0 of each row, in display order. Tests compare these lists before and after a
    // deletion to see which rows are left.
    static QStringList Ids(CListCtrl& list)
    {
        QStringList ids;
        for (int row = 0; row < list.GetItemCount(); ++row)
            ids << list.GetItemText(row, 0);
        return ids;
    }

    // Adds the given rows to the selection and leaves other rows as they are. Tests clear rows
    // explicitly with SetItemState(row, 0, LVIS_SELECTED) when only these rows should be selected.
    static void Select(CListCtrl& list, std::initializer_list<int> rows)
    {
        for (int row : rows)
            list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    QTemporaryDir program;
    std::unique_ptr<CThemeParser> preview;
    RecordedQuestions questions;
    std::unique_ptr<CWnd> host;
    std::unique_ptr<CWndArchSMS> page;
};

// "ola" has no name in TestContactNames, so its combo entry starts with an empty name before "
// (ola/TLEN)". "ala" is shown as "Ala (ala/TLEN)".
TEST_F(ArchiveWindowsTest, PageListsRowsAndItsFilterNamesContacts)
{
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("a"), QString(), kNoon, 1);
    archive.WriteMessage(QStringLiteral("ola"), QStringLiteral("TLEN"), QStringLiteral("b"), QString(), kNoon, 2);
    CWndArchSMS& messages = Page(CArchivePageModel::kMessages);

    CComboBox* combo = messages.Filter().Combo();
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int item = 0; item < combo->GetCount(); ++item) {
        QString text;
        combo->GetLBText(item, text);
        items << text;
    }
    EXPECT_EQ(items.first(), QStringLiteral("  < Całość >"));
    EXPECT_TRUE(items.contains(QStringLiteral(" (ola/TLEN)")));
    EXPECT_TRUE(items.contains(QStringLiteral("Ala (ala/TLEN)")));
    EXPECT_EQ(messages.List().GetItemCount(), 2);
    EXPECT_EQ(messages.List().GetItemText(0, 3), QStringLiteral("12:00:00 06/07/2009"));

    // Narrows the list to the contact that matches both id and network. Here that leaves only the
    // "ola" row.
    messages.ApplyContact(QStringLiteral("ola"), QStringLiteral("TLEN"));
    ASSERT_EQ(messages.List().GetItemCount(), 1);
    EXPECT_EQ(messages.List().GetItemText(0, 1), QStringLiteral("ola/TLEN"));
    // An unknown contact leaves the selection as it was.
    messages.ApplyContact(QStringLiteral("ola"), QStringLiteral("GG"));
    EXPECT_EQ(messages.List().GetItemCount(), 1);
}

// The texts of the pop-up menu that `open` shows, which is then closed unchosen.
QStringList PopupMenuTexts(const std::function<void()>& open)
{
    // A 10 ms timer polls while `open` runs the menu's own event loop. When the active popup is a
    // QMenu, the timer records each action's text, with "-" for a separator, then stops itself and
    // closes the menu so that `open` returns. If no menu appears, the list comes back empty.
    QStringList texts;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&texts, &poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        poll.stop();
        menu->close();
    });
    poll.start();
    open();
    return texts;
}

// Each entry gives a page kind, the texts whose presence in the preview identifies row 0 and row
// 1, and the menu expected on a right click.
TEST_F(ArchiveWindowsTest, EveryListPagePreviewsTheRowClickedOrReachedByKeyAndOffersItsMenu)
{
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("pierwsza wiadomość"), QString(),
                         kNoon, 1);
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("druga wiadomość"), QString(),
                         kNoon + 60, 1);
    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("pierwszy SMS"), QString(), 1, kNoon);
    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("drugi SMS"), QString(), 1, kNoon + 60);
    WriteConversation(u"ala", u"pierwsza rozmowa", kNoon);
    WriteConversation(u"ala", u"druga rozmowa", kNoon + 60);
    const struct
    {
        int kind;
        QStringList texts;
        QStringList menu;
    } pages[] = {
        {CArchivePageModel::kSms, {"pierwszy SMS", "drugi SMS"}, {"Usuń"}},
        {CArchivePageModel::kMessages, {"pierwsza wiadomość", "druga wiadomość"}, {"Usuń"}},
        {CArchivePageModel::kChats,
         {"pierwsza rozmowa", "druga rozmowa"},
         {"Usuń", "-", "Eksport do HTML...", "Eksport do XML..."}},
    };
    for (const auto& entry : pages) {
        SCOPED_TRACE(entry.kind);
        // The page goes first, while its parent host still exists.
        this->page.reset();
        host.reset();
        CWndArchSMS& page = Page(entry.kind);
        CListCtrl& list = page.List();
        ASSERT_EQ(list.GetItemCount(), 2);
        const auto rowCentre = [&list](int row) { return list.visualItemRect(list.topLevelItem(row)).center(); };
        // Index of the first entry text found in the preview HTML, or -1 when none is found. This
        // tells which row is shown without depending on the list's sort order.
        const auto shown = [&page, &entry] {
            for (int text = 0; text < entry.texts.size(); ++text)
                if (page.PreviewHtml().contains(entry.texts[text]))
                    return text;
            return -1;
        };

        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
        // The click may land on either message, depending on the order the page sorts them.
        // `first` records which one, and the arrow key must then show the other, 1 - first.
        const int first = shown();
        EXPECT_NE(first, -1) << "a click previews the row";
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ(shown(), 1 - first) << "the arrow key previews the next row";
        // Clicks apart by more than the double-click time are clicks of their own.
        const int apart = QApplication::doubleClickInterval() + 50;
        QTest::qWait(apart);
        // A double click as the user makes it: a click, then the second press that makes it double.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
        EXPECT_EQ(shown(), first) << "a double click previews the row";

        // Waits again so the right click is not counted as part of the double click before it.
        QTest::qWait(apart);
        const QStringList menu =
            PopupMenuTexts([&] { QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(1)); });
        EXPECT_EQ(menu, entry.menu);
    }
}

TEST_F(ArchiveWindowsTest, MarkupInAMessageIsPreviewedAsVisibleText)
{
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("<b>x</b>\ny"), QString(), kNoon,
                         1);
    CWndArchSMS& messages = Page(CArchivePageModel::kMessages);
    Select(messages.List(), {0});
    messages.ShowPreview();

    // Markup characters come out escaped and the newline is kept with a "<br>" added after it. So
    // "<b>x</b>\ny" becomes "&lt;b&gt;x&lt;/b&gt;\n<br>y", and the browser finds no <b> element.
    EXPECT_EQ(messages.PreviewHtml(), QStringLiteral("&lt;b&gt;x&lt;/b&gt;\n<br>y"));
    CWebBrowser& browser = messages.Browser();
    EXPECT_EQ(Evaluate(browser, QStringLiteral("document.body.querySelectorAll('b').length")).toInt(), 0);
    EXPECT_TRUE(Evaluate(browser, QStringLiteral("document.body.innerText")).toString().contains(u"<b>x</b>"));

    // Quotes, backslashes and line separators stay text: nothing of the message runs as script.
    const QString hostile = QStringLiteral("\"+(window.hit=1)+\" \\\" \u2028 ');window.hit=2;//");
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), hostile, QString(), kNoon + 1, 1);
    // The new message's row may sort above or below the old one. If row 0 still has its old text
    // after Refresh, the new row is row 1 (added = 1). Row 1 - added is then deselected so that
    // only the new row is previewed.
    const QString first = messages.List().GetItemText(0, 0);
    messages.Refresh();
    const int added = messages.List().GetItemText(0, 0) == first ? 1 : 0;
    messages.List().SetItemState(1 - added, 0, LVIS_SELECTED);
    Select(messages.List(), {added});
    messages.ShowPreview();
    // The body's text must equal the hostile string character for character. `window.hit` must
    // remain undefined, so neither assignment ran.
    EXPECT_EQ(Evaluate(browser, QStringLiteral("document.body.textContent")).toString(), hostile);
    EXPECT_EQ(Evaluate(browser, QStringLiteral("typeof window.hit")).toString(), QStringLiteral("undefined"));
}

TEST_F(ArchiveWindowsTest, PreviewMenuCommandsReachThePreview)
{
    archive.WriteSms(QStringLiteral("600100200"), QStringLiteral("Do zobaczenia jutro"), QString(), 2, kNoon);
    CWndArchSMS& sms = Page(CArchivePageModel::kSms);
    // TestContactNames maps phone 600100200 to "Ala" through byCell, and column 2 shows that name.
    EXPECT_EQ(sms.List().GetItemText(0, 2), QStringLiteral("Ala"));
    Select(sms.List(), {0});
    sms.ShowPreview();

    // The chat-view menu command is sent to the page and must reach the embedded browser, where
    // the whole preview becomes selected.
    sms.SendMessage(WM_COMMAND, CChatViewMenu::ID_SELECT_ALL, 0);
    EXPECT_TRUE(Evaluate(sms.Browser(), QStringLiteral("window.getSelection().toString()"))
                    .toString()
                    .contains(u"Do zobaczenia jutro"));
}

TEST_F(ArchiveWindowsTest, DeletionAsksThenSelectsAndPreviewsTheRowInTheFirstDeletedPlace)
{
    // Four conversations at the same time. The test does not rely on their order and compares rows
    // by their Ids.
    for (const char16_t* text : {u"1", u"2", u"3", u"4"})
        WriteConversation(u"ala", text, kNoon);
    CWndArchSMS& chats = Page(CArchivePageModel::kChats);
    CListCtrl& list = chats.List();
    const QStringList before = Ids(list);
    ASSERT_EQ(before.size(), 4);
    Select(list, {1, 2});

    questions.answer = false;
    chats.DeleteSelected();
    // With the answer No, the question is still asked but no row is removed.
    EXPECT_EQ(Ids(list), before);

    questions.answer = true;
    chats.DeleteSelected();
    EXPECT_EQ(Ids(list), (QStringList{before[0], before[3]}));
    // One question per DeleteSelected call: two calls give two identical records.
    EXPECT_EQ(
        questions.asked,
        (std::vector<QString>(2, QStringLiteral("Potwierdź|Czy jesteś pewien, iz chcesz usunąć to co zaznaczono?"))));
    // Rows 1 and 2 were deleted, so the former row 3 moves into place 1 and becomes the only
    // selected, focused row. The preview then shows it through the chat theme's received-line
    // section.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1);
    EXPECT_TRUE(chats.PreviewHtml().contains(QStringLiteral("CHAT-FULL-RECV")));

    // The last rows gone: the new last row takes the selection.
    Select(list, {1});
    // Leaves only the last row, row 1, selected. Deleting it leaves a single row, and that row, at
    // place 0, takes the selection.
    list.SetItemState(0, 0, LVIS_SELECTED);
    chats.DeleteSelected();
    EXPECT_EQ(Ids(list), QStringList{before[0]});
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), 0);
}

TEST_F(ArchiveWindowsTest, DeletionWithoutSelectionAsksNothingAndRefreshes)
{
    WriteConversation(u"ala", u"1", kNoon);
    CWndArchSMS& chats = Page(CArchivePageModel::kChats);
    // Written after the page has listed its rows, so the list does not show it yet. The delete
    // command with nothing selected must refresh the list to 2 rows without asking anything.
    WriteConversation(u"ala", u"2", kNoon);
    for (int row = 0; row < chats.List().GetItemCount(); ++row)
        chats.List().SetItemState(row, 0, LVIS_SELECTED);

    chats.SendMessage(WM_COMMAND, MAKEWPARAM(CWndArchSMS::ID_DELETE, 0), 0);

    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(chats.List().GetItemCount(), 2);
}

TEST_F(ArchiveWindowsTest, ExportsWriteTheChosenFilesAndAFailureIsShown)
{
    int32_t id = WriteConversation(u"ala", u"a<b", kNoon);
    CWndArchSMS& chats = Page(CArchivePageModel::kChats);
    Select(chats.List(), {0});

    // The HTML export passes the conversation through the export theme: header, one received-full
    // section, then footer. The "<" in the text is escaped.
    questions.savePath = folder.filePath(QStringLiteral("out.html"));
    chats.SendMessage(WM_COMMAND, MAKEWPARAM(CWndArchSMS::ID_EXPORT_HTML, 0), 0);
    QFile html(questions.savePath);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_EQ(html.readAll(), QByteArray("<html><body><p>CHAT-FULL-RECV ala: a&lt;b</p></body></html>"));

    questions.savePath = folder.filePath(QStringLiteral("out.xml"));
    chats.SendMessage(WM_COMMAND, MAKEWPARAM(CWndArchSMS::ID_EXPORT_XML, 0), 0);
    QString xml;
    // The XML file must match, byte for byte, what the archive itself produces for this
    // conversation, encoded as UTF-8.
    archive.ChatToXml(id, xml);
    QFile xmlFile(questions.savePath);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(xmlFile.readAll(), xml.toUtf8());
    // Each export asks for a path once, passing its extension and a filter in the "name|pattern||"
    // form.
    EXPECT_EQ(questions.saveDialogs,
              (std::vector<QString>{QStringLiteral("html|Hypertext (*.htm;*.html)|*.htm;*.html||"),
                                    QStringLiteral("xml|eXtensible Markup Language (*.xml)|*.xml||")}));
    EXPECT_TRUE(questions.errors.empty());

    // A path inside folders that do not exist cannot be written. The page reports this once
    // through showError, and the message begins with the path.
    questions.savePath = folder.filePath(QStringLiteral("no/such/folder/out.html"));
    chats.SendMessage(WM_COMMAND, MAKEWPARAM(CWndArchSMS::ID_EXPORT_HTML, 0), 0);
    ASSERT_EQ(questions.errors.size(), 1u);
    EXPECT_TRUE(
        questions.errors[0].startsWith(QStringLiteral("Błąd|Nie można zapisać pliku %1.\n").arg(questions.savePath)));
}

TEST_F(ArchiveWindowsTest, DatabaseErrorsAreReportedAndThePageStaysUsable)
{
    WriteConversation(u"ala", u"1", kNoon);
    CWndArchSMS& chats = Page(CArchivePageModel::kChats);
    // The archive is closed under a page that has already listed its rows. Refresh and deletion
    // must then log an archive error at level -2 instead of throwing.
    archive.Close();

    EXPECT_NO_THROW(chats.Refresh());
    EXPECT_NO_THROW(chats.DeleteSelected());
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const LogLine& line) {
        return line.level == -2 && line.text.startsWith(QStringLiteral("Błąd archiwum: "));
    }));
}

TEST_F(ArchiveWindowsTest, DeleteKeyDeletesOnlyFromTheShownList)
{
    WriteConversation(u"ala", u"1", kNoon);
    WriteConversation(u"ala", u"2", kNoon);
    CWndArchive window(archive, TestContactNames());
    // The first two inputs always return false. The third makes the archive window the handle the
    // key manager works with.
    CHotKeyManager hotKeys(CHotKeyManager::Input{[] { return false; }, [] { return false; },
                                                 [&window] { return static_cast<HWND>(&window); }});
    g_pHotKeyManager = &hotKeys;
    g_pWndArchive = &window;
    window.Create(CWndArchive::IDD, nullptr);
    window.ShowWindow(SW_SHOW);
    window.activateWindow();
    CWndArchSMS* chats = window.ListPage(CArchivePageModel::kChats);
    ASSERT_NE(chats, nullptr);
    ASSERT_TRUE(WaitUntil([chats] { return chats->IsListed(); }, 30000));
    chats->SetQuestions(questions.Questions());
    Select(chats->List(), {0});
    // Builds a key message with only its kind and the Delete key code set, and returns what the
    // manager answers for it.
    const auto press = [&hotKeys](UINT message) {
        MSG key;
        key.message = message;
        key.wParam = CWndArchive::kVirtualKeyDelete;
        return hotKeys.DispatchKey(key);
    };

    auto* edit = qobject_cast<QLineEdit*>(chats->Filter().GetDlgItem(CWndArchFilter::IDC_TEXT));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == edit; }, 2000));
    // With focus in the filter's text box, Delete is not taken by the manager, which returns 0,
    // and the list keeps both rows.
    EXPECT_EQ(press(WM_KEYDOWN), 0);
    EXPECT_EQ(press(WM_KEYUP), 0);
    EXPECT_EQ(chats->List().GetItemCount(), 2);

    chats->List().setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == &chats->List(); }, 2000));
    // With focus on the list, key-down is taken but deletes nothing yet. Key-up performs the
    // deletion, after one question.
    EXPECT_GT(press(WM_KEYDOWN), 0);
    EXPECT_EQ(chats->List().GetItemCount(), 2);
    EXPECT_GT(press(WM_KEYUP), 0);
    EXPECT_EQ(chats->List().GetItemCount(), 1);
    EXPECT_EQ(questions.asked.size(), 1u);

    // Pages other than the conversations' are made on their first selection.
    EXPECT_EQ(window.ListPage(CArchivePageModel::kSms), nullptr);
    // "ARCH/S" is the key that selects the SMS page, which this call creates.
    window.SelectPage(QStringLiteral("ARCH/S"));
    EXPECT_NE(window.ListPage(CArchivePageModel::kSms), nullptr);
    window.DestroyWindow();
    g_pWndArchive = nullptr;
    g_pHotKeyManager = nullptr;
}

TEST_F(ArchiveWindowsTest, WindowKeepsItsPlaceAndEachMadePagesSplitterUnderItsKind)
{
    // Every key the window reads and writes goes to this store while it is set as the global one.
    CSettingsStore settings(folder.filePath(QStringLiteral("settings.sdb")));
    g_pSettingsStore = &settings;
    settings.SetInt(QStringLiteral("Archive/X"), 40);
    settings.SetInt(QStringLiteral("Archive/Y"), 30);
    settings.SetInt(QStringLiteral("Archive/CX"), 700);
    settings.SetInt(QStringLiteral("Archive/CY"), 520);
    settings.SetInt(QStringLiteral("ARCH/Spliter/0"), 120);
    {
        CWndArchive window(archive, TestContactNames());
        window.Create(CWndArchive::IDD, nullptr);
        window.ShowWindow(SW_SHOW);
        // CX and CY from the store become the window's size. "ARCH/Spliter/0" becomes the SMS
        // page's splitter position.
        EXPECT_EQ(window.size(), QSize(700, 520));
        window.SelectPage(QStringLiteral("ARCH/S"));
        ASSERT_NE(window.ListPage(CArchivePageModel::kSms), nullptr);
        EXPECT_EQ(window.ListPage(CArchivePageModel::kSms)->SplitterPos(), 120);
        // Moved after it was created, so on destruction the stored X and Y must be the new place
        // (60, 50), not the seeded one.
        window.move(60, 50);
        window.DestroyWindow();
    }
    g_pSettingsStore = nullptr;

    // Returns the stored value when GetInt reports 1, and -1 otherwise. So -1 means the key was
    // never written.
    const auto stored = [&settings](const char* key) {
        int value = -1;
        return settings.GetInt(QString::fromLatin1(key), -1, value) == 1 ? value : -1;
    };
    EXPECT_EQ(stored("Archive/Zoom"), 0);
    EXPECT_EQ(stored("Archive/X"), 60);
    EXPECT_EQ(stored("Archive/Y"), 50);
    EXPECT_EQ(stored("Archive/CX"), 700);
    EXPECT_EQ(stored("Archive/CY"), 520);
    EXPECT_EQ(stored("ARCH/Spliter/0"), 120);
    // The conversations page, made with every window, writes its own splitter key.
    EXPECT_GT(stored("ARCH/Spliter/2"), 0);
    // The single messages' page was never made.
    EXPECT_EQ(stored("ARCH/Spliter/1"), -1);
}

TEST_F(ArchiveWindowsTest, TheFilterStripShowsEveryControlWholeAtTheDefaultAndMinimumSize)
{
    CWndArchive window(archive, TestContactNames());
    window.Create(CWndArchive::IDD, nullptr);
    window.ShowWindow(SW_SHOW);
    // Without stored settings, the window opens at 640×480, which is also its minimum size.
    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_EQ(window.minimumSize(), QSize(640, 480));
    for (const char* key : {"ARCH/R", "ARCH/W", "ARCH/S"}) {
        SCOPED_TRACE(key);
        window.SelectPage(QString::fromLatin1(key));
        QApplication::processEvents();
        const CWndArchSMS* page = nullptr;
        // The selected page is taken to be whichever made list page is visible. The test fails if
        // no page is visible.
        for (int kind : {CArchivePageModel::kSms, CArchivePageModel::kMessages, CArchivePageModel::kChats})
            if (window.ListPage(kind) != nullptr && window.ListPage(kind)->isVisible())
                page = window.ListPage(kind);
        ASSERT_NE(page, nullptr);
        // Each filter control, mapped into window coordinates, must lie wholly inside the part of
        // the page that the window shows.
        const QRect shown = page->geometry().intersected(window.rect());
        for (const UINT id : {CWndArchFilter::IDC_CONTACT, CWndArchFilter::IDC_TEXT, CWndArchFilter::IDC_APPLY}) {
            QWidget* control = const_cast<CWndArchSMS*>(page)->Filter().GetDlgItem(id);
            ASSERT_NE(control, nullptr);
            const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
            EXPECT_TRUE(shown.contains(place))
                << id << ": " << place.x() << "+" << place.width() << " in " << shown.x() << "+" << shown.width();
        }
        auto* apply =
            qobject_cast<QPushButton*>(const_cast<CWndArchSMS*>(page)->Filter().GetDlgItem(CWndArchFilter::IDC_APPLY));
        ASSERT_NE(apply, nullptr);
        EXPECT_GE(apply->width(), apply->sizeHint().width()) << "\"Odfiltruj\" fits its button";
    }
}

TEST_F(ArchiveWindowsTest, CloseBoxDestroysAndTheNextOpeningMakesTheWindowAfresh)
{
    WriteConversation(u"ala", u"1", kNoon);
    WriteConversation(u"ola", u"2", kNoon);
    CWndArchive window(archive, TestContactNames());
    // Counts only direct children of the window labelled "&Zamknij". Recreating the window must
    // not add a second one.
    const auto closeButtons = [&window] {
        int count = 0;
        for (const QPushButton* button : window.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            count += button->text() == u"&Zamknij" ? 1 : 0;
        return count;
    };
    window.Create(CWndArchive::IDD, nullptr);
    window.ShowWindow(SW_SHOW);
    CWndArchSMS* chats = window.ListPage(CArchivePageModel::kChats);
    ASSERT_NE(chats, nullptr);
    // The window shows its conversations page first and lists the rows after its first paint.
    EXPECT_FALSE(chats->IsListed());
    EXPECT_EQ(chats->List().GetItemCount(), 0);
    ASSERT_TRUE(WaitUntil([chats] { return chats->IsListed(); }, 30000));
    EXPECT_EQ(chats->List().GetItemCount(), 2);

    // IDOK only hides the window: its handle and pages remain.
    window.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(window.GetSafeHwnd(), nullptr);

    // IDCANCEL destroys the window and its pages, so the next Create builds them anew.
    window.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    EXPECT_EQ(window.ListPage(CArchivePageModel::kChats), nullptr);

    // Set before the new Create, so the new conversations page lists only "ola"'s conversation.
    window.SetPreselected(QStringLiteral("ola"), QStringLiteral("TLEN"));
    window.Create(CWndArchive::IDD, nullptr);
    window.ShowWindow(SW_SHOW);
    chats = window.ListPage(CArchivePageModel::kChats);
    ASSERT_NE(chats, nullptr);
    ASSERT_TRUE(WaitUntil([chats] { return chats->IsListed(); }, 30000));
    EXPECT_EQ(chats->List().GetItemCount(), 1) << "the preselected contact's conversations only";
    EXPECT_EQ(closeButtons(), 1);
    window.DestroyWindow();

    // A window closed before its first paint leaves no listing behind.
    window.Create(CWndArchive::IDD, nullptr);
    window.ShowWindow(SW_SHOW);
    window.DestroyWindow();
    // Lets pending events run after an early destruction. No page must be left to list rows
    // afterwards.
    QTest::qWait(50);
    EXPECT_EQ(window.ListPage(CArchivePageModel::kChats), nullptr);
}

TEST_F(ArchiveWindowsTest, ImportButtonsRefuseWhileConnected)
{
    // Each case gives the overall status returned, the button pressed, the expected refusal text
    // (none when null), and how many imports run.
    const struct
    {
        int status;
        UINT button;
        const char* refusal;
        int imports;
    } cases[] = {
        {1, CWndArchImp::IDC_IMPORT_TLEN,
         "Błąd|Nie można dokonać importu archiwum tlenu jeśli jesteś połączony z siecią.", 0},
        {3, CWndArchImp::IDC_IMPORT_KONNEKTA,
         "Błąd|Nie można dokonać importu archiwum konnekta jeśli jesteś połączony z siecią.", 0},
        {0, CWndArchImp::IDC_IMPORT_TLEN, nullptr, 1},
        {7, CWndArchImp::IDC_IMPORT_TLEN, nullptr, 1},
        {7, CWndArchImp::IDC_IMPORT_KONNEKTA, nullptr, 0},
    };
    for (const auto& entry : cases) {
        std::vector<QString> informed;
        int imports = 0;
        CWndArchImp::Actions actions;
        actions.overallStatus = [&entry] { return entry.status; };
        actions.inform = [&informed](const QString& title, const QString& text) {
            informed.push_back(title + u'|' + text);
        };
        actions.runImport = [&imports] { ++imports; };
        // Built without a window so that only OnImportButton's decision is tested. The refusal and
        // the import both go through the `actions` callbacks.
        CWndArchImp importPage(actions, nullptr);
        importPage.OnImportButton(entry.button);
        EXPECT_EQ(informed, entry.refusal != nullptr ? std::vector<QString>{QString::fromUtf8(entry.refusal)}
                                                     : std::vector<QString>{})
            << entry.status;
        EXPECT_EQ(imports, entry.imports) << entry.status;
    }
}

TEST_F(ArchiveWindowsTest, ImportDialogTellsTheOutcomeAndClosesWithOneThreeSecondsLater)
{
    QTemporaryDir legacy;
    QFile index(legacy.filePath(QStringLiteral("MSGS.IDX")));
    QFile data(legacy.filePath(QStringLiteral("msgs.dat")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly) && data.open(QIODevice::WriteOnly));
    // One 56-byte index record: an id string at offset 0, a double date at 32, and an int32 text
    // length at 48. The length, 3, matches the "hej" written to the data file.
    QByteArray record(56, '\0');
    std::memcpy(record.data(), "12345", 5);
    const double date = 40000.5;
    const int32_t length = 3;
    std::memcpy(record.data() + 32, &date, sizeof date);
    std::memcpy(record.data() + 48, &length, sizeof length);
    index.write(record);
    data.write("hej");
    index.close();
    data.close();

    const struct
    {
        QString folder;
        const char* status;
        size_t messages;
    } cases[] = {
        {QString(), "Anulowano", 0},
        {legacy.path(), "Operacja importu zakończona.", 1},
    };
    for (const auto& entry : cases) {
        // The folder callback returns the case's folder. An empty folder stands for a cancelled
        // choice, which is expected to show "Anulowano" and import nothing.
        CWndArchImport dialog(archive, nullptr, [&entry](QWidget*) { return entry.folder; });
        QString lastStatus;
        int progressEnd = 0;
        QTimer watch;
        // Every 100 ms, while the dialog exists, the timer presses Cancel. It then records the
        // status text and the end of the progress range, so the last values before closing are
        // kept.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (dialog.GetSafeHwnd() == nullptr)
                return;
            dialog.OnCancel();
            lastStatus = dialog.StatusText();
            int lower = 0;
            dialog.Progress()->GetRange(lower, progressEnd);
        });
        watch.start(100);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(dialog.DoModal(), 1);
        // Even when cancelled, the dialog stays open at least kCloseDelayMs before DoModal returns
        // 1.
        EXPECT_GE(clock.elapsed(), CWndArchImport::kCloseDelayMs);
        EXPECT_EQ(lastStatus, QString::fromUtf8(entry.status));
        CollectingSink sink;
        archive.ListMessages(sink, QString(), QString(), QString());
        EXPECT_EQ(sink.messages.size(), entry.messages);
        if (entry.messages > 0) {
            // After the one-record import, the progress range ends at 1000.
            EXPECT_EQ(progressEnd, 1000);
        }
    }
}

TEST_F(ArchiveWindowsTest, StoppingTheRunningImportWhileItAsksForTheFolderEndsItsWorker)
{
    QTemporaryDir legacy;
    CWndArchImport* running = nullptr;
    // The folder callback runs during DoModal. It stops the running import and ends the dialog
    // with 2 before returning a valid folder, so nothing may be imported.
    CWndArchImport dialog(archive, nullptr, [&](QWidget*) {
        CWndArchImport::StopRunning();
        running->EndDialog(2);
        return legacy.path();
    });
    // Assigned before DoModal, which is the first point at which the callback can use it.
    running = &dialog;
    EXPECT_EQ(dialog.DoModal(), 2);
    CollectingSink sink;
    archive.ListMessages(sink, QString(), QString(), QString());
    EXPECT_TRUE(sink.messages.empty());
}

} // namespace
