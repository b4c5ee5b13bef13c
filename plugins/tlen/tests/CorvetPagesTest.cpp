// The account's options page and the contact properties page of the plug-in loaded into a scripted host, driven
// through their page procedures as the host's windows drive them.
#include "FakeHost.h"

#include "CorvetPlugin.h"
#include "SmsBookReader.h"
#include "TlenConfig.h"
#include "TlenTransfers.h"
#include "pages/WndOptions.h"
#include "pages/WndProperties.h"

#include "BrowseForFolder.h"
#include "Button.h"
#include "ComboBox.h"
#include "FileDialog.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqProperties.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using corvet::CWndOptions;
using corvet::CWndProperties;

namespace {

// Upper bound for the polling wait on the avatar upload button; qWaitFor returns as soon as the
// condition holds, so a passing run seldom waits this long.
constexpr int kWaitMs = 30000;

// One message box the plug-in asked for, captured by the procedure installed in SetUp instead of
// being shown, so tests can check text, title and icon in the order they came.
struct Box
{
    QString text;
    QString title;
    QMessageBox::Icon icon;
};

// Receives the links the page opens instead of the desktop.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers this object for each scheme in kSchemes, so QDesktopServices::openUrl hands those
    // URLs to the slot named "open" instead of launching anything; the slot is found by its string
    // name, so it must stay a slot with this signature.
    LinkCatcher()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unsets every handler again, so no later openUrl reaches a destroyed object; a LinkCatcher
    // must therefore live no longer than the test that creates it.
    ~LinkCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // URLs received, in the order they were opened.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }

private:
    // The file and javascript schemes are caught too, so any such link the page opens lands here
    // rather than on the desktop.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "javascript"};
};

// The window the pages are put into, which notes the commands it gets.
class HostWindow : public CWnd
{
public:
    // Command IDs received, in order; the Enter and Escape test compares this against IDOK then
    // IDCANCEL.
    std::vector<UINT> commands;

protected:
    // Records only the low word (the command or control ID) and still forwards to the base, so
    // default command handling keeps running.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

// Each test gets a fresh temporary folder, fake host, host window and loaded plug-in, plus the
// page records in which the page procedures keep their windows between calls.
class CorvetPagesTest : public testing::Test
{
protected:
    // Order matters: the folder must exist before paths are derived from it, and the host call
    // handler and message box procedure are installed before Load, so any call or box made while
    // loading is answered or captured. The parent is shown so the pages put into it can become
    // visible.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Ends in a slash, so the avatar test appends its subfolder name directly.
        cacheFolder = folder.path() + QStringLiteral("/.cache/");
        profileFolder = folder.path() + QStringLiteral("/");
        host.onCall = [this](const QString& service, zaqWParam wParam, zaqLParam lParam) {
            OnCall(service, wParam, lParam);
        };
        SetMessageBoxProc([this](QWidget*, const QString& text, const QString& title, QMessageBox::Icon icon) {
            boxes.push_back({text, title, icon});
        });
        parent.resize(500, 700);
        parent.show();
        CCorvetPlugin::Load(host.Table());
        ASSERT_NE(CCorvetPlugin::Instance(), nullptr);
        // The page procedures receive these records, so their size fields are set to the real
        // structure sizes.
        optionsRecord.size = sizeof(zaqOptionsPage);
        propertiesRecord.size = sizeof(zaqPropertyPage);
    }
    // Both pages are destroyed while the plug-in is still loaded, even in tests that never showed
    // one; then the global box, file dialog and folder hooks are reset so the next test starts
    // with the defaults.
    void TearDown() override
    {
        OptionsAction(zaqOptionsDestroy);
        PropertiesAction(zaqPropertyDestroy, nullptr);
        CCorvetPlugin::Unload();
        SetMessageBoxProc({});
        CFileDialog::SetChooser({});
        SetFolderChooser(nullptr);
    }

    // Fake answers for the host services the pages call: path queries are copied into the caller's
    // buffer, settings writes are noted by key in order, extended fields become one text line
    // each, and the group enumeration fills the given combo.
    void OnCall(const QString& service, zaqWParam wParam, zaqLParam lParam)
    {
        // Copies the path with its terminating null, i.e. size()+1 UTF-16 units, and records the
        // length as the call's answer; for a 7-character path, 8 units are copied and 7 is
        // answered.
        const auto answerPath = [&](const QString& path) {
            auto* request = reinterpret_cast<zaqPathRequest*>(wParam);
            std::copy_n(path.utf16(), path.size() + 1, request->buffer);
            host.answers[service] = path.size();
        };
        if (service == QStringLiteral("ZAQ/Info/GetCacheDir"))
            answerPath(cacheFolder);
        else if (service == QStringLiteral("ZAQ/Info/GetProfileDir"))
            answerPath(profileFolder);
        else if (service == QStringLiteral("ZAQ/Settings/Set"))
            setKeys << QString::fromUtf16(reinterpret_cast<const zaqSettingValue*>(wParam)->key);
        else if (service == QStringLiteral("ZAQ/Extend/SetField")) {
            // One line per field as "contact netClass netId name=value", for example a contact
            // with class TLEN, net 7, name cell and value 123 gives "<id> TLEN 7 cell=123", the
            // shape the import test expects.
            const auto* field = reinterpret_cast<const zaqExtField*>(wParam);
            fields << QStringLiteral("%1 %2 %3 %4=%5")
                          .arg(QString::fromUtf16(field->contact.contactId),
                               QString::fromUtf16(field->contact.netClass))
                          .arg(field->contact.netId)
                          .arg(QString::fromUtf16(field->name), QString::fromUtf16(field->value));
        } else if (service == QStringLiteral("ZAQ/CTL/EnumGroupsHWND")) {
            // wParam is the page's own group combo; these two groups are added in this order, so
            // the properties test finds "Praca" at index 0.
            auto* groups = reinterpret_cast<QComboBox*>(wParam);
            groups->addItem(QStringLiteral("Praca"));
            groups->addItem(QStringLiteral("Znajomi"));
        }
        (void)lParam;
    }

