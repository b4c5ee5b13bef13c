/*
 * Tests the conference services by calling them through g_pFunctionManager, the way a plug-in
 * would, and then inspecting the windows they return. Each conference is created with a procedure
 * that records its calls in globals, because a zaqConfProc is a plain function with no user data.
 * The fixture points the global settings store and image manager at temporary objects before it
 * builds the manager. TearDown clears them again in reverse order, so no conference outlives the
 * objects it reads.
 */
#include "ConfManager.h"
#include "GraphManager.h"
#include "HostTable.h"
#include "InkwellControl.h"
#include "PluginEntry.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"
#include "WebTestSupport.h"

#include "zaq/zaqConference.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One call to the procedure. cursor is the position the event carried, and cursorAtCall is the
// real pointer position sampled inside the call, so a test can check that the two agree.
struct ProcCall
{
    int32_t event;
    QString title;
    void* conference;
    QString text;
    QPoint cursor;
    QPoint cursorAtCall;
};

// g_calls points at the fixture's calls only between SetUp and TearDown. Every call to
// RecordingProc returns g_answer. When g_during is set, it runs inside the call and lets a test
// act while the procedure is still on the stack.
std::vector<ProcCall>* g_calls = nullptr;
intptr_t g_answer = 0;
std::function<void()> g_during;

intptr_t RecordingProc(zaqConfEvent* event, void* data)
{
    // Checks the record sizes the host passes: a 40-byte event, plus a 128-byte message with no
    // flags and no contact for a send event. Every other event must get null data.
    EXPECT_EQ(event->size, 40u);
    const auto* message = static_cast<const zaqMessage*>(data);
    if (event->event == zaqConfSend) {
        EXPECT_EQ(message->size, 128u);
        EXPECT_EQ(message->flags, 0u);
        EXPECT_EQ(message->contact.contactId, nullptr);
    } else {
        EXPECT_EQ(data, nullptr);
    }
    g_calls->push_back({event->event, QString::fromUtf16(event->title), event->conference,
                        message != nullptr ? QString::fromUtf16(message->text) : QString(),
                        QPoint(event->cursorPosition[0], event->cursorPosition[1]), QCursor::pos()});
    // The call is recorded before g_during runs, so it still counts even if g_during destroys the
    // conference.
    if (g_during)
        g_during();
    return g_answer;
}

intptr_t ThrowingProc(zaqConfEvent*, void*)
{
    // Lets the exception escape into the host, so the tests can check how the host handles a
    // failing procedure.
    throw std::runtime_error("broken plug-in");
}

zaqResult CalledService(zaqWParam wParam, zaqLParam, void* owner)
{
    // Appends wParam to the vector given as owner. The released-plug-in test below expects the
    // test plug-in's procedure to reach this service with the event number.
    static_cast<std::vector<int32_t>*>(owner)->push_back(static_cast<int32_t>(wParam));
    return 0;
}

