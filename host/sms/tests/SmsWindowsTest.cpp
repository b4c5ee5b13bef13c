/*
 * Tests the SMS send window that CSmsController opens, the phone book and profile name dialogs,
 * and the controller's contact menu item. SetUp installs fake host services: GetField answers each
 * contact's "cell" field from s_cells, and EnContacts walks s_listed. The transports use
 * CountingSend, whose answer comes from s_answer; 0 delivers everything, and 1 leaves every
 * recipient pending so the page keeps retrying. Sending runs off the test thread, so tests wait
 * with QTest::qWaitFor and read the shared counters as atomics. Messages shown to the user are
 * collected by the fixture in prompts, each as "kind|text".
 */
#include "SmsFixture.h"

#include "SmsController.h"
#include "SmsPhoneBook.h"
#include "WndSmsPBook.h"
#include "WndSmsPage1.h"
#include "WndSmsProfileName.h"
#include "WndSmsSend.h"

#include "Button.h"
#include "ComboBox.h"
#include "ListBox.h"
#include "ListCtrl.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqProperties.h"
#include "zaq/zaqServiceNames.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

// Two profiles use "gsm" and one uses "web", so the first transport lists "Dom" and "Komórka",
// whose profile indexes are 0 and 2.
const QByteArray kProfiles = "<profiles>"
                             "<profile name=\"Dom\" guid=\"gsm\"><config>QUJD</config></profile>"
                             "<profile name=\"Praca\" guid=\"web\"><config/></profile>"
                             "<profile name=\"Komórka\" guid=\"gsm\"><config/></profile>"
                             "</profiles>";

// Atomic because the send procedure runs on the page's send thread while the test thread reads and
// resets them.
std::atomic<int> s_calls{0};
std::atomic<int32_t> s_answer{1};

// Counts every call. An answer of 0 marks every recipient delivered by clearing its pending flag;
// any other answer leaves all of them pending. The third argument is ignored, and job->count
// bounds the loop.
int32_t CountingSend(zaqSmsJob* job, void*, int32_t)
{
    ++s_calls;
    for (int index = 0; index < job->count; ++index)
        job->pending[index] = s_answer == 0 ? 0 : 1;
    return s_answer;
}

// The extended field "cell" of each contact id, as the fake "ZAQ/Extend/GetField" answers it.
std::map<QString, QString> s_cells;

// Answers only the field named "cell". The value is cut to field->length characters and copied as
// UTF-16 without a terminator, and the answer is the character count. operator[] gives an empty
// number for an id missing from s_cells.
zaqResult GetField(zaqWParam wParam, zaqLParam, void*)
{
    auto* field = reinterpret_cast<zaqExtField*>(wParam);
    if (field == nullptr || QString::fromUtf16(field->name) != u"cell")
        return 0;
    const QString value = s_cells[QString::fromUtf16(field->contact.contactId)].left(field->length);
    std::copy(value.utf16(), value.utf16() + value.size(), reinterpret_cast<ushort*>(field->value));
    return value.size();
}

// The contact list as "ZAQ/CTL/EnContacts" walks it.
struct ListedContact
{
    std::u16string id;
    std::u16string netClass;
    int32_t netId;
    std::u16string name;
};
std::vector<ListedContact> s_listed;

// Hands each listed contact to the walk's callback with its user value, and stops as soon as the
// callback answers nonzero. The string pointers refer into s_listed and stay valid only while that
// vector is unchanged. The answer is always 0.
zaqResult EnContacts(zaqWParam wParam, zaqLParam, void*)
{
    const auto* walk = reinterpret_cast<const zaqContactEnum*>(wParam);
    for (const ListedContact& listed : s_listed) {
        zaqContact contact{};
        contact.size = sizeof(contact);
        contact.contact.contactId = listed.id.c_str();
        contact.contact.netClass = listed.netClass.c_str();
        contact.contact.netId = listed.netId;
        contact.displayName = listed.name.c_str();
        if (walk->callback(&contact, walk->userValue) != 0)
            break;
    }
    return 0;
}