    // Valid only between SetUp's Load and TearDown's Unload; Instance is dereferenced unchecked.
    CCorvetPlugin& Plugin() { return *CCorvetPlugin::Instance(); }

    // Builds the event the host window would send, with the geometry 10, 20, 400, 500 that the
    // action test compares against; the event is copied out afterwards so the title, description
    // and icon the procedure filled in can be read.
    void OptionsAction(uint32_t action)
    {
        zaqOptionsPageEvent event{};
        event.size = sizeof(event);
        event.page = &optionsRecord;
        event.action = action;
        event.wndOptions = static_cast<CWnd*>(&parent);
        event.x = 10;
        event.y = 20;
        event.cx = 400;
        event.cy = 500;
        corvet::OptionsPageProc(&event, 0);
        lastOptionsEvent = event;
    }
    // The procedure keeps its page in userData; this is null before the first Show and after
    // Destroy or SaveAndDestroy.
    CWndOptions* Options() { return reinterpret_cast<CWndOptions*>(optionsRecord.userData); }
    // Dereferences without a check, so Show must leave a page behind.
    CWndOptions& ShownOptions()
    {
        OptionsAction(zaqOptionsShow);
        return *Options();
    }

    // A null contact opens the page for a new contact. The result is the procedure's own: 0 where
    // the page accepted, 1 in the refusal cases, where the window stays open. The event and call
    // are locals that live only for this call; title and description are copied out before they
    // go.
    int32_t PropertiesAction(uint32_t action, zaqContactId* contact)
    {
        zaqPropertiesEvent event{};
        event.size = sizeof(event);
        event.contact = contact;
        zaqPropertyPageCall call{};
        call.size = sizeof(call);
        call.page = &propertiesRecord;
        call.event = &event;
        call.action = action;
        call.parent = static_cast<CWnd*>(&parent);
        call.cx = 400;
        call.cy = 300;
        const int32_t result = corvet::PropertiesPageProc(&call, 0);
        lastTitle = QString::fromUtf16(call.title);
        lastDescription = QString::fromUtf16(call.description);
        return result;
    }
    // The properties procedure keeps its page in the record's data field, not in a userData field.
    CWndProperties* Properties() { return reinterpret_cast<CWndProperties*>(propertiesRecord.data); }

