/*
 * Tests the properties-window manager. Covered are one window per contact reused after closing,
 * button visibility and placement set by the request flags, which pages a window gets and in what
 * order, the page callback contract, exception logging, removal of pages when a protocol or module
 * goes away, the extra-fields page and the meta-contact page. Pages are plain callbacks:
 * RecordingPage logs each call into g_calls, stores a nonzero value in the page's data slot on its
 * first show, and copies g_title into the title buffer. SetUp registers the extra page and a
 * static TEST page. TearDown unregisters them and resets the meta page's dialog hooks, so tests do
 * not leak into one another.
 */
#include "ContactDataFixture.h"
#include "WndMetaProperties.h"
#include "WndPropExtra.h"
#include "WndProperties.h"

#include "ListCtrl.h"
#include "sys/Module.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records one page callback call. It keeps the data slot as the call received it, and the contact
// id, which is empty when the event carries no contact.
struct PageCall
{
    QString pageId;
    uint32_t action;
    uintptr_t data;
    QString contactId;
};
std::vector<PageCall> g_calls;
// While this is set, ThrowingPage throws, but only on the OK action.
bool g_throwOnOk = false;
// Copied into the page title on show. SetUp appends a terminating zero. TitleIsReadWithinItsLength
// fills it to the full buffer length with no zero.
std::u16string g_title;

int32_t RecordingPage(zaqPropertyPageCall* call, intptr_t)
{
    g_calls.push_back({FromUtf16(call->page->pageId), call->action, call->page->data,
                       call->event->contact != nullptr ? FromUtf16(call->event->contact->contactId) : QString()});
    // The slot is set only while it is still zero. The first call therefore sees 0, and every
    // later call sees the stored value.
    if (call->action == zaqPropertyShow && call->page->data == 0)
        call->page->data = 0x5150;
    if (call->action == zaqPropertyShow)
        std::copy(g_title.begin(), g_title.end(), call->title);
    return 0;
}

int32_t ThrowingPage(zaqPropertyPageCall* call, intptr_t)
{
    if (g_throwOnOk && call->action == zaqPropertyOk)
        throw std::runtime_error("page failed");
    return RecordingPage(call, 0);
}

// Event hook for ZAQ_EVENT_PROPERTIES_ADD_PAGES that adds HOOK/Page to TEST contacts only. It
// passes lParam on unchanged as the target window for the page-add service.
int32_t AddHookPage(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* event = reinterpret_cast<const zaqPropertiesEvent*>(wParam);
    if (event->contact == nullptr || FromUtf16(event->contact->netClass) != "TEST")
        return 0;
    zaqPropertyPage page{};
    page.size = sizeof(zaqPropertyPage);
    page.pageId = u"HOOK/Page";
    page.caption = u"Z haka";
    page.order = -2000;
    page.proc = RecordingPage;
    g_pFunctionManager->CallService(ZAQ_SERVICE_PROPERTIES_PAGE_ADD, reinterpret_cast<zaqWParam>(&page), lParam);
    return 0;
}

class PropertiesWindowTest : public ContactDataFixture
{
protected:
    void SetUp() override
    {
        ContactDataFixture::SetUp();
        g_calls.clear();
        g_throwOnOk = false;
        g_title = u"Strona";
        g_title.push_back(0);
        registerExtraPropertiesPage();
        AddStaticPage(u"TEST/1/Properties", u"TEST", RecordingPage);
    }

    void TearDown() override
    {
        unregisterExtraPropertiesPage();
        CWndMetaProperties::SetDialogs(nullptr, nullptr, nullptr);
        ContactDataFixture::TearDown();
    }

    // Registers a static page bound to one class and netId 1, with kind 7 and order -1000 as they
    // stand.
    void AddStaticPage(const char16_t* id, const char16_t* netClass, zaqPropertyPageProc proc)
    {
        zaqPropertyPage page{};
        page.size = sizeof(zaqPropertyPage);
        page.pageId = id;
        page.caption = u"Właściwości";
        page.kind = 7;
        page.order = -1000;
        page.netClass = netClass;
        page.netId = 1;
        page.proc = proc;
        g_pFunctionManager->CallService(ZAQ_SERVICE_PROPERTIES_STATIC_PAGE_ADD, reinterpret_cast<zaqWParam>(&page), 0);
    }