// The menu item the controller adds, as "ZAQ/Menu/Add" received it.
struct AddedItem
{
    QString itemId, menuPath, caption, iconId;
    int32_t order = 0;
    bool hasProc = false;
    void* userData = nullptr;
};
std::vector<AddedItem> s_added;

QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

// Copies the strings, because the item's pointers belong to the caller. The procedure is kept only
// as a flag showing whether one was given.
zaqResult MenuAdd(zaqWParam wParam, zaqLParam, void*)
{
    const auto* item = reinterpret_cast<const zaqMenuItem*>(wParam);
    s_added.push_back({Text(item->itemId), Text(item->menuPath), Text(item->caption), Text(item->iconId), item->order,
                       item->proc != nullptr, item->userData});
    return 0;
}

// The list handle is the QStringList whose address the test put into the rebuild record.
void AddToList(zaqHostStringList list, const char16_t* text)
{
    static_cast<QStringList*>(list)->append(QString::fromUtf16(text));
}

class SmsWindowsTest : public SmsFixture
{
protected:
    // The static fakes outlive each test, so they are reset here before the services that read
    // them are added.
    void SetUp() override
    {
        SmsFixture::SetUp();
        s_calls = 0;
        s_answer = 1;
        s_cells.clear();
        s_listed.clear();
        s_added.clear();
        g_pFunctionManager->AddService(ZAQ_SERVICE_EXTEND_GET_FIELD, GetField);
        g_pFunctionManager->AddService(ZAQ_SERVICE_CTL_EN_CONTACTS, EnContacts);
    }
    void TearDown() override
    {
        // Frees the controller and its windows before the fixture's own teardown runs.
        controller.reset();
        SmsFixture::TearDown();
    }

    // The registry with the two transports and three profiles, and a send window opened through the controller.
    CWndSmsPage1* OpenWindow(const QString& recipients = QStringLiteral("600111222; "))
    {
        // Transports appear in the combo in the order they are registered here. The default
        // recipients end in "; ", as the phone book joins numbers.
        WriteProfiles(kProfiles);
        MakeRegistry();
        RegisterTransport(u"gsm", u"Telefon GSM", CountingSend);
        RegisterTransport(u"web", u"Bramka WWW", CountingSend);
        controller = std::make_unique<CSmsController>();
        window = controller->OpenSendWindow(recipients);
        return window->Page();
    }
    // Reads every line of the page's log list box, in order.
    QStringList LogLines(CWndSmsPage1& page) const
    {
        QStringList lines;
        for (int index = 0; index < page.Log()->GetCount(); ++index) {
            QString line;
            page.Log()->GetText(index, line);
            lines << line;
        }
        return lines;
    }
    static bool Enabled(CWnd& window, UINT id) { return window.GetDlgItem(id)->isEnabled(); }
    static int Checked(CWnd& window, UINT id)
    {
        // Asks the button itself for its check state through BM_GETCHECK.
        return static_cast<int>(CWnd::FromHandle(window.GetDlgItem(id))->SendMessage(BM_GETCHECK));
    }
    // Simulates a click the way a dialog receives it: a WM_COMMAND carrying the control id and
    // BN_CLICKED.
    static void Command(CWnd& window, UINT id) { window.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    std::unique_ptr<CSmsController> controller;
    CWndSmsSend* window = nullptr;
};

QStringList ComboTexts(const CComboBox& combo)
{
    QStringList texts;
    for (int index = 0; index < combo.GetCount(); ++index) {
        QString text;
        combo.GetLBText(index, text);
        texts << text;
    }
    return texts;
}

} // namespace