// The services on a conference manager, with a settings store, an image store holding "IC/Conf/Owner" and a
// procedure that records its calls.
class ConferenceTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the settings store and the image manager must exist before the
        // manager and its conferences use them.
        RegistryFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        g_calls = &calls;
        g_answer = 0;
        store = std::make_unique<CSettingsStore>(folder.filePath("zaq.config"));
        g_pSettingsStore = store.get();
        // A solid red 16x16 image stored under "IC/Conf/Owner", which the participant test asks
        // for by that name.
        QImage owner(16, 16, QImage::Format_ARGB32);
        owner.fill(qRgb(0xFF, 0, 0));
        ASSERT_TRUE(owner.save(folder.filePath("owner.png")));
        images = std::make_unique<CGraphManager>(folder.path() + u'/', folder.path() + u'/',
                                                 [](const QString&, const QString&) {});
        g_pGraphManager = images.get();
        ASSERT_GE(images->LoadImageFile(folder.path() + u'/', QString(), QStringLiteral("owner.png"),
                                        QStringLiteral("IC/Conf/Owner")),
                  0);
        // The manager is built last. The services the helpers call exist only while it lives, as
        // the last test shows.
        manager = std::make_unique<CConfManager>();
    }
    void TearDown() override
    {
        // The manager goes first, so any conference it still holds is torn down while the globals
        // it may use still point at live objects.
        manager.reset();
        g_during = nullptr;
        g_pGraphManager = nullptr;
        images.reset();
        g_pSettingsStore = nullptr;
        store.reset();
        g_calls = nullptr;
        RegistryFixture::TearDown();
    }

    static zaqResult Call(const char16_t* service, const void* wParam, const void* lParam = nullptr)
    {
        // Pointers travel as the integer wParam and lParam that CallService takes.
        return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(wParam),
                                               reinterpret_cast<zaqLParam>(lParam));
    }
    static CWndConfHost* Create(uint32_t flags, uintptr_t owner = 1, zaqConfProc procedure = RecordingProc)
    {
        // The service answers with the conference window as its result, and with 0 when it opens
        // nothing. owner is the key that ZAQ_SERVICE_CONF_DESTROY_ALL matches.
        zaqConference conference{};
        conference.size = sizeof(zaqConference);
        conference.title = u"Pokój";
        conference.procedure = procedure;
        conference.flags = flags;
        conference.owner = owner;
        return reinterpret_cast<CWndConfHost*>(
            g_pFunctionManager->CallService(ZAQ_SERVICE_CONF_CREATE, reinterpret_cast<zaqWParam>(&conference), 0));
    }
    static zaqResult Line(CWndConfHost* host, int32_t target, const char16_t* nick, const char16_t* text,
                          uint32_t flags = 0)
    {
        // target picks the page: 0 goes to the status page, while 1 and 2 go to the chat page,
        // with 2 shown as private.
        zaqConfMessage line{};
        line.size = sizeof(zaqConfMessage);
        line.message.size = sizeof(zaqMessage);
        line.message.text = text;
        line.message.flags = flags;
        line.target = target;
        line.nick = nick;
        return Call(ZAQ_SERVICE_CONF_ADD_MESSAGE, host, &line);
    }
    static CMyTreeNode* Participant(const void* host, const char16_t* id, const char16_t* name, int32_t value,
                                    const char16_t* image = nullptr)
    {
        // Answers the participant's row in the chat page's list, or null when the service adds
        // nothing.
        zaqConfContact contact{};
        contact.size = sizeof(zaqConfContact);
        contact.id = id;
        contact.name = name;
        contact.image = image;
        contact.value = value;
        return reinterpret_cast<CMyTreeNode*>(Call(ZAQ_SERVICE_CONF_ADD_CONTACT, host, &contact));
    }
    static QStringList Rows(CWndConfHost* host)
    {
        CMyListCtrl& list = host->ChatPage()->m_list;
        // grab() paints the list, and the list re-sorts before every paint, so the names read
        // afterwards are in display order.
        list.grab();
        QStringList names;
        for (CMyTreeNode* row = list.Root()->firstChild; row != nullptr; row = row->next)
            names << row->displayName;
        return names;
    }
    static void ShowPageOf(CWndConfHost* host, CWebBrowser* view)
    {
        // Tab 1 is the chat page only when both pages exist; the only caller uses it that way. The
        // click lands 4 pixels inside the tab.
        const int tab = view == &host->ChatPage()->m_view ? 1 : 0;
        CRect rect;
        host->m_tabs.GetItemRect(tab, &rect);
        QTest::mouseClick(&host->m_tabs, Qt::LeftButton, Qt::NoModifier, QPoint(rect.left + 4, rect.top + 4));
    }
    static QString Body(CWebBrowser& view)
    {
        // Body gives the markup, while BodyText gives only the rendered text, so escaped tags show
        // up there as literal text.
        return Evaluate(view, QStringLiteral("document.body.innerHTML")).toString();
    }
    static QString BodyText(CWebBrowser& view)
    {
        return Evaluate(view, QStringLiteral("document.body.innerText")).toString();
    }

    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> store;
    std::unique_ptr<CGraphManager> images;
    std::unique_ptr<CConfManager> manager;
    std::vector<ProcCall> calls;
};