    // dynamic_cast yields null when the control has another type, which lets Text and SetText try
    // the types in turn.
    template <typename Control> static Control* Item(const CWnd& page, UINT id)
    {
        return dynamic_cast<Control*>(page.GetDlgItem(id));
    }
    static QString Text(const CWnd& page, UINT id)
    {
        if (auto* edit = Item<QLineEdit>(page, id))
            return edit->text();
        if (auto* text = Item<QPlainTextEdit>(page, id))
            return text->toPlainText();
        if (auto* combo = Item<CComboBox>(page, id))
            return combo->currentText();
        return QStringLiteral("<none>");
    }
    // Line edits are typed into with key events (select all, Delete, then the keys), so their
    // change signals fire as they would for a user; an empty text only deletes. Combos get their
    // edit text set directly, and other control types are left alone.
    static void SetText(const CWnd& page, UINT id, const QString& text)
    {
        if (auto* edit = Item<QLineEdit>(page, id)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        } else if (auto* combo = Item<CComboBox>(page, id)) {
            combo->setEditText(text);
        }
    }
    static bool Checked(const CWnd& page, UINT id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    // BM_CLICK runs the button's click handling; the cast result is not checked, so the ID must
    // name a CButton.
    static void Click(const CWnd& page, UINT id) { Item<CButton>(page, id)->SendMessage(BM_CLICK); }
    static bool Enabled(const CWnd& page, UINT id) { return page.GetDlgItem(id)->isEnabled(); }

    // Only sets the two session flags the pages read; nothing is connected.
    void LogIn()
    {
        CTlenSession& session = Plugin().Session();
        session.streamOpen = true;
        session.loggedIn = true;
    }

    // Members are destroyed in reverse order, so the window goes first, the temporary folder is
    // removed after it, and the fake host goes last.
    FakeHost host;
    QTemporaryDir folder;
    QString cacheFolder;
    QString profileFolder;
    HostWindow parent;
    // Value-initialised so userData starts at 0 and Options() returns null until Show.
    zaqOptionsPage optionsRecord{};
    zaqOptionsPageEvent lastOptionsEvent{};
    zaqPropertyPage propertiesRecord{};
    QString lastTitle;
    QString lastDescription;
    QStringList setKeys;
    QStringList fields;
    std::vector<Box> boxes;
};

// ---- the options page ----

TEST_F(CorvetPagesTest, EmptyStoreLoadsEveryDefaultAndSavesItBackWithTheListsLast)
{
    // The fake host's store starts empty, so every field shows its default; the server and proxy
    // defaults come from TlenConfig.
    CWndOptions& page = ShownOptions();
    using W = CWndOptions;
    const TlenConfig config = TlenConfig::Read();
    const struct
    {
        UINT id;
        QString text;
    } texts[] = {{W::IDC_USER, {}},
                 {W::IDC_PASS, {}},
                 {W::IDC_P2P_PATH, CTlenTransfers::DefaultTargetFolder()},
                 {W::IDC_P2P_HOST, {}},
                 {W::IDC_SERV_HOST, config.server},
                 {W::IDC_PROXY_HOST, config.proxy},
                 {W::IDC_PROXY_PORT, QStringLiteral("8080")},
                 {W::IDC_PROXY_USER, {}},
                 {W::IDC_PROXY_PASS, {}},
                 {W::IDC_PROXY_TYPE, QStringLiteral("HTTP v1.1")},
                 {W::IDC_AUTH_TYPE, QStringLiteral("Zapytaj")}};
    // Streaming the ID names the failing control in the message.
    for (const auto& [id, text] : texts)
        EXPECT_EQ(Text(page, id), text) << id;
    const struct
    {
        UINT id;
        bool checked;
    } checks[] = {{W::IDC_AVATAR_ENABLE, true}, {W::IDC_MAIL, true},         {W::IDC_P2P_AUTO, true},
                  {W::IDC_SERV_ENABLE, false},  {W::IDC_PROXY_GLOBAL, true}, {W::IDC_PROXY_ENABLE, false},
                  {W::IDC_PROXY_AUTH, false}};
    for (const auto& [id, checked] : checks)
        EXPECT_EQ(Checked(page, id), checked) << id;
    // Both combos hold exactly four choices.
    EXPECT_EQ(Item<CComboBox>(page, W::IDC_PROXY_TYPE)->GetCount(), 4);
    EXPECT_EQ(Item<CComboBox>(page, W::IDC_AUTH_TYPE)->GetCount(), 4);

    // Cleared so that only the keys written by this save are counted.
    setKeys.clear();
    OptionsAction(zaqOptionsSave);
    // The proxy type and authentication type keys must be the last two written, in this order.
    ASSERT_GE(setKeys.size(), 2);
    EXPECT_EQ(setKeys.mid(setKeys.size() - 2),
              (QStringList{QStringLiteral("Tlen/Proxy/Type"), QStringLiteral("Tlen/AuthType")}));
    // Neither password is written when its edit was not changed.
    EXPECT_FALSE(setKeys.contains(QStringLiteral("Tlen/Pass")));
    EXPECT_FALSE(setKeys.contains(QStringLiteral("Tlen/Proxy/Pass")));
    // Per the expectations here and in the next test, the default proxy choice is stored as 3 and
    // the default authentication choice as 0; stored 2 and 3 show other entries.
    EXPECT_EQ(host.ints.value(QStringLiteral("Tlen/Proxy/Type")), 3);
    EXPECT_EQ(host.ints.value(QStringLiteral("Tlen/AuthType")), 0);
    EXPECT_EQ(host.ints.value(QStringLiteral("Tlen/Ev/Mail")), 1);
    EXPECT_EQ(host.ints.value(QStringLiteral("Tlen/Proxy/ZAQ")), 1);
    // The empty peer-to-peer combo is written as an empty host.
    ASSERT_TRUE(host.strings.contains(QStringLiteral("Tlen/P2P/Host")));
    // The key is written even though the combo is empty, so contains() is checked before the
    // value.
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/P2P/Host")), QString());
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/P2P/Path")), CTlenTransfers::DefaultTargetFolder());
}

// Every stored value must show on the page and be written back with the same value after the store
// is cleared.
TEST_F(CorvetPagesTest, StoredValuesComeBackAndGoOutUnchanged)
{
    const QMap<QString, QString> strings{{QStringLiteral("Tlen/User"), QStringLiteral("ala@tlen.pl")},
                                         {QStringLiteral("Tlen/P2P/Path"), QStringLiteral("/home/ala/pliki/%from%/")},
                                         {QStringLiteral("Tlen/P2P/Host"), QStringLiteral("10.0.0.5:448")},
                                         {QStringLiteral("Tlen/Serv/Host"), QStringLiteral("127.0.0.1")},
                                         {QStringLiteral("Tlen/Proxy/Host"), QStringLiteral("proxy.example.test")},
                                         {QStringLiteral("Tlen/Proxy/Port"), QStringLiteral("3128")},
                                         {QStringLiteral("Tlen/Proxy/User"), QStringLiteral("ala")}};
    const QMap<QString, int32_t> ints{
        {QStringLiteral("Tlen/Avatar/Enable"), 0}, {QStringLiteral("Tlen/Ev/Mail"), 0},
        {QStringLiteral("Tlen/P2P/Auto"), 0},      {QStringLiteral("Tlen/Serv/Enable"), 1},
        {QStringLiteral("Tlen/Proxy/ZAQ"), 0},     {QStringLiteral("Tlen/Proxy/Enable"), 1},
        {QStringLiteral("Tlen/Proxy/Auth"), 1},    {QStringLiteral("Tlen/Proxy/Type"), 2},
        {QStringLiteral("Tlen/AuthType"), 3}};
    for (auto it = strings.begin(); it != strings.end(); ++it)
        host.strings[it.key()] = it.value();
    for (auto it = ints.begin(); it != ints.end(); ++it)
        host.ints[it.key()] = it.value();
    CWndOptions& page = ShownOptions();
    EXPECT_EQ(Text(page, CWndOptions::IDC_USER), QStringLiteral("ala@tlen.pl"));
    EXPECT_EQ(Text(page, CWndOptions::IDC_P2P_HOST), QStringLiteral("10.0.0.5:448"));
    EXPECT_EQ(Text(page, CWndOptions::IDC_PROXY_TYPE), QStringLiteral("SOCKS v5.0"));
    EXPECT_EQ(Text(page, CWndOptions::IDC_AUTH_TYPE), QStringLiteral("Ignoruj wszystkie"));
    EXPECT_FALSE(Checked(page, CWndOptions::IDC_MAIL));

    // Clearing the store means only values written by this save are found; the int default of -1
    // makes a missing key fail.
    host.strings.clear();
    host.ints.clear();
    OptionsAction(zaqOptionsSave);
    for (auto it = strings.begin(); it != strings.end(); ++it)
        EXPECT_EQ(host.strings.value(it.key()), it.value()) << it.key().toStdString();
    for (auto it = ints.begin(); it != ints.end(); ++it)
        EXPECT_EQ(host.ints.value(it.key(), -1), it.value()) << it.key().toStdString();
}

// Each row sets six check boxes and lists whether each control in ids is enabled, in that order.
// Traced from the rows: global proxy disables every proxy control; without it, host, port, type
// and auth follow the proxy box, user and password also need auth, the server host follows its
// box, upload follows the avatar box, and the peer host is enabled only when automatic peer is
// off.
TEST_F(CorvetPagesTest, EnablingRules)
{
    using W = CWndOptions;
    const struct
    {
        bool global, proxy, auth, server, avatars, autoPeer;
        // 7004, 7003, 7008, 7005, 7009, 7010, 7011, 7007, 7016, 7014
        std::array<bool, 10> enabled;
    } cases[] = {
        {true, true, true, true, true, true, {false, false, false, false, false, false, false, true, true, false}},
        {false, false, true, false, false, false, {true, false, false, false, false, false, false, false, false, true}},
        {false, true, false, true, true, true, {true, true, true, true, true, false, false, true, true, false}},
        {false, true, true, false, true, false, {true, true, true, true, true, true, true, false, true, true}},
    };
    const UINT ids[] = {W::IDC_PROXY_ENABLE,  W::IDC_PROXY_HOST, W::IDC_PROXY_PORT, W::IDC_PROXY_TYPE,
                        W::IDC_PROXY_AUTH,    W::IDC_PROXY_USER, W::IDC_PROXY_PASS, W::IDC_SERV_HOST,
                        W::IDC_AVATAR_UPLOAD, W::IDC_P2P_HOST};
    CWndOptions& page = ShownOptions();
    int row = 0;
    // All boxes are set before any command is sent, so each rule sees the final state of every box
    // whatever order the commands come in.
    for (const auto& test : cases) {
        // Each box tells the page as a click does, so its command applies its rule.
        const std::pair<UINT, bool> boxes[] = {{W::IDC_PROXY_GLOBAL, test.global},   {W::IDC_PROXY_ENABLE, test.proxy},
                                               {W::IDC_PROXY_AUTH, test.auth},       {W::IDC_SERV_ENABLE, test.server},
                                               {W::IDC_AVATAR_ENABLE, test.avatars}, {W::IDC_P2P_AUTO, test.autoPeer}};
        for (const auto& [id, checked] : boxes)
            Item<CButton>(page, id)->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
        for (const auto& [id, checked] : boxes)
            page.SendMessage(WM_COMMAND, id);
        for (size_t index = 0; index < std::size(ids); ++index)
            EXPECT_EQ(Enabled(page, ids[index]), test.enabled[index]) << "case " << row << " control " << ids[index];
        ++row;
    }
}

// The password edits must show some non-empty text that contains neither stored password.
TEST_F(CorvetPagesTest, PasswordsNeverReachTheirEdits)
{
    host.strings[QStringLiteral("Tlen/Pass")] = QStringLiteral("tajne hasło");
    host.strings[QStringLiteral("Tlen/Proxy/Pass")] = QStringLiteral("proxy-sekret");
    // Global proxy off and proxy plus auth on, so the proxy password edit is active.
    host.ints[QStringLiteral("Tlen/Proxy/ZAQ")] = 0;
    host.ints[QStringLiteral("Tlen/Proxy/Enable")] = 1;
    host.ints[QStringLiteral("Tlen/Proxy/Auth")] = 1;
    CWndOptions& page = ShownOptions();
    for (const UINT id : {CWndOptions::IDC_PASS, CWndOptions::IDC_PROXY_PASS}) {
        EXPECT_FALSE(Text(page, id).isEmpty());
        EXPECT_FALSE(Text(page, id).contains(QStringLiteral("tajne")));
        EXPECT_FALSE(Text(page, id).contains(QStringLiteral("sekret")));
    }
    // Untouched: the stored values stay.
    OptionsAction(zaqOptionsSave);
    // A save without edits leaves both stored passwords as they were.
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/Pass")), QStringLiteral("tajne hasło"));
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/Proxy/Pass")), QStringLiteral("proxy-sekret"));
    // A new text replaces one, an emptied edit clears the other.
    SetText(page, CWndOptions::IDC_PASS, QStringLiteral("nowe"));
    SetText(page, CWndOptions::IDC_PROXY_PASS, QString());
    OptionsAction(zaqOptionsSave);
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/Pass")), QStringLiteral("nowe"));
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/Proxy/Pass")), QString());
    // Saving again does not write the same text twice.
    setKeys.clear();
    // Right after the save that stored the new password, a save with no edits writes no password
    // key, so the page must note what it last saved.
    OptionsAction(zaqOptionsSave);
    EXPECT_FALSE(setKeys.contains(QStringLiteral("Tlen/Pass")));
}

TEST_F(CorvetPagesTest, StateAndExternalAddressLinesAtLoad)
{
    // With every session flag false, the state line lists the four negative flags.
    EXPECT_EQ(Text(ShownOptions(), CWndOptions::IDC_STATE),
              QStringLiteral("Stan: FLAG_ENCRYPTION_NOT_ACTIVE; FLAG_NOT_AUTHORIZED; FLAG_ROSTER_UNKNOWN; "
                             "FLAG_DISCONNECTED; "));
    EXPECT_EQ(Text(*Options(), CWndOptions::IDC_EXTERNAL_ADDRESS), QStringLiteral("Zewnętrzny adres IP niedostępny"));
    // The page is destroyed because these lines are filled only when a page is created.
    OptionsAction(zaqOptionsDestroy);

    CTlenSession& session = Plugin().Session();
    session.streamOpen = true;
    session.encryptionOn = true;
    session.loggedIn = true;
    session.rosterReceived = true;
    // A known own address lets the page show it and offer it in the peer host combo.
    Plugin().Starters().SetOwnAddress(QStringLiteral("203.0.113.7"));
    CWndOptions& page = ShownOptions();
    EXPECT_EQ(
        Text(page, CWndOptions::IDC_STATE),
        QStringLiteral("Stan: FLAG_ENCRYPTION_ACTIVATED; FLAG_AUTHORIZED; FLAG_ROSTER_DOWNLOADED; FLAG_CONNECTED; "));
    EXPECT_EQ(Text(page, CWndOptions::IDC_EXTERNAL_ADDRESS), QStringLiteral("Twoj IP zewn.: 203.0.113.7"));
    EXPECT_GE(Item<CComboBox>(page, CWndOptions::IDC_P2P_HOST)->FindStringExact(-1, QStringLiteral("203.0.113.7:448")),
              0);
    // Filled at load only.
    session.loggedIn = false;
    // Hide and Show keep the same page, so the state line still shows the logged-in flag after the
    // session changed.
    OptionsAction(zaqOptionsHide);
    OptionsAction(zaqOptionsShow);
    EXPECT_TRUE(Text(page, CWndOptions::IDC_STATE).contains(QStringLiteral("FLAG_AUTHORIZED;")));
}

// Walks one options page through the host's actions: Show creates and places it, Hide and Show
// reuse it, Save keeps it, Move applies the event geometry, and SaveAndDestroy and Destroy remove
// it.
TEST_F(CorvetPagesTest, PageProcedureActions)
{
    OptionsAction(zaqOptionsShow);
    CWndOptions* page = Options();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QString::fromUtf16(lastOptionsEvent.title), QStringLiteral("Protokół tlen.pl"));
    EXPECT_EQ(QString::fromUtf16(lastOptionsEvent.description),
              QStringLiteral("Dane logowania, opcje szyfrowania, przesyłania plików, etc, etc."));
    EXPECT_NE(lastOptionsEvent.icon, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), QRect(10, 20, 400, 500));
    EXPECT_EQ(page->GetParent(), &parent);
    // Focus can only be checked when the parent is the active window; otherwise the check is
    // passed.
    EXPECT_TRUE(page->GetDlgItem(CWndOptions::IDC_USER)->hasFocus() || !parent.isActiveWindow());

    OptionsAction(zaqOptionsHide);
    EXPECT_FALSE(page->isVisible());
    // A second Show reuses the hidden page instead of making a new one.
    OptionsAction(zaqOptionsShow);
    EXPECT_EQ(Options(), page);
    EXPECT_TRUE(page->isVisible());

    SetText(*page, CWndOptions::IDC_USER, QStringLiteral("ola@tlen.pl"));
    OptionsAction(zaqOptionsSave);
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/User")), QStringLiteral("ola@tlen.pl"));
    EXPECT_EQ(Options(), page);

    // Move takes the same geometry as Show from the event, so the page must end where it started.
    OptionsAction(zaqOptionsMove);
    EXPECT_EQ(page->geometry(), QRect(10, 20, 400, 500));

    SetText(*page, CWndOptions::IDC_USER, QStringLiteral("ela@tlen.pl"));
    OptionsAction(zaqOptionsSaveAndDestroy);
    EXPECT_EQ(host.strings.value(QStringLiteral("Tlen/User")), QStringLiteral("ela@tlen.pl"));
    EXPECT_EQ(Options(), nullptr);

    // A new page loads the value the previous one saved to the store.
    OptionsAction(zaqOptionsShow);
    EXPECT_EQ(Text(*Options(), CWndOptions::IDC_USER), QStringLiteral("ela@tlen.pl"));
    OptionsAction(zaqOptionsDestroy);
    EXPECT_EQ(Options(), nullptr);
    // Destroy also resets the record's stored pointer.
    EXPECT_EQ(optionsRecord.userData, 0u);
}