// The combo's item data is the profile's index in the registry, not its row. "Close after" and
// "archive" start checked, while automatic transport and "more" start disabled.
TEST_F(SmsWindowsTest, ThePageOpensOnTheFirstTransportAndItsProfiles)
{
    CWndSmsPage1* page = OpenWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Wyślij SMS"));
    EXPECT_EQ(page->Recipients()->text(), QStringLiteral("600111222; "));
    EXPECT_EQ(ComboTexts(*page->TransportList()), QStringList({"Telefon GSM", "Bramka WWW"}));
    EXPECT_EQ(page->TransportList()->GetCurSel(), 0);
    EXPECT_EQ(ComboTexts(*page->ProfileList()), QStringList({"Dom", "Komórka"}));
    EXPECT_EQ(page->ProfileList()->GetItemData(1), 2u) << "item data is the profile's index";
    EXPECT_EQ(Checked(*page, CWndSmsPage1::IDC_CLOSE_AFTER), BST_CHECKED);
    EXPECT_EQ(Checked(*page, CWndSmsPage1::IDC_ARCHIVE), BST_CHECKED);
    EXPECT_FALSE(Enabled(*page, CWndSmsPage1::IDC_AUTO_TRANSPORT));
    EXPECT_FALSE(Enabled(*page, CWndSmsPage1::IDC_MORE));
    EXPECT_TRUE(Enabled(*page, IDOK));
    EXPECT_TRUE(LogLines(*page).isEmpty());
}

// With no transports, OK is disabled but the message stays editable, and the log gives the reason.
TEST_F(SmsWindowsTest, WithoutTransportsSendingIsDisabledAndTheLogSaysSo)
{
    MakeRegistry();
    controller = std::make_unique<CSmsController>();
    CWndSmsPage1* page = controller->OpenSendWindow(QString())->Page();
    EXPECT_FALSE(Enabled(*page, IDOK));
    EXPECT_TRUE(Enabled(*page, CWndSmsPage1::IDC_MESSAGE));
    EXPECT_EQ(LogLines(*page), QStringList({"Brak zainstalowanych transportów."}));
}

// An empty recipient field is checked before the message. Each problem gives a balloon, and
// neither call starts a send.
TEST_F(SmsWindowsTest, MissingRecipientsOrMessageGetABalloonAndNoSend)
{
    CWndSmsPage1* page = OpenWindow(QString());
    page->OnSend();
    page->Recipients()->setText(QStringLiteral("600111222"));
    page->OnSend();
    EXPECT_EQ(prompts, QStringList({"balloon|Nie wpisałeś numeru telefonu!", "balloon|Nie wpisałeś wiadomości!"}));
    EXPECT_FALSE(page->IsSending());
}

// The third transport is registered after the first window opened. The second window still lists
// it at index 2, and choosing it empties the profile list. Sending with no profile then neither
// starts nor calls any transport.
TEST_F(SmsWindowsTest, ATransportWithoutProfilesCanBeChosenButNothingIsSent)
{
    OpenWindow();
    RegisterTransport(u"pusty", u"Bez profili", CountingSend);
    CWndSmsPage1* page = controller->OpenSendWindow(QStringLiteral("600111222"))->Page();
    page->TransportList()->SetCurSel(1);
    page->OnTransportChosen();
    EXPECT_EQ(ComboTexts(*page->ProfileList()), QStringList({"Praca"}));
    page->TransportList()->SetCurSel(2);
    page->OnTransportChosen();
    EXPECT_EQ(page->ProfileList()->GetCount(), 0);
    page->Message()->setPlainText(QStringLiteral("Cześć"));
    page->OnSend();
    EXPECT_FALSE(page->IsSending());
    EXPECT_EQ(s_calls, 0);
}

// An answer of 0 delivers every recipient in the first call. Because "close after" is checked by
// default, the window destroys itself and the page is freed.
TEST_F(SmsWindowsTest, ACompleteSendClosesTheWindowWhenAsked)
{
    s_answer = 0;
    CWndSmsPage1* page = OpenWindow();
    page->Message()->setPlainText(QStringLiteral("Cześć"));
    page->OnSend();
    EXPECT_TRUE(page->IsSending());
    EXPECT_FALSE(Enabled(*page, IDOK));
    EXPECT_FALSE(Enabled(*page, CWndSmsPage1::IDC_RECIPIENTS));
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->GetSafeHwnd() == nullptr; }, 3000));
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(window->Page(), nullptr);
}