TEST_F(ConferenceTest, FlagsChooseThePagesAndBothPagesSelectTheChat)
{
    const struct
    {
        uint32_t flags;
        QStringList tabs;
        int selected;
    } cases[] = {{ZAQ_CONF_STATUS_PAGE, {"Status"}, 0},
                 {ZAQ_CONF_CHAT_PAGE, {"Chat"}, 0},
                 {ZAQ_CONF_STATUS_PAGE | ZAQ_CONF_CHAT_PAGE, {"Status", "Chat"}, 1}};
    // With both pages the chat tab, index 1, is selected and the status page is hidden. With one
    // page that page is the only tab and is shown.
    for (const auto& shape : cases) {
        CWndConfHost* host = Create(shape.flags);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->IsWindowVisible());
        EXPECT_EQ(host->GetWindowText(), QStringLiteral("Konferencja...")) << "the title is the plug-in's to show";
        QStringList tabs;
        for (int i = 0; i < host->m_tabs.GetItemCount(); ++i) {
            TCITEM item;
            item.mask = TCIF_TEXT;
            host->m_tabs.GetItem(i, &item);
            tabs << item.pszText;
        }
        EXPECT_EQ(tabs, shape.tabs) << shape.flags;
        EXPECT_EQ(host->m_tabs.GetCurSel(), shape.selected) << shape.flags;
        EXPECT_EQ(host->ChatPage() != nullptr, (shape.flags & ZAQ_CONF_CHAT_PAGE) != 0);
        EXPECT_EQ(host->StatusPage() != nullptr, (shape.flags & ZAQ_CONF_STATUS_PAGE) != 0);
        if (host->ChatPage() != nullptr) {
            EXPECT_TRUE(host->ChatPage()->isVisible());
        }
        if (host->StatusPage() != nullptr) {
            // The status page is visible only when there is no chat page to cover it.
            EXPECT_EQ(host->StatusPage()->isVisible(), host->ChatPage() == nullptr);
        }
    }
    // Flags of 0 still open a window, just one with no tabs.
    EXPECT_EQ(Create(0)->m_tabs.GetItemCount(), 0) << "no flags, no pages";
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_CREATE, nullptr), 0) << "a null record opens nothing";
}

TEST_F(ConferenceTest, ChangingTheTabShowsItsPageInTheDisplayArea)
{
    CWndConfHost* host = Create(ZAQ_CONF_STATUS_PAGE | ZAQ_CONF_CHAT_PAGE);
    CRect status;
    ASSERT_TRUE(host->m_tabs.GetItemRect(0, &status));
    // Clicking the status tab, index 0, must switch the visible page.
    QTest::mouseClick(&host->m_tabs, Qt::LeftButton, Qt::NoModifier,
                      QPoint(status.CenterPoint().x, status.CenterPoint().y));
    EXPECT_EQ(host->m_tabs.GetCurSel(), 0);
    EXPECT_TRUE(host->StatusPage()->isVisible());
    EXPECT_FALSE(host->ChatPage()->isVisible());
    CRect tabs;
    host->m_tabs.GetWindowRect(&tabs);
    host->ScreenToClient(&tabs);
    CRect client;
    host->GetClientRect(&client);
    // The tab control sits 8 pixels inside each edge of the host's client area.
    EXPECT_EQ(tabs.left, 8);
    EXPECT_EQ(tabs.top, 8);
    EXPECT_EQ(tabs.right, client.right - 8);
    EXPECT_EQ(tabs.bottom, client.bottom - 8);
    // AdjustRect(FALSE) turns the tab control's client rectangle into its display area, which the
    // shown page must fill exactly.
    CRect display;
    host->m_tabs.GetClientRect(&display);
    host->m_tabs.AdjustRect(FALSE, &display);
    CRect page;
    host->StatusPage()->GetWindowRect(&page);
    host->m_tabs.ScreenToClient(&page);
    EXPECT_EQ(QRect(page.left, page.top, page.Width(), page.Height()),
              QRect(display.left, display.top, display.Width(), display.Height()));
}