    // Builds a request whose page id is "<netClass>/1/Properties". The default flags 0x27 show OK,
    // Apply and Cancel, as ButtonsFollowTheFlags checks. The contact and page-id buffers are
    // locals of this call.
    CWndProperties* Open(const QString& id, const QString& netClass = "TEST", int32_t mode = zaqPropertiesEdit,
                         uint32_t flags = 0x27)
    {
        zaqContactId contact = Identity(id, netClass, 1);
        const std::u16string page = (netClass + "/1/Properties").toStdU16String();
        zaqPropertiesRequest request{};
        request.size = sizeof(zaqPropertiesRequest);
        request.title = u"Ala - Właściwości";
        request.mode = mode;
        request.flags = flags;
        request.pageId = page.c_str();
        request.contact = &contact;
        return properties->OpenWindow(request);
    }

    static QStringList PageIds(const CWndProperties& window)
    {
        QStringList ids;
        for (const CPropertiesPageEntry& page : window.Pages())
            ids << page.pageId;
        return ids;
    }

    // Lists the actions one page received, in call order.
    std::vector<uint32_t> ActionsOf(const QString& pageId) const
    {
        std::vector<uint32_t> actions;
        for (const PageCall& call : g_calls)
            if (call.pageId == pageId)
                actions.push_back(call.action);
        return actions;
    }
};

TEST_F(PropertiesWindowTest, OneWindowPerContactReusedAfterClosing)
{
    CWndProperties* first = Open("ala");
    EXPECT_EQ(Open("ala"), first);
    EXPECT_EQ(first->windowTitle(), "Ala - Właściwości");
    CWndProperties* other = Open("ola");
    EXPECT_NE(other, first);
    EXPECT_EQ(properties->Windows().size(), 2u);

    // After cancelling, the window has no handle but the manager keeps the object. Reopening
    // returns the same pointer, gives it a handle again, and the window count stays at 2.
    first->OnCancel();
    EXPECT_EQ(first->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Open("ala"), first);
    EXPECT_NE(first->GetSafeHwnd(), nullptr);
    EXPECT_EQ(properties->Windows().size(), 2u);
}

TEST_F(PropertiesWindowTest, ButtonsFollowTheFlags)
{
    const struct
    {
        uint32_t flags;
        std::vector<UINT> visible;
    } cases[] = {{0x34, {CWndProperties::IDC_ADD, IDCANCEL}}, {0x27, {IDOK, CWndProperties::IDC_APPLY, IDCANCEL}}};
    int contact = 0;
    for (const auto& c : cases) {
        CWndProperties* window = Open(QStringLiteral("c%1").arg(++contact), "TEST", zaqPropertiesEdit, c.flags);
        // All four buttons exist in every window; only their visibility differs.
        for (const UINT id : {UINT(IDOK), CWndProperties::IDC_APPLY, CWndProperties::IDC_ADD, UINT(IDCANCEL)}) {
            QWidget* button = window->GetDlgItem(id);
            ASSERT_NE(button, nullptr) << id;
            const bool shown = std::find(c.visible.begin(), c.visible.end(), id) != c.visible.end();
            EXPECT_EQ(!button->isHidden(), shown) << c.flags << " " << id;
        }
    }
}

TEST_F(PropertiesWindowTest, ButtonsStandAboveTheBottomEdgeAsSoonAsTheWindowOpens)
{
    const struct
    {
        uint32_t flags;
        std::vector<std::pair<UINT, int>> places;
    } cases[] = {{0x27, {{IDOK, 210}, {CWndProperties::IDC_APPLY, 300}}}, {0x34, {{CWndProperties::IDC_ADD, 390}}}};
    int contact = 0;
    for (const auto& c : cases) {
        CWndProperties* window = Open(QStringLiteral("b%1").arg(++contact), "TEST", zaqPropertiesEdit, c.flags);
        const QRect client = window->rect();
        std::vector<std::pair<UINT, int>> places = c.places;
        places.emplace_back(IDCANCEL, client.width() - 90);
        for (const auto& [id, left] : places) {
            QWidget* button = window->GetDlgItem(id);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->geometry(), QRect(left, client.height() - 40, 80, 26)) << c.flags << " " << id;
        }
    }
}