// The first send keeps retrying, since s_answer is 1, so the second OnSend finds a send already
// running and reports an internal error.
TEST_F(SmsWindowsTest, ASecondSendWhileOneRunsIsAnInternalError)
{
    CWndSmsPage1* page = OpenWindow();
    page->Message()->setPlainText(QStringLiteral("Cześć"));
    page->OnSend();
    page->OnSend();
    EXPECT_EQ(prompts, QStringList({"Błąd|Wystąpił wewnętrzny błąd, hThread nie ma odpowiedniej wartości, nie można "
                                    "kontynuować."}));
}

// A transport that answers 1 for ever: closing the window ends the retries and the page goes once its thread has.
TEST_F(SmsWindowsTest, ClosingDuringRetriesEndsThemHidesTheWindowAndFreesThePageAfterTheThread)
{
    CWndSmsPage1* page = OpenWindow();
    page->Message()->setPlainText(QStringLiteral("Cześć"));
    page->OnSend();
    // Waits for the first attempt; after that the page keeps retrying.
    ASSERT_TRUE(QTest::qWaitFor([] { return s_calls == 1; }, 2000));
    EXPECT_TRUE(Enabled(*page, IDCANCEL));
    Command(*page, IDCANCEL);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->GetSafeHwnd() == nullptr; }, 2000));
    EXPECT_EQ(window->Page(), nullptr);
    EXPECT_EQ(s_calls, 1);
}

// Two windows each retry for ever. EndAllSends returns only after both have stopped, so no further
// call is made after it, and the controller and registry can then be freed.
TEST_F(SmsWindowsTest, QuittingDuringRetriesEndsAndWaitsForEverySend)
{
    CWndSmsPage1* first = OpenWindow();
    CWndSmsPage1* second = controller->OpenSendWindow(QStringLiteral("600333444"))->Page();
    for (CWndSmsPage1* page : {first, second}) {
        page->Message()->setPlainText(QStringLiteral("Cześć"));
        page->OnSend();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return s_calls == 2; }, 2000));
    CSmsController::EndAllSends();
    EXPECT_EQ(s_calls, 2);
    controller.reset();
    DeleteRegistry();
}

// Unregistering answers 1 while a send through that transport is running. No further attempt
// follows within 50 ms, and the page leaves the sending state.
TEST_F(SmsWindowsTest, UnregisteringATransportEndsItsSendsFirst)
{
    CWndSmsPage1* page = OpenWindow();
    page->Message()->setPlainText(QStringLiteral("Cześć"));
    page->OnSend();
    ASSERT_TRUE(QTest::qWaitFor([] { return s_calls == 1; }, 2000));
    EXPECT_EQ(registry->Unregister(QStringLiteral("gsm")), 1);
    QTest::qWait(50);
    EXPECT_EQ(s_calls, 1);
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->IsSending(); }, 1000));
}

// A single contact is offered only with net class "TLEN" and a cell number of at least two
// characters, such as "12" but not "1". Two contacts, neither of which is offered alone, still
// give true.
TEST_F(SmsWindowsTest, TheMenuOffersSmsOnlyForContactsWithAMobileNumber)
{
    s_cells = {{"jan", "600111222"}, {"ola", "1"}, {"ewa", "12"}};
    struct Case
    {
        std::vector<std::pair<const char16_t*, const char16_t*>> contacts; // id, net class
        bool offered;
    };
    const Case cases[] = {
        {{}, false},
        {{{u"jan", u"TLEN"}}, true},
        {{{u"jan", u"META"}}, false},
        {{{u"jan", nullptr}}, false},
        {{{u"ola", u"TLEN"}}, false},
        {{{u"ewa", u"TLEN"}}, true},
        {{{u"nikt", u"TLEN"}, {u"jan", u"META"}}, true},
        {{{u"nikt", u"TLEN"}}, false},
    };
    for (const Case& c : cases) {
        std::vector<zaqContactId> ids;
        for (const auto& [id, netClass] : c.contacts)
            ids.push_back(zaqContactId{0, nullptr, id, netClass, 1, 0, 0, nullptr});
        zaqMenuContext context{};
        context.size = sizeof(context);
        context.count = static_cast<int32_t>(ids.size());
        // The empty case passes a null contact array with a count of 0.
        context.contacts = ids.empty() ? nullptr : ids.data();
        EXPECT_EQ(CSmsController::OffersSms(context), c.offered) << ids.size();
    }
}