TEST_F(ConferenceTest, DestroyingByHandleAndByOwnerTouchesOnlyOpenConferences)
{
    // Two of the three conferences share owner 1.
    CWndConfHost* first = Create(ZAQ_CONF_CHAT_PAGE, 1);
    CWndConfHost* second = Create(ZAQ_CONF_CHAT_PAGE, 2);
    Create(ZAQ_CONF_CHAT_PAGE, 1);
    // DESTROY_ALL answers 0 whether or not it destroyed anything; only the count shows the effect.
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DESTROY_ALL, reinterpret_cast<const void*>(7)), 0);
    EXPECT_EQ(manager->Count(), 3u) << "an owner no conference has changes nothing";
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DESTROY_ALL, reinterpret_cast<const void*>(1)), 0);
    EXPECT_EQ(manager->Count(), 1u);
    EXPECT_EQ(manager->Find(second), second);
    EXPECT_EQ(manager->Find(first), nullptr);

    // DESTROY answers 1 only for a conference the manager still holds.
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DESTROY, second), 1);
    EXPECT_EQ(manager->Count(), 0u);
    EXPECT_TRUE(calls.empty()) << "destroying reports nothing to the procedure";
}

TEST_F(ConferenceTest, StaleUnknownAndNullHandlesAreAnsweredZeroAndTouchNothing)
{
    CWndConfHost* open = Create(ZAQ_CONF_CHAT_PAGE | ZAQ_CONF_STATUS_PAGE);
    CWndConfHost* gone = Create(ZAQ_CONF_CHAT_PAGE);
    ASSERT_EQ(Call(ZAQ_SERVICE_CONF_DESTROY, gone), 1);
    int unrelated = 0;
    // A destroyed handle, a pointer to unrelated memory, null and a small integer. Every service
    // must refuse each of them, so a handle is only used once the manager knows it.
    const void* handles[] = {gone, &unrelated, nullptr, reinterpret_cast<const void*>(0x10)};
    for (const void* handle : handles) {
        EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DESTROY, handle), 0);
        EXPECT_EQ(Call(ZAQ_SERVICE_CONF_SET_TITLE, handle, u"x"), 0);
        EXPECT_EQ(Line(static_cast<CWndConfHost*>(const_cast<void*>(handle)), 1, u"a", u"b"), 0);
        EXPECT_EQ(Participant(handle, u"a", u"a", 0), nullptr);
        EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DELETE_CONTACT, handle, u"a"), 0);
    }
    EXPECT_EQ(manager->Count(), 1u);

    // With a valid handle, a null argument to any service is refused as well.
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_SET_TITLE, open, nullptr), 0);
    EXPECT_EQ(open->GetWindowText(), QStringLiteral("Konferencja...")) << "a null title changes nothing";
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_ADD_MESSAGE, open, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_ADD_CONTACT, open, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DELETE_CONTACT, open, nullptr), 0);
    EXPECT_EQ(Participant(open, nullptr, u"a", 0), nullptr);
    // SET_TITLE answers 0 even when it does change the caption.
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_SET_TITLE, open, u"Nowy tytuł"), 0);
    EXPECT_EQ(open->GetWindowText(), QStringLiteral("Nowy tytuł"));
}