TEST_F(PropertiesWindowTest, FieldsConfirmedWithApplyOrOkAreOnTheDiskAtOnce)
{
    CWndProperties* window = Open("ala");
    window->CallPage("ZAQ/Prop/Extra", zaqPropertyShow);
    // The extra page keeps its dialog in its data slot once shown, and it is the last page of a
    // TEST edit window.
    auto* page = reinterpret_cast<CWndPropExtra*>(window->Pages().back().data);
    ASSERT_NE(page, nullptr);
    const auto fileText = [this] {
        QFile file(ExtendPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    QTest::keyClicks(qobject_cast<QLineEdit*>(page->GetDlgItem(CWndPropExtra::IDC_CELL)), "600700800");
    // The dialog item wraps the real button, so the click goes to its QAbstractButton child.
    QTest::mouseClick(window->GetDlgItem(CWndProperties::IDC_APPLY)->findChild<QAbstractButton*>(), Qt::LeftButton);
    EXPECT_TRUE(fileText().contains("600700800"));

    QTest::keyClicks(qobject_cast<QLineEdit*>(page->GetDlgItem(CWndPropExtra::IDC_MAIL)), "ala@example.invalid");
    QTest::mouseClick(window->GetDlgItem(IDOK)->findChild<QAbstractButton*>(), Qt::LeftButton);
    // OK both saves and closes, which leaves no handle.
    EXPECT_EQ(window->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(fileText().contains("ala@example.invalid"));
}

TEST_F(PropertiesWindowTest, PagesInOrderAndOnlyTheRightOnes)
{
    g_pEventManager->HookEvent(ZAQ_EVENT_PROPERTIES_ADD_PAGES, AddHookPage);
    AddStaticPage(u"TLEN/1/Properties", u"TLEN", RecordingPage);

    const struct
    {
        QString netClass;
        int32_t mode;
        uint32_t flags;
        QStringList pages;
    } cases[] = {
        {"TEST", zaqPropertiesEdit, 0x27, {"TEST/1/Properties", "ZAQ/Prop/Extra", "HOOK/Page"}},
        {"TEST", zaqPropertiesAddContact, 0x34, {"TEST/1/Properties", "HOOK/Page"}},
        {"TEST", zaqPropertiesEdit, 0x07, {"ZAQ/Prop/Extra", "HOOK/Page"}},
        {"TLEN", zaqPropertiesEdit, 0x27, {"TLEN/1/Properties", "ZAQ/Prop/Extra"}},
        {"META", zaqPropertiesEdit, 0x27, {"META/1/Properties"}},
        {"SMS", zaqPropertiesEdit, 0x27, {}},
        {"LANC", zaqPropertiesEdit, 0x27, {}},
    };
    int contact = 0;
    for (const auto& c : cases) {
        CWndProperties* window = Open(QStringLiteral("k%1").arg(++contact), c.netClass, c.mode, c.flags);
        EXPECT_EQ(PageIds(*window), c.pages) << c.netClass.toStdString() << " " << c.mode;
    }
}

TEST_F(PropertiesWindowTest, DataSlotComesBackInEveryCall)
{
    CWndProperties* window = Open("ala");
    // Together with the show at opening, these calls and Apply give at least four calls to this
    // page.
    window->CallPage("TEST/1/Properties", zaqPropertyHide);
    window->CallPage("TEST/1/Properties", zaqPropertyShow);
    window->OnApply();
    const std::vector<uint32_t> actions = ActionsOf("TEST/1/Properties");
    ASSERT_GE(actions.size(), 4u);
    EXPECT_EQ(actions.front(), uint32_t(zaqPropertyShow));
    bool first = true;
    for (const PageCall& call : g_calls) {
        if (call.pageId != "TEST/1/Properties")
            continue;
        // Only the first call arrives with an empty slot. Every later one must carry back the
        // value RecordingPage stored.
        EXPECT_EQ(call.data, first ? 0u : 0x5150u) << call.action;
        EXPECT_EQ(call.contactId, "ala");
        first = false;
    }
    // The heading comes from the title buffer the page filled on show.
    EXPECT_EQ(window->HeadingTitle(), "Strona");
}

TEST_F(PropertiesWindowTest, ThrowingPageIsLoggedWhileTheOthersRun)
{
    AddStaticPage(u"TEST/1/Throwing", u"TEST", ThrowingPage);
    CWndProperties* window = Open("ala");
    g_throwOnOk = true;
    g_calls.clear();
    window->OnOK();
    // The exception is caught and logged once under PROP. The log text begins with the address of
    // the failing function.
    EXPECT_EQ(log.LinesWithTag("PROP").size(), 1);
    EXPECT_TRUE(log.LinesWithTag("PROP").value(0).startsWith("Exeption was thrown while function @ \"0x"));
    // The other page still got OK after the throwing one failed, and the window closed regardless.
    EXPECT_EQ(ActionsOf("TEST/1/Properties").front(), uint32_t(zaqPropertyOk));
    EXPECT_EQ(window->GetSafeHwnd(), nullptr);
}

TEST_F(PropertiesWindowTest, TitleIsReadWithinItsLength)
{
    // Fills the title buffer exactly, with no terminating zero, so the heading must stop at the
    // buffer length.
    g_title = std::u16string(ZAQ_PROPERTY_TITLE_LENGTH, u'x');
    CWndProperties* window = Open("ala");
    EXPECT_EQ(window->HeadingTitle().size(), ZAQ_PROPERTY_TITLE_LENGTH);
}

TEST_F(PropertiesWindowTest, PageAddAcceptsOnlyTheManagersWindows)
{
    CWndProperties* window = Open("ala");
    const size_t pages = window->Pages().size();
    zaqPropertyPage page{};
    page.size = sizeof(zaqPropertyPage);
    page.pageId = u"LATE/Page";
    page.proc = RecordingPage;
    CWnd stranger;
    // A null target and a widget that the manager never opened are both refused with 0 and add
    // nothing.
    for (const zaqLParam target : {zaqLParam(0), reinterpret_cast<zaqLParam>(static_cast<QWidget*>(&stranger))})
        EXPECT_EQ(properties->AddPage(page, reinterpret_cast<const void*>(target)), 0);
    EXPECT_EQ(window->Pages().size(), pages);
    EXPECT_EQ(properties->AddPage(page, static_cast<QWidget*>(window)), 1);
    EXPECT_EQ(window->Pages().size(), pages + 1);
}

TEST_F(PropertiesWindowTest, RemovingTheProtocolClosesItsWindowsAndDropsItsPages)
{
    Open("ala");
    AddAccount(u"OTHER", u"uuid-other");
    Open("ola", "OTHER");
    // Removing the TEST account closes its window, keeps the OTHER one and drops every static page
    // of class TEST. Its page gets Destroy as its last call.
    protocols->RemoveProtocol("TEST", 1);
    ASSERT_EQ(properties->Windows().size(), 1u);
    EXPECT_EQ(properties->Windows()[0]->Contact().netClass, "OTHER");
    for (const CPropertiesPageEntry& page : properties->StaticPages())
        EXPECT_NE(page.netClass, "TEST");
    EXPECT_EQ(ActionsOf("TEST/1/Properties").back(), uint32_t(zaqPropertyDestroy));
}

TEST_F(PropertiesWindowTest, PagesOfAStoppedModuleGo)
{
    CWndProperties* window = Open("ala");
    // The module is found from the callback's address. Every page whose callback lives there
    // leaves both the open window and the static list, after getting Destroy.
    properties->RemoveModulePages(ModuleFromAddress(reinterpret_cast<const void*>(&RecordingPage)));
    EXPECT_FALSE(PageIds(*window).contains("TEST/1/Properties"));
    EXPECT_EQ(ActionsOf("TEST/1/Properties").back(), uint32_t(zaqPropertyDestroy));
    for (const CPropertiesPageEntry& page : properties->StaticPages())
        EXPECT_NE(page.proc, &RecordingPage);
}

TEST_F(PropertiesWindowTest, ExtraPageSavesFieldsAndOkRefreshesPhoneIcons)
{
    // Registers the mobile icon set so that OK has an icon to attach to the contact's list item.
    AddSet("IC/Mobile", 2, 1);
    CTreeNode* ala = AddThroughService("ala", "G");
    extend->SetField("ala", "TEST", 1, "mail", "ala@example.invalid");
    CWndProperties* window = Open("ala");
    window->CallPage("ZAQ/Prop/Extra", zaqPropertyShow);
    auto* page = reinterpret_cast<CWndPropExtra*>(window->Pages().back().data);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FieldText(CWndPropExtra::IDC_MAIL), "ala@example.invalid");
    page->SetFieldText(CWndPropExtra::IDC_CELL, "600700800");
    // The mail field is emptied. The lookup below then returns its default, which means the field
    // was removed rather than stored empty.
    page->SetFieldText(CWndPropExtra::IDC_MAIL, QString());
    window->OnOK();
    EXPECT_EQ(extend->GetField("ala", "TEST", 1, "cell", QString()), "600700800");
    EXPECT_EQ(extend->GetField("ala", "TEST", 1, "mail", "none"), "none");
    EXPECT_NE(ala->FindIcon("IC/Mobile"), nullptr);
}

TEST_F(PropertiesWindowTest, NewMetaContactSavedTwiceStaysOne)
{
    CTreeNode* chosen = AddThroughService("ala", "Znajomi");
    // The first dialog hook returns the contact that the add-member button picks.
    CWndMetaProperties::SetDialogs([chosen](CWnd*) { return chosen; }, nullptr, nullptr);
    zaqContactId blank = Identity(QString(), "META", 1);
    zaqPropertiesRequest request{};
    request.size = sizeof(zaqPropertiesRequest);
    request.title = u"Dodaj kontakt...";
    request.mode = zaqPropertiesAddContact;
    request.flags = 0x27;
    request.pageId = u"META/1/Properties";
    request.contact = &blank;
    CWndProperties* window = properties->OpenWindow(request);
    auto* page = reinterpret_cast<CWndMetaProperties*>(window->Pages().front().data);
    ASSERT_NE(page, nullptr);
    // With no members yet, removing a member is not offered.
    EXPECT_FALSE(page->CanRemoveMember());
    page->NameEdit()->setText("Ala");
    page->OnAddMember();
    // Picking the same contact twice adds only one row.
    page->OnAddMember();
    EXPECT_EQ(page->Members()->GetItemCount(), 1);

    // Apply followed by OK must save the new meta once, so the store holds one node with one
    // member and the chosen contact moves under it.
    window->OnApply();
    window->OnOK();
    ASSERT_EQ(meta->Root().children.size(), 1u);
    const QString identifier = meta->Root().children[0].GetAttribute("ucid", QString());
    EXPECT_EQ(chosen->parent, list.FindItemByKey(MetaContactKey(identifier)));
    EXPECT_EQ(meta->Root().children[0].children.size(), 1u);
}

TEST_F(PropertiesWindowTest, MetaPageShowsMembersAndCleansUp)
{
    QString identifier;
    meta->SaveMetaContact(identifier, "Ala", "G");
    AddThroughService("ala", "G");
    meta->AddSubcontact(Identity("ala"), identifier);
    CXmlElement gone;
    gone.name = "element";
    gone.valid = 1;
    gone.SetAttribute("net", "uuid-gone");
    gone.SetAttribute("id", "ghost");
    // Adds a member whose account is unknown, so the page shows it with an empty class and cleanup
    // has one orphan to remove.
    meta->FindMetaContact(identifier)->children.push_back(gone);
    QStringList told;
    // The second hook answers yes to every question, and the third records the title and text of
    // each message shown.
    CWndMetaProperties::SetDialogs(
        nullptr, [](CWnd*, const QString&, const QString&) { return true; },
        [&told](CWnd*, const QString& title, const QString& text) { told << title << text; });

    CWndProperties* window = Open(identifier, "META");
    auto* page = reinterpret_cast<CWndMetaProperties*>(window->Pages().front().data);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->HeadingTitle(), "Metakontakty");
    EXPECT_EQ(page->IdentifierEdit()->text(), identifier);
    CListCtrl* members = page->Members();
    // The live member's row shows class TEST and netId 1. The orphan shows only its id.
    ASSERT_EQ(members->GetItemCount(), 2);
    EXPECT_EQ(members->GetItemText(0, 1), "TEST");
    EXPECT_EQ(members->GetItemText(0, 2), "1");
    EXPECT_EQ(members->GetItemText(1, 0), "ghost");
    EXPECT_EQ(members->GetItemText(1, 1), QString());
    EXPECT_TRUE(page->CanRemoveMember());

    page->OnCleanUp();
    EXPECT_EQ(told, (QStringList{"Operacja ukończona", "Usunięto 1 porzuconych składowych"}));
}

} // namespace