// The file's entries are listed last first: C, B, A. Selected rows are joined in row order, each
// number followed by "; ", so rows 1 and 2 give "2; 1; ".
TEST_F(SmsWindowsTest, ThePhoneBookShowsFileEntriesLastFirstAndJoinsTheChosenPhones)
{
    QFile file(folder.filePath(QStringLiteral("Rodzina.PBOOK.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<b><e name=\"A\" phone=\"1\"/><e name=\"B\" phone=\"2\"/><e name=\"C\"/></b>");
    file.close();
    CWndSmsPBook book(nullptr, folder.path());
    ASSERT_TRUE(book.Create(CWndSmsPBook::IDD, nullptr));
    EXPECT_EQ(book.windowTitle(), QStringLiteral("Książka telefoniczna"));
    EXPECT_EQ(ComboTexts(*book.Books()), QStringList({"<Książka ZAQ>", "Rodzina.PBOOK.xml"}));
    book.Books()->SetCurSel(1);
    book.OnBookChosen();
    CListCtrl* list = book.List();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("C"));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("B"));
    EXPECT_EQ(list->GetItemText(2, 0), QStringLiteral("A"));
    for (const int row : {1, 2})
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    Command(book, IDOK);
    EXPECT_EQ(book.m_strResult, QStringLiteral("2; 1; "));
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    for (const int row : {1, 2})
        list->SetItemState(row, 0, LVIS_SELECTED);
    Command(book, IDOK);
    // Entry C has no phone attribute, so it contributes an empty number followed by the separator.
    EXPECT_EQ(book.m_strResult, QStringLiteral("; ")) << "an entry without a phone";
}

// An XML file without "PBOOK" in its name is not offered, leaving only the contact book.
TEST_F(SmsWindowsTest, WithoutPhoneBookFilesOnlyTheContactBookIsOffered)
{
    QFile other(folder.filePath(QStringLiteral("inne.xml")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    CWndSmsPBook book(nullptr, folder.path());
    ASSERT_TRUE(book.Create(CWndSmsPBook::IDD, nullptr));
    EXPECT_EQ(ComboTexts(*book.Books()), QStringList({"<Książka ZAQ>"}));
}

// "Ewa" is dropped for an empty number and "Zerowy" despite having one, its net id being 0.
// "Grupa" has no number at all. The rest appear last first: Ola, then Jan.
TEST_F(SmsWindowsTest, TheContactBookListsContactsWithAMobileNumberLastFirst)
{
    s_cells = {{"jan", "600111222"}, {"ola", "600333444"}, {"ewa", ""}, {"zero", "600555666"}};
    s_listed = {{u"jan", u"TLEN", 1, u"Jan"},
                {u"ewa", u"TLEN", 1, u"Ewa"},
                {u"zero", u"TLEN", 0, u"Zerowy"},
                {u"ola", u"TLEN", 1, u"Ola"},
                {u"", u"TLEN", 1, u"Grupa"}};
    CWndSmsPBook book(nullptr, folder.path());
    ASSERT_TRUE(book.Create(CWndSmsPBook::IDD, nullptr));
    CListCtrl* list = book.List();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("Ola"));
    EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("600333444"));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("Jan"));
}