TEST_F(ConferenceTest, LinesGoToThePageOfTheirTarget)
{
    CWndConfHost* host = Create(ZAQ_CONF_STATUS_PAGE | ZAQ_CONF_CHAT_PAGE);
    EXPECT_EQ(Line(host, 0, u"serwer", u"połączono"), 0);
    EXPECT_EQ(Line(host, 1, u"ala", u"cześć"), 0);
    EXPECT_EQ(Line(host, 2, u"ola", u"na ucho"), 0);
    // Target 3 matches no page, so it appears on neither page.
    EXPECT_EQ(Line(host, 3, u"ktoś", u"zgubiony"), 0);
    EXPECT_EQ(BodyText(host->StatusPage()->m_view), QStringLiteral("<serwer> połączono"));
    EXPECT_EQ(BodyText(host->ChatPage()->m_view), QStringLiteral("<ala> cześć\n<ola> na ucho"));
    // 9 points at 96 dots per inch is 9 × 96 / 72 = 12 pixels.
    EXPECT_EQ(Evaluate(host->ChatPage()->m_view, QStringLiteral("getComputedStyle(document.body).fontSize")),
              QStringLiteral("12px"))
        << "the start document's 9 points";

    CWndConfHost* statusOnly = Create(ZAQ_CONF_STATUS_PAGE);
    // Target 1 needs the chat page, which this conference lacks.
    EXPECT_EQ(Line(statusOnly, 1, u"ala", u"bez czatu"), 0) << "a line without its page is dropped";
    EXPECT_EQ(BodyText(statusOnly->StatusPage()->m_view), QString());
}

TEST_F(ConferenceTest, APrivateLineIsGreyAndTitledAndHostileNicksAndTextsStayText)
{
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
    // Markup in a nick or text must arrive as literal text. The target-2 line is private, so it
    // comes out first and grey.
    Line(host, 2, u"<b>ola</b>", u"<img src=x onerror=\"document.title='hacked'\">\n<script>x()</script>");
    Line(host, 1, u"\" onmouseover=\"x", u"a & b");
    // zaqMessageHtml is the one case where the text's markup is kept, which leaves exactly one i
    // element.
    Line(host, 1, u"bot", u"<i>pochyła</i>", zaqMessageHtml);
    CWebBrowser& view = host->ChatPage()->m_view;
    EXPECT_EQ(BodyText(view), QStringLiteral("<<b>ola</b>> <img src=x onerror=\"document.title='hacked'\">\n"
                                             "<script>x()</script>\n<\" onmouseover=\"x> a & b\n<bot> pochyła"));
    EXPECT_EQ(Evaluate(view, QStringLiteral("document.querySelectorAll('img, script, b').length")).toInt(), 0);
    EXPECT_EQ(Evaluate(view, QStringLiteral("document.querySelectorAll('i').length")).toInt(), 1)
        << "a line marked as HTML keeps its markup";
    // The title is not the one the onerror attribute would set, which shows the handler never ran.
    EXPECT_EQ(Evaluate(view, QStringLiteral("document.title")).toString(), QStringLiteral("a"));
    const QString privateLine = Evaluate(view, QStringLiteral("document.body.firstElementChild.outerHTML")).toString();
    // A private line gets a #DDDDDD background and a title, and its nick is wrapped in escaped
    // angle brackets.
    EXPECT_TRUE(privateLine.startsWith(QStringLiteral(
        "<div style=\"padding: 3px; background-color: #DDDDDD;\" title=\"Wiadomość prywatna\">&lt;&lt;b&gt;ola")))
        << privateLine.toStdString();
    // An ordinary line has only padding, and its quotes and ampersand stay text inside the div.
    EXPECT_TRUE(
        Body(view).contains(QStringLiteral("<div style=\"padding: 3px;\">&lt;\" onmouseover=\"x&gt; a &amp; b")));
}