// Only regular files directly in the avatar folder are removed: a file in a subfolder, a symbolic
// link and the file it points to outside the folder must all remain, and no box is shown.
TEST_F(CorvetPagesTest, ClearingTheAvatarCacheDeletesOnlyItsRegularFiles)
{
    const QString avatars = cacheFolder + QStringLiteral(".tlenAvatar/");
    ASSERT_TRUE(QDir().mkpath(avatars + QStringLiteral("inner")));
    const QString outside = folder.path() + QStringLiteral("/keep.png");
    for (const QString& path : {avatars + QStringLiteral("a.png"), avatars + QStringLiteral("b"),
                                avatars + QStringLiteral("inner/c.png"), outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Made after the files exist, so the link points at a real file.
    ASSERT_TRUE(QFile::link(outside, avatars + QStringLiteral("link.png")));
    CWndOptions& page = ShownOptions();
    Click(page, CWndOptions::IDC_AVATAR_CLEAR);
    EXPECT_FALSE(QFile::exists(avatars + QStringLiteral("a.png")));
    EXPECT_FALSE(QFile::exists(avatars + QStringLiteral("b")));
    EXPECT_TRUE(QFile::exists(avatars + QStringLiteral("inner/c.png")));
    EXPECT_TRUE(QFileInfo(avatars + QStringLiteral("link.png")).isSymLink());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(boxes.empty());
}

// The box procedure is replaced so the avatar warning is counted instead of shown; it is reset at
// the end because the hook is global.
TEST_F(CorvetPagesTest, UploadButtonIsDisabledUntilTheUploadEnds)
{
    std::vector<QString> avatarBoxes;
    CAvatars::SetBoxProc([&](CAvatars::BoxIcon, const QString&, const QString& text) { avatarBoxes.push_back(text); });
    CWndOptions& page = ShownOptions();
    QWidget* button = page.GetDlgItem(CWndOptions::IDC_AVATAR_UPLOAD);
    ASSERT_TRUE(button->isEnabled());
    // No "_avatar.png" in the profile: the upload ends at once with its warning.
    Click(page, CWndOptions::IDC_AVATAR_UPLOAD);
    EXPECT_FALSE(button->isEnabled());
    // qWaitFor runs the event loop while polling, which lets the finished upload re-enable the
    // button.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, kWaitMs));
    EXPECT_EQ(avatarBoxes.size(), 1u);
    CAvatars::SetBoxProc({});
}

// The chooser is a lambda without captures, so the list it fills is static and cleared first. The
// first call returns a folder and the second returns an empty string, which the page treats as
// cancelled.
TEST_F(CorvetPagesTest, FolderChooserFillsThePathAndStartsWhereItLastEnded)
{
    static QStringList starts;
    starts.clear();
    SetFolderChooser([](QWidget*, const QString& start) {
        starts << start;
        return starts.size() == 1 ? QStringLiteral("/srv/pliki") : QString();
    });
    CWndOptions& page = ShownOptions();
    Click(page, CWndOptions::IDC_P2P_BROWSE);
    EXPECT_EQ(Text(page, CWndOptions::IDC_P2P_PATH), QStringLiteral("/srv/pliki"));
    EXPECT_EQ(page.LastFolder(), QStringLiteral("/srv/pliki"));
    // Cancelled: nothing changes.
    Click(page, CWndOptions::IDC_P2P_BROWSE);
    EXPECT_EQ(Text(page, CWndOptions::IDC_P2P_PATH), QStringLiteral("/srv/pliki"));
    ASSERT_EQ(starts.size(), 2);
    // The second browse starts from the folder the first one returned.
    EXPECT_EQ(starts[1], QStringLiteral("/srv/pliki"));
}

TEST_F(CorvetPagesTest, PhoneBookImportTakesOnlyTlenEntries)
{
    // Builds a book file as a two-byte little-endian round count followed by the body, which is
    // made by running the plain text through UnscrambleSmsBook; the import then reverses it, so
    // this relies on that transform undoing itself for the same header.
    const auto scrambled = [](const QByteArray& text, uint16_t rounds) {
        QByteArray file;
        file.append(static_cast<char>(rounds & 0xFF)).append(static_cast<char>(rounds >> 8)).append(text);
        return file.left(2) + UnscrambleSmsBook(file);
    };
    const QString path = folder.path() + QStringLiteral("/smsbook.dat");
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    QString filter;
    // Records the dialog's filter and always picks the written file.
    CFileDialog::SetChooser([&](const CFileDialog& dialog) {
        filter = dialog.GetFilter();
        return QStringList{path};
    });
    CWndOptions& page = ShownOptions();

    // Of three entries, the one whose pt attribute is in lowercase is not imported, so the match
    // is case-sensitive; the third id holds non-ASCII bytes that the import must turn into the
    // expected text.
    write(scrambled("<b><e id=\"a@b.pl\" pt=\"TLEN\">123</e><e id=\"c@d.pl\" pt=\"tlen\">5</e>"
                    "<e id=\"\xbf\xf3\xb3w@tlen.pl\" pt=\"TLEN\">+48 600</e></b>",
                    2));
    Click(page, CWndOptions::IDC_IMPORT);
    EXPECT_EQ(fields, (QStringList{QStringLiteral("a@b.pl TLEN 7 cell=123"),
                                   QStringLiteral("żółw@tlen.pl TLEN 7 cell=+48 600")}));
    // The filter is description, pattern, then two separators.
    EXPECT_EQ(filter, QStringLiteral("Plik telefonów z komunikator tlen.pl|smsbook.dat||"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Zaimportowano 2 telefonów dla protokołu tlen.pl."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Import"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);

    // Garbage, an empty book and a one-byte file: 0, and nothing else happens.
    for (const QByteArray& bytes :
         {QByteArray::fromHex("0200deadbeef0102"), QByteArray("\x00\x00", 2), QByteArray("\x01", 1)}) {
        fields.clear();
        boxes.clear();
        write(bytes);
        Click(page, CWndOptions::IDC_IMPORT);
        EXPECT_TRUE(fields.isEmpty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Zaimportowano 0 telefonów dla protokołu tlen.pl."));
    }
    // Cancelled: no box.
    boxes.clear();
    // An empty selection is a cancel: no import runs and no box appears.
    CFileDialog::SetChooser([](const CFileDialog&) { return QStringList(); });
    Click(page, CWndOptions::IDC_IMPORT);
    EXPECT_TRUE(boxes.empty());
}

// The new account button opens the registration page under the configured mail URL through
// QDesktopServices, which LinkCatcher intercepts.
TEST_F(CorvetPagesTest, NewAccountOpensTheRegistrationPageOfTheWebMailHost)
{
    LinkCatcher links;
    CWndOptions& page = ShownOptions();
    Click(page, CWndOptions::IDC_REGISTER);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened[0], QUrl(TlenConfig::Read().mailUrl + QStringLiteral("/rejestracja.php")));
    EXPECT_TRUE(links.opened[0].scheme() == u"https" || links.opened[0].scheme() == u"http");
}

// ---- the properties page ----

class CorvetPropertiesTest : public CorvetPagesTest
{
protected:
    // Fills the roster entry the session would hold for this contact, so the page has a name,
    // group and subscription to show.
    void AddRosterEntry(const QString& jid, const QString& subscription)
    {
        RosterEntry& entry = Plugin().Roster().Entry(jid);
        entry.identifier = jid;
        entry.name = QStringLiteral("Bob Nowak");
        entry.group = QStringLiteral("Znajomi");
        entry.subscription = subscription;
    }
    // Network class TLEN and net ID 7 match the fields lines in the import test; the jid pointer
    // must outlive the struct, which string literals do.
    zaqContactId Contact(const char16_t* jid) const
    {
        return zaqContactId{sizeof(zaqContactId), nullptr, jid, u"TLEN", 7, 0, 0, nullptr};
    }
    // Joins all packets so a substring can be searched for regardless of how sending split them.
    QByteArray Sent() const
    {
        QByteArray all;
        for (const QByteArray& packet : host.sent)
            all += packet;
        return all;
    }
};

// The state line depends on the subscription: "none" and "from" give a message, while "wait" and
// "both" give an empty line. Each page is destroyed before the next show, so every case starts
// with a new page.
TEST_F(CorvetPropertiesTest, ListedContactsShowTheirRosterEntry)
{
    const struct
    {
        const char16_t* jid;
        const char* subscription;
        const char* state;
    } cases[] = {{u"bob@tlen.pl", "none", "Brak autoryzacji."},
                 {u"ewa@tlen.pl", "from", "Oczekiwanie na autoryzację."},
                 {u"jan@tlen.pl", "wait", ""},
                 {u"ola@tlen.pl", "both", ""}};
    for (const auto& test : cases) {
        AddRosterEntry(QString::fromUtf16(test.jid), QString::fromLatin1(test.subscription));
        zaqContactId contact = Contact(test.jid);
        EXPECT_EQ(PropertiesAction(zaqPropertyShow, &contact), 0);
        CWndProperties* page = Properties();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(lastTitle, QStringLiteral("tlen.pl"));
        EXPECT_EQ(lastDescription, QStringLiteral("Ustawienia kontaktu protokołu tlen.pl"));
        EXPECT_EQ(Text(*page, CWndProperties::IDC_ID), QString::fromUtf16(test.jid));
        EXPECT_TRUE(Item<QLineEdit>(*page, CWndProperties::IDC_ID)->isReadOnly());
        EXPECT_EQ(Text(*page, CWndProperties::IDC_NAME), QStringLiteral("Bob Nowak"));
        EXPECT_EQ(Text(*page, CWndProperties::IDC_GROUP), QStringLiteral("Znajomi"));
        EXPECT_EQ(Text(*page, CWndProperties::IDC_STATE), QString::fromUtf8(test.state)) << test.subscription;
        EXPECT_TRUE(Enabled(*page, CWndProperties::IDC_AUTHORIZE));
        EXPECT_TRUE(Enabled(*page, CWndProperties::IDC_ASK));
        EXPECT_TRUE(page->isVisible());
        // The host's groups are added before the contact's group is selected.
        EXPECT_EQ(Item<CComboBox>(*page, CWndProperties::IDC_GROUP)->FindStringExact(-1, QStringLiteral("Praca")), 0);
        PropertiesAction(zaqPropertyDestroy, &contact);
        EXPECT_EQ(Properties(), nullptr);
    }
    EXPECT_TRUE(host.calls.contains(QStringLiteral("ZAQ/CTL/EnumGroupsHWND")));
}

// A contact missing from the roster gets empty fields; Ok and Apply return 0 yet send nothing, and
// the roster stays empty, so showing the page creates no entry.
TEST_F(CorvetPropertiesTest, ContactMissingFromTheRosterShowsNothingAndSendsNothing)
{
    LogIn();
    zaqContactId contact = Contact(u"obcy@tlen.pl");
    PropertiesAction(zaqPropertyShow, &contact);
    CWndProperties* page = Properties();
    ASSERT_NE(page, nullptr);
    for (const UINT id : {CWndProperties::IDC_ID, CWndProperties::IDC_NAME, CWndProperties::IDC_STATE})
        EXPECT_EQ(Text(*page, id), QString()) << id;
    EXPECT_EQ(PropertiesAction(zaqPropertyOk, &contact), 0);
    EXPECT_EQ(PropertiesAction(zaqPropertyApply, &contact), 0);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(Plugin().Roster().Entries().empty());
    EXPECT_TRUE(boxes.empty());
}

// Saving a listed contact sends a roster set with its ID and new name, and no subscription
// request.
TEST_F(CorvetPropertiesTest, SavingAListedContactSendsTheRosterSet)
{
    LogIn();
    AddRosterEntry(QStringLiteral("bob@tlen.pl"), QStringLiteral("both"));
    zaqContactId contact = Contact(u"bob@tlen.pl");
    PropertiesAction(zaqPropertyShow, &contact);
    SetText(*Properties(), CWndProperties::IDC_NAME, QStringLiteral("Robert"));
    EXPECT_EQ(PropertiesAction(zaqPropertyOk, &contact), 0);
    const QByteArray sent = Sent();
    EXPECT_TRUE(sent.contains("jid=\"bob@tlen.pl\"")) << sent.constData();
    EXPECT_TRUE(sent.contains("Robert"));
    EXPECT_FALSE(sent.contains("subscribe"));
}

// For a new contact the ID is editable and the authorisation buttons are off. Ok alone sends
// nothing; Add sends the roster set with the chosen group first and then the subscription request
// to the typed ID.
TEST_F(CorvetPropertiesTest, NewContactIsAskedForAuthorizationOnlyWhenAdded)
{
    LogIn();
    PropertiesAction(zaqPropertyShow, nullptr);
    CWndProperties* page = Properties();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Enabled(*page, CWndProperties::IDC_AUTHORIZE));
    EXPECT_FALSE(Enabled(*page, CWndProperties::IDC_ASK));
    EXPECT_FALSE(Item<QLineEdit>(*page, CWndProperties::IDC_ID)->isReadOnly());
    SetText(*page, CWndProperties::IDC_ID, QStringLiteral("nowy@tlen.pl"));
    SetText(*page, CWndProperties::IDC_GROUP, QStringLiteral("Praca"));
    EXPECT_EQ(PropertiesAction(zaqPropertyOk, nullptr), 0);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(PropertiesAction(zaqPropertyAdd, nullptr), 0);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_TRUE(host.sent[0].contains("jabber:iq:roster"));
    EXPECT_TRUE(host.sent[0].contains("<group>Praca</group>"));
    EXPECT_TRUE(host.sent[1].contains("type=\"subscribe\"")) << host.sent[1].constData();
    EXPECT_TRUE(host.sent[1].contains("to=\"nowy@tlen.pl\""));
}

// Add returns 1 and shows one warning for each bad case: a two-letter ID is refused even online,
// and an empty ID offline gets the missing-ID title, so the ID is checked before the connection.
TEST_F(CorvetPropertiesTest, RefusalsKeepTheWindowOpenAndSendNothing)
{
    const struct
    {
        const char* id;
        bool loggedIn;
        const char* title;
    } cases[] = {{"ab", true, "Brak TID"}, {"abc", false, "Brak połączenia"}, {"", false, "Brak TID"}};
    for (const auto& test : cases) {
        Plugin().Session().loggedIn = test.loggedIn;
        Plugin().Session().streamOpen = test.loggedIn;
        boxes.clear();
        PropertiesAction(zaqPropertyShow, nullptr);
        SetText(*Properties(), CWndProperties::IDC_ID, QString::fromLatin1(test.id));
        EXPECT_EQ(PropertiesAction(zaqPropertyAdd, nullptr), 1) << test.id;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QString::fromUtf8(test.title));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        PropertiesAction(zaqPropertyDestroy, nullptr);
    }
    // After the loop, boxes holds only the last case's box, the one for the empty ID.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Nie wpisałeś Tlen ID, nie można wykonać."));
    EXPECT_TRUE(host.sent.empty());
    // "abc" offline: the other box's text.
    Plugin().Session().loggedIn = false;
    boxes.clear();
    PropertiesAction(zaqPropertyShow, nullptr);
    SetText(*Properties(), CWndProperties::IDC_ID, QStringLiteral("abc"));
    PropertiesAction(zaqPropertyAdd, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Nie jesteś połączony z siecią, nie można wykonać."));
}

// Offline, each button shows one no-connection box and sends nothing; online, the authorise button
// sends a subscribed presence and the ask button a subscribe, with no further boxes.
TEST_F(CorvetPropertiesTest, AuthorizationButtonsOnlineAndOffline)
{
    AddRosterEntry(QStringLiteral("bob@tlen.pl"), QStringLiteral("none"));
    zaqContactId contact = Contact(u"bob@tlen.pl");
    PropertiesAction(zaqPropertyShow, &contact);
    CWndProperties& page = *Properties();
    Click(page, CWndProperties::IDC_AUTHORIZE);
    Click(page, CWndProperties::IDC_ASK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Brak połączenia"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("Brak połączenia"));
    EXPECT_TRUE(host.sent.empty());

    LogIn();
    Click(page, CWndProperties::IDC_AUTHORIZE);
    Click(page, CWndProperties::IDC_ASK);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_TRUE(host.sent[0].contains("type=\"subscribed\""));
    EXPECT_TRUE(host.sent[1].contains("type=\"subscribe\""));
    EXPECT_EQ(boxes.size(), 2u);
}

// Enter and Escape in an edit reach the host window as IDOK and IDCANCEL, while the page itself
// stays open.
TEST_F(CorvetPropertiesTest, EnterAndEscapeReachTheHostWindow)
{
    PropertiesAction(zaqPropertyShow, nullptr);
    CWndProperties& page = *Properties();
    QWidget* name = page.GetDlgItem(CWndProperties::IDC_NAME);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(parent.commands, (std::vector<UINT>{IDOK, IDCANCEL}));
    EXPECT_TRUE(page.isVisible());
}

} // namespace

#include "CorvetPagesTest.moc"