// No transport is preselected. OK without one shows an error and keeps the dialog open, while an
// empty name is accepted once a transport is chosen.
TEST_F(SmsWindowsTest, TheProfileNameDialogRequiresATransportButTakesAnEmptyName)
{
    MakeRegistry();
    RegisterTransport(u"gsm", u"Telefon GSM");
    RegisterTransport(u"web", u"Bramka WWW");
    CWndSmsProfileName dialog(*registry, true);
    ASSERT_TRUE(dialog.Create(CWndSmsProfileName::IDD, nullptr));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nazwa profilu SMS"));
    EXPECT_EQ(ComboTexts(*dialog.Transports()), QStringList({"Telefon GSM", "Bramka WWW"}));
    EXPECT_EQ(dialog.Transports()->GetCurSel(), -1);
    dialog.show();
    Command(dialog, IDOK);
    EXPECT_EQ(prompts,
              QStringList({"Błąd|Nie można kontynuować, powinieneś wybrać bramkę przypisaną do tego profilu."}));
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    dialog.Transports()->SetCurSel(1);
    Command(dialog, IDOK);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_strName, QString());
    EXPECT_EQ(dialog.m_strTransportId, QStringLiteral("web"));
    EXPECT_EQ(dialog.m_strTransportName, QStringLiteral("Bramka WWW"));
}

// With the choice turned off, the transport combo is disabled and OK takes the name alone, with no
// prompt and an empty transport id.
TEST_F(SmsWindowsTest, WithoutTheTransportChoiceTheProfileNameDialogTakesTheNameAlone)
{
    MakeRegistry();
    RegisterTransport(u"gsm", u"Telefon GSM");
    CWndSmsProfileName dialog(*registry, false);
    ASSERT_TRUE(dialog.Create(CWndSmsProfileName::IDD, nullptr));
    EXPECT_FALSE(dialog.Transports()->isEnabled());
    dialog.NameEdit()->setText(QStringLiteral("Dom"));
    Command(dialog, IDOK);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(dialog.m_strName, QStringLiteral("Dom"));
    EXPECT_TRUE(dialog.m_strTransportId.isEmpty());
}

// The constructor adds exactly one contact menu item and passes the controller as its user data.
// Whether the item shows is decided on each menu rebuild event.
TEST_F(SmsWindowsTest, TheControllerAddsTheContactItemAndShowsItOnlyForContactsWithAMobileNumber)
{
    g_pFunctionManager->AddService(ZAQ_SERVICE_MENU_ADD, MenuAdd);
    s_cells = {{"jan", "600111222"}};
    controller = std::make_unique<CSmsController>();
    ASSERT_EQ(s_added.size(), 1u);
    EXPECT_EQ(s_added[0].itemId, QStringLiteral("SMS/Send"));
    EXPECT_EQ(s_added[0].menuPath, QStringLiteral("ZAQ/Menu/Contact"));
    EXPECT_EQ(s_added[0].caption, QStringLiteral("Wyślij SMS..."));
    EXPECT_EQ(s_added[0].iconId, QStringLiteral("IC/Mobile"));
    EXPECT_EQ(s_added[0].order, 10000000);
    EXPECT_TRUE(s_added[0].hasProc);
    EXPECT_EQ(s_added[0].userData, controller.get());

    // Fires a rebuild for one "TLEN" contact and collects the item ids the hook adds through
    // stringListAdd.
    const auto shown = [](const char16_t* id) {
        zaqContactId contact{0, nullptr, id, u"TLEN", 1, 0, 0, nullptr};
        zaqMenuContext context{};
        context.size = sizeof(context);
        context.count = 1;
        context.contacts = &contact;
        QStringList items;
        zaqMenuRebuild rebuild{};
        rebuild.size = sizeof(rebuild);
        rebuild.context = &context;
        rebuild.list = &items;
        rebuild.ops.size = sizeof(rebuild.ops);
        rebuild.ops.stringListAdd = AddToList;
        EXPECT_EQ(g_pEventManager->FireEvent(ZAQ_EVENT_MENU_REBUILD, reinterpret_cast<zaqWParam>(&rebuild), 0), 0);
        return items;
    };
    EXPECT_EQ(shown(u"jan"), QStringList({"SMS/Send"}));
    EXPECT_TRUE(shown(u"nikt").isEmpty());
    controller.reset();
    // Once the controller is freed, a rebuild adds nothing even for a contact with a number.
    EXPECT_TRUE(shown(u"jan").isEmpty()) << "the hook went with the controller";
}