TEST_F(ConferenceTest, BothViewsShowTheEnginesOwnContextMenu)
{
    CWndConfHost* host = Create(ZAQ_CONF_STATUS_PAGE | ZAQ_CONF_CHAT_PAGE);
    Line(host, 0, u"serwer", u"połączono");
    Line(host, 1, u"ala", u"cześć");
    for (CWebBrowser* view : {&host->ChatPage()->m_view, &host->StatusPage()->m_view}) {
        ShowPageOf(host, view);
        Evaluate(*view, QStringLiteral("0"));
        auto* engineView = view->findChild<QWebEngineView*>();
        ASSERT_NE(engineView, nullptr);
        // Right-clicks inside the engine's own focus widget, then waits up to 5 seconds for a
        // popup menu to open.
        QTest::mouseClick(engineView->focusProxy(), Qt::RightButton, {}, QPoint(30, 12));
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000));
        QStringList items;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        menu->close();
        EXPECT_FALSE(items.isEmpty());
        // The menu must be the web engine's default one, not the menu the conversation views
        // install.
        EXPECT_FALSE(items.contains(QStringLiteral("Zaznacz wszystko"))) << "not the conversation views' menu";
    }
}

TEST_F(ConferenceTest, TheProcedureGetsTypedLinesAndOnlyAZeroAnswerClearsTheInput)
{
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
    CWndConfChat* chat = host->ChatPage();
    const struct
    {
        intptr_t answer;
        QString left;
    } cases[] = {{0, QString()}, {1, QStringLiteral("hej")}};
    for (const auto& answer : cases) {
        g_answer = answer.answer;
        calls.clear();
        chat->m_input.SetText(QStringLiteral("hej"));
        // A known pointer position, so the cursor the event reports can be compared with where the
        // pointer really was.
        QCursor::setPos(123, 234);
        QTest::mouseClick(static_cast<QPushButton*>(chat->GetDlgItem(CWndConfChat::IDC_SEND)), Qt::LeftButton);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].event, zaqConfSend);
        // The procedure gets the title from the creation record, not the window caption.
        EXPECT_EQ(calls[0].title, QStringLiteral("Pokój"));
        EXPECT_EQ(calls[0].conference, host);
        EXPECT_EQ(calls[0].text, QStringLiteral("hej"));
        EXPECT_EQ(calls[0].cursor, calls[0].cursorAtCall) << "the pointer's place on the screen";
        EXPECT_EQ(chat->m_input.GetText(), answer.left) << "answer " << answer.answer;
    }
}

TEST_F(ConferenceTest, EnterInTheInputSendsAndShiftEnterBreaksTheLine)
{
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
    CWndConfChat* chat = host->ChatPage();
    chat->m_input.SetText(QStringLiteral("raz"));
    QTest::keyClick(chat->m_input.Editor(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(calls.empty());
    // "raz" plus the line break is 4 characters.
    EXPECT_EQ(chat->m_input.GetText().size(), 4) << "Shift+Enter typed a line break";
    chat->m_input.wordList = {QStringLiteral("konferencja")};
    chat->m_input.SetText(QStringLiteral("konf"));
    // With the completion list open, the first Enter takes the completion "konferencja" instead of
    // sending.
    chat->m_input.ShowCompletion(1);
    QTest::keyClick(chat->m_input.Editor(), Qt::Key_Return);
    EXPECT_TRUE(calls.empty()) << "Enter takes the completion";
    EXPECT_EQ(chat->m_input.GetText(), QStringLiteral("konferencja"));
    // The second Enter sends, and because g_answer is 0 the input is cleared.
    QTest::keyClick(chat->m_input.Editor(), Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, QStringLiteral("konferencja"));
    EXPECT_EQ(chat->m_input.GetText(), QString());
    EXPECT_TRUE(host->IsWindowVisible()) << "Enter in the input never closes the conference";
}

TEST_F(ConferenceTest, ClosingReportsEventTwoAndHidesUntilTheNextLine)
{
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
    // Closing reports zaqConfClosed and hides the window, but the manager keeps the conference.
    host->close();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event, zaqConfClosed);
    EXPECT_EQ(calls[0].conference, host);
    EXPECT_FALSE(host->IsWindowVisible());
    EXPECT_EQ(manager->Find(host), host) << "a closed conference stays open for its plug-in";

    // Another window takes activation first, so the test can check that the new line does not
    // steal it back.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // A new line shows the hidden conference again.
    Line(host, 1, u"ala", u"wróć");
    EXPECT_TRUE(host->IsWindowVisible());
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeWindow(), &other) << "shown without taking the focus";

    // Escape closes the window the same way, which makes a second recorded call.
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(host->IsWindowVisible());
}

TEST_F(ConferenceTest, TheWindowKeepsItsPlaceInTheSettings)
{
    // The stored place is read when the window is created; the test checks only the size.
    store->SetInt(QStringLiteral("DC/X"), 30);
    store->SetInt(QStringLiteral("DC/Y"), 40);
    store->SetInt(QStringLiteral("DC/W"), 640);
    store->SetInt(QStringLiteral("DC/H"), 480);
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
    CRect place;
    host->GetWindowRect(&place);
    EXPECT_EQ(place.Width(), 640);
    EXPECT_EQ(place.Height(), 480);
    // After the move, destroying the conference writes the new rectangle back under the same four
    // keys.
    host->MoveWindow(50, 60, 700, 500);
    Call(ZAQ_SERVICE_CONF_DESTROY, host);
    const struct
    {
        const char* key;
        int32_t value;
    } stored[] = {{"DC/X", 50}, {"DC/Y", 60}, {"DC/W", 700}, {"DC/H", 500}};
    for (const auto& entry : stored) {
        int32_t value = 0;
        store->GetInt(QString::fromLatin1(entry.key), 0, value);
        EXPECT_EQ(value, entry.value) << entry.key;
    }
}

TEST_F(ConferenceTest, ParticipantsAreAddedRenamedPicturedAndRemovedById)
{
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
    // Rows sort by value, then by name ignoring case: Bea and Zed have value 1, so both come
    // before adam with 2.
    Participant(host, u"zed", u"Zed", 1);
    CMyTreeNode* adam = Participant(host, u"adam", u"adam", 2, u"IC/Conf/Owner");
    Participant(host, u"bea", u"Bea", 1);
    EXPECT_EQ(Rows(host), QStringList({"Bea", "Zed", "adam"}));
    ASSERT_EQ(adam->icons.size(), 1u);
    EXPECT_EQ(adam->icons[0]->name, QStringLiteral("IC/Conf/Owner"));

    // Adding an id that already exists returns the same row and renames it. The passed value 0 is
    // ignored, and having no image name removes the icon.
    EXPECT_EQ(Participant(host, u"adam", u"Adam", 0), adam) << "the same id renames its row";
    EXPECT_EQ(adam->sortValue, 2) << "and keeps its value";
    EXPECT_TRUE(adam->icons.empty()) << "without an image name the picture goes";
    // An image name that the image store lacks gives no icon.
    EXPECT_TRUE(Participant(host, u"zed", u"Zed", 1, u"IC/Conf/Missing")->icons.empty());
    Participant(host, u"bea", u"Zoe", 1);
    // Renaming Bea to Zoe moves it after Zed, while Adam keeps value 2 and stays last.
    EXPECT_EQ(Rows(host), QStringList({"Zed", "Zoe", "Adam"}));

    // An empty id neither adds nor deletes a participant.
    EXPECT_EQ(Participant(host, u"", u"root", 0), nullptr) << "an empty id names no participant";
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DELETE_CONTACT, host, u""), 0);
    EXPECT_EQ(Rows(host), QStringList({"Zed", "Zoe", "Adam"}));
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DELETE_CONTACT, host, u"nobody"), 0);
    // Deleting answers 1 only when the id names an existing row.
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DELETE_CONTACT, host, u"bea"), 1);
    EXPECT_EQ(Rows(host), QStringList({"Zed", "Adam"}));

    CWndConfHost* statusOnly = Create(ZAQ_CONF_STATUS_PAGE);
    // Without a chat page there is no list, so participant calls are refused.
    EXPECT_EQ(Participant(statusOnly, u"a", u"a", 0), nullptr) << "no chat page, no list";
    EXPECT_EQ(Call(ZAQ_SERVICE_CONF_DELETE_CONTACT, statusOnly, u"a"), 0);
}

TEST_F(ConferenceTest, AThrowingProcedureIsLoggedAndKeepsTheLine)
{
    // A procedure that throws on every call.
    CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE, 1, ThrowingProc);
    host->ChatPage()->m_input.SetText(QStringLiteral("zostań"));
    host->ChatPage()->SendTyped();
    // A failed send leaves the typed text in place, and the exception's message is logged under
    // the "CONF" tag.
    EXPECT_EQ(host->ChatPage()->m_input.GetText(), QStringLiteral("zostań"));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("CONF")),
              QStringList({QStringLiteral("Conference procedure failed: broken plug-in")}));
    host->close();
    EXPECT_FALSE(host->IsWindowVisible()) << "a failed close report still hides the window";
}

TEST_F(ConferenceTest, AProcedureMayDestroyItsOwnConferenceWhileItRuns)
{
    // One round destroys the conference from inside a send, and the other from inside a close.
    for (const int32_t event : {zaqConfSend, zaqConfClosed}) {
        CWndConfHost* host = Create(ZAQ_CONF_CHAT_PAGE);
        g_during = [host] { Call(ZAQ_SERVICE_CONF_DESTROY, host); };
        g_answer = 0;
        if (event == zaqConfSend) {
            host->ChatPage()->m_input.SetText(QStringLiteral("pa"));
            QTest::keyClick(host->ChatPage()->m_input.Editor(), Qt::Key_Return);
        } else {
            host->close();
        }
        g_during = nullptr;
        EXPECT_EQ(manager->Count(), 0u);
        // Flushes pending deferred deletions before the next round, so the round runs to
        // completion without touching the destroyed conference.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ConferenceTest, AReleasedPluginsConferenceClosesWithoutCallingIt)
{
    std::vector<int32_t> pluginCalls;
    g_pFunctionManager->AddServiceWithOwner(u"ConfTest/Called", CalledService, &pluginCalls);
    CPluginEntry plugin;
    // The test plug-in's file comes from the directory in ZAQ_PLUGIN_TEST_DIR. Starting the
    // plug-in opens exactly one conference.
    ASSERT_EQ(plugin.LoadFrom(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + "/zaq_test_conf_plugin.plug"), 1);
    ASSERT_EQ(plugin.Start(1, HostTable()), 1);
    ASSERT_EQ(manager->Count(), 1u);
    CWndConfHost* host = manager->At(0);
    host->close();
    // While the plug-in runs, a close reaches its procedure once.
    EXPECT_EQ(pluginCalls, std::vector<int32_t>({zaqConfClosed}));

    // After Stop the conference loses its procedure. A new line, a send and a close then call
    // nothing, though the close still hides the window.
    plugin.Stop(2);
    EXPECT_EQ(host->Procedure(), nullptr);
    Line(host, 1, u"ala", u"jesteś?");
    host->ChatPage()->m_input.SetText(QStringLiteral("halo"));
    host->ChatPage()->SendTyped();
    host->close();
    EXPECT_EQ(pluginCalls.size(), 1u);
    EXPECT_EQ(host->ChatPage()->m_input.GetText(), QStringLiteral("halo")) << "nobody took the line";
    EXPECT_FALSE(host->IsWindowVisible());
}

TEST_F(ConferenceTest, TheManagerClosesWhatIsLeftAndItsServicesGo)
{
    Create(ZAQ_CONF_CHAT_PAGE);
    Create(ZAQ_CONF_STATUS_PAGE);
    // Destroying the manager removes its services, and the two open conferences close without
    // calling their procedure.
    manager.reset();
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_CONF_CREATE), 0);
    EXPECT_TRUE(calls.empty());
}

} // namespace
