// zaq-host-demo: shows one of the host's diagnostic windows with sample contents.
//   --console           the protocol console with sample Tlen traffic
//   --warnings          the log window's warnings window with two warnings
//   --about             a plug-in's about box, through "ZAQ/AboutShow"
//   --statesmap         the status map dialog with the second Tlen account chosen
//   --descman           the predefined descriptions dialog with a description chosen
//   --warn-cert         the certificate question, for the certificate of a TLS server on 127.0.0.1 that no
//                       trusted authority signed
//   --contactlist VIEW  the main window with a filled contact list: "list", "hint" (the pointer rests on a contact),
//                       "search" (a search typed), "filter" (the filter bar) or "empty"
//   --status VIEW       the status box and its windows: "collapsed" or "expanded" (the main window with the box),
//                       "host" (the host's set-status window), "protocol" (an account's own set-status window) or
//                       "authorization" (two authorization requests waiting)
//   --download URL FILE the download dialog fetching URL into FILE at a limited rate, so that it can be watched;
//                       URL is on 127.0.0.1 or ::1, or a path, which a loopback server of the demo serves with 2 MiB
//   --popups            three popup notifications stacked at the bottom-right corner of the screen
//   --tray-menu         the tray menu of the main window's tray icon
//   --tray-tip          the rich tip of the tray icon, under the pointer resting on it (needs a tray host)
//   --chat              a conversation view in the program's theme above a chat input control with markup, an
//                       address and a misspelt word, its spelling suggestions open
//   --chat-menu         the same, with the input control's context menu over the misspelt word
//   --chat-view-menu    the same, with the conversation view's context menu over a link
//   --meta VIEW         a meta-contact of two members: "list" (the main window), "properties" (its properties window
//                       on the meta-contact page) or "extra" (a contact's properties window on "Dodatkowe dane")
//   --messages VIEW     a single-message window: "receive" (three messages waiting, the first shown) or "send" (a
//                       reply being written)
//   --conference        a conference with its status and chat pages, lines and participants
//   --archive VIEW      the archive window at its default size over a sample archive: "chats", "messages" or "sms"
//                       (that page with its oldest row clicked and previewed), "import" (the import page), or
//                       "importing" (the import dialog at work)
//   --archive-file FILE the archive window shows the archive FILE in place of the sample (with --archive)
//   --make-archive FILE LINES CONVERSATIONS
//                       writes an archive of LINES chat lines in CONVERSATIONS conversations into the new FILE and ends
//   --screenshot FILE   saves a picture of the window (as the screen shows it) and quits
#include "BuildPaths.h"
#include "AboutService.h"
#include "AppStyle.h"
#include "BuiltinImages.h"
#include "ContactListServices.h"
#include "ChatViewDocument.h"
#include "ChatViewMenu.h"
#include "DemoConference.h"
#include "ImpIDispatch.h"
#include "InkwellControl.h"
#include "SpellChecker.h"
#include "ThemeParser.h"
#include "UILexEdit.h"
#include "WebBrowser.h"
#include "ComboBox.h"
#include "DemoArchive.h"
#include "DemoProtocols.h"
#include "DemoTray.h"
#include "DescriptionManager.h"
#include "EventManager.h"
#include "ExtendManager.h"
#include "MetaManager.h"
#include "PropertiesManager.h"
#include "WndPropExtra.h"
#include "WndProperties.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "HostStatusWindow.h"
#include "ListCtrl.h"
#include "ProfileManager.h"
#include "WndAuthorization.h"
#include "WndSetStatus.h"
#include "ProtocolManager.h"
#include "StatesMapper.h"
#include "UIListBoxEx.h"
#include "WndDescMan.h"
#include "WebEngineSetup.h"
#include "WndAboutPlug.h"
#include "WndLogWindow.h"
#include "WndProtoConsole.h"
#include "WndStatesMap.h"
#include "WndWarnings.h"
#include "WndMessageRecv.h"
#include "WndMessageSend.h"
#include "SendWindowHost.h"
#include "NetLib.h"
#include "TestTlsServer.h"
#include "WndWarnCert.h"
#include "ZAQDlg.h"
#include "HttpDownloadDlg.h"
#include "LoopbackHttpServer.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqServiceNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QPainter>
#include <QDateTime>
#include <QDir>
#include <QCommandLineParser>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Delay in milliseconds before each demo calls `whenSettled`. `ShowContactList` acts on the list
// at half of it (750 ms) and takes its picture at twice it (3000 ms).
constexpr int kSettleMs = 1500;

// File names are appended to this directly, and several demos chop "theme/" off its end to get the
// program directory, so the value is expected to end in "theme/". For example, ".../zaq/theme/"
// becomes ".../zaq/".
const QString kThemeDir = QString::fromUtf8(ZAQ_DEMO_THEME_DIR);

// Saves the window as the screen shows it: the web view draws only on the screen. Popups of the window (a menu, a
// list) may reach below it, so the picture takes in some room there.
void SaveWindow(QWidget* window, const QString& file, int below = 0)
{
    // `grabWindow(0, ...)` copies that rectangle of the whole screen, so the frame, any popups and
    // anything lying over the window are included. `below` only extends the height; the chat modes
    // pass 260, other modes 0.
    QScreen* screen = window->screen();
    const QRect frame = window->frameGeometry();
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height() + below).save(file);
}

// The demo ends when its window is closed; the host's windows only hide then.
class QuitWhenHidden : public QObject
{
public:
    // The filter's parent is the watched window, so it is deleted with that window. The bare `new
    // QuitWhenHidden(...)` calls elsewhere rely on this.
    explicit QuitWhenHidden(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    // Any hide of the watched window ends the `QApplication::exec` loop that the calling Show
    // function is blocked in. Returning false lets the hide go on as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            QCoreApplication::quit();
        return false;
    }
};

// Wraps the bytes as a raw packet with a protocol event for the "TLEN" account with net id 1, in
// the before phase, and posts it to the console. The packet only points into `data`, so the bytes
// live just for the call.
void Packet(CWndProtoConsole& console, const QByteArray& data, int32_t type, int32_t flags)
{
    const zaqRawPacket packet{sizeof(zaqRawPacket), data.constData(), static_cast<int32_t>(data.size()), flags};
    const zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TLEN", 1, type, zaqPhaseBefore, nullptr};
    console.PostPacket(&packet, &event);
}

// Posts six packets, alternating sent and received: text stanzas, a text-and-raw ping, and last a
// packet with no flags made of arbitrary bytes.
void SampleTraffic(CWndProtoConsole& console)
{
    Packet(console, "<s s='1' v='9' t='06000224' k='5'>", zaqEventDataSent, zaqPacketText);
    Packet(console, "<s i='4d3a21' c='0' s='t'>", zaqEventDataReceived, zaqPacketText);
    Packet(console,
           "<message to='anna@tlen.pl' type='chat'><body>Cześć! Masz chwilę?  Zobacz &lt;to&gt;.</body></message>",
           zaqEventDataSent, zaqPacketText);
    Packet(console, "<message from='anna@tlen.pl' type='chat'><body>Jasne, już patrzę.</body></message>",
           zaqEventDataReceived, zaqPacketText);
    Packet(console, "<ping/>", zaqEventDataSent, zaqPacketText | zaqPacketRaw);
    // The array starts with a zero byte, so the `QByteArray` is built with an explicit length of
    // `sizeof - 1`. This keeps the embedded zeros and drops only the terminator.
    static const char binary[] = "\x00\x01\x02HELLO\tzaq\r\n\x7F\x80\xFF binary packet";
    Packet(console, QByteArray(binary, sizeof(binary) - 1), zaqEventDataReceived, 0);
}

// The registries and the protocol registry with the sample accounts, for as long as a demo window lives.
class DemoRegistry
{
public:
    // The function and event managers are created before the protocol manager and the demo
    // accounts are registered last. The destructor undoes these steps in reverse.
    DemoRegistry()
    {
        CreateFunctionManager();
        CreateEventManager();
        protocols = std::make_unique<CProtocolManager>();
        RegisterDemoAccounts();
    }
    // The protocol manager goes first, while the event and function managers it may use still
    // exist.
    ~DemoRegistry()
    {
        protocols.reset();
        DeleteEventManager();
        DeleteFunctionManager();
    }

    // Public, so that the Show functions can hand it to dialogs and assign it to
    // `g_pProtocolManager`.
    std::unique_ptr<CProtocolManager> protocols;
};

// `registry` is declared before `console`, so the console is destroyed first and the protocol
// manager it was given outlives it.
int ShowConsole(const std::function<void(QWidget*)>& whenSettled)
{
    DemoRegistry registry;
    CWndProtoConsole console(registry.protocols.get());
    console.Create(nullptr);
    // The enabled box is checked and the account chosen before `SampleTraffic` posts anything, so
    // the packets arrive at a console already set up as a user would leave it.
    qobject_cast<QAbstractButton*>(console.GetDlgItem(CWndProtoConsole::IDC_ENABLED))->setChecked(true);
    auto* accounts = qobject_cast<QComboBox*>(console.GetDlgItem(CWndProtoConsole::IDC_PROTOCOL));
    // `findText` returns -1 when no item has that text, and `setCurrentIndex(-1)` then leaves the
    // box with no selection.
    accounts->setCurrentIndex(accounts->findText(QStringLiteral("Tlen (jan.kowalski)")));
    console.ShowWindow(SW_SHOW);
    SampleTraffic(console);
    new QuitWhenHidden(&console);
    // The console is the timer's context, so the callback is dropped if the console goes first.
    // The by-reference captures stay valid because `exec` runs inside this function.
    QTimer::singleShot(kSettleMs, &console, [&] { whenSettled(&console); });
    return QApplication::exec();
}

int ShowWarnings(const std::function<void(QWidget*)>& whenSettled)
{
    // The warnings window is filled through the static `WriteLog` after `Create`. Its single image
    // is set first, so both entries are added after it.
    CWndLogWindow log(false);
    log.Create();
    log.Warnings()->SetImageList({QIcon(kThemeDir + QStringLiteral("iconWarning32.png"))});
    // One entry has an empty source and the other has "TLEN", with levels -2 and -1. These are the
    // two warnings the `--warnings` view shows.
    CWndLogWindow::WriteLog(QString(), QStringLiteral("Nie udało się połączyć z serwerem. Sprawdź ustawienia sieci."),
                            -2);
    CWndLogWindow::WriteLog(QStringLiteral("TLEN"), QStringLiteral("Server closed the stream"), -1);
    // The watch, the timer and the picture all use the warnings window, not the log window that
    // owns it.
    new QuitWhenHidden(log.Warnings());
    QTimer::singleShot(kSettleMs, log.Warnings(), [&] { whenSettled(log.Warnings()); });
    return QApplication::exec();
}

// `folder` is declared before `map`, so the mapper is destroyed before the temporary directory
// holding statusMap.xml is removed.
int ShowStatesMap(const std::function<void(QWidget*)>& whenSettled)
{
    DemoRegistry registry;
    QTemporaryDir folder;
    CStatesMapper map(folder.filePath(QStringLiteral("statusMap.xml")));
    // Three mappings are set for the same account UUID before the dialog reads the mapper.
    map.SetMapping(kDemoMappedUuid, 4, 6);
    map.SetMapping(kDemoMappedUuid, 5, 6);
    map.SetMapping(kDemoMappedUuid, 2, 1);
    CWndStatesMap dialog(*registry.protocols, map);
    dialog.Create(CWndStatesMap::IDD, nullptr);
    CComboBox* accounts = dialog.Protocols();
    // `FindStringExact(-1, ...)` searches from the first item. The change is then announced with
    // the same `WM_COMMAND`/`CBN_SELCHANGE` a user's choice produces, so that the dialog's handler
    // runs for the chosen account.
    accounts->SetCurSel(accounts->FindStringExact(-1, QStringLiteral("Tlen (#2)")));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CWndStatesMap::IDC_PROTOCOL, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(accounts));
    // These rows are selected only after the handler above has run, so that they index the lists
    // as shown for "Tlen (#2)".
    dialog.Sources()->SetCurSel(3);
    dialog.Destinations()->SetCurSel(5);
    dialog.ShowWindow(SW_SHOW);
    new QuitWhenHidden(&dialog);
    QTimer::singleShot(kSettleMs, &dialog, [&] { whenSettled(&dialog); });
    return QApplication::exec();
}

int ShowDescMan(const std::function<void(QWidget*)>& whenSettled)
{
    QTemporaryDir folder;
    // descs.xml lives in the temporary folder, so nothing outlives the demo. The second
    // description contains "\r\n" and so spans two lines.
    CDescriptionManager descriptions(folder.filePath(QStringLiteral("descs.xml")));
    descriptions.SetDescriptions({QStringLiteral("W pracy, odpiszę wieczorem"),
                                  QStringLiteral("Na urlopie do poniedziałku\r\nW pilnych sprawach: SMS"),
                                  QStringLiteral("Zaraz wracam :)"), QStringLiteral("Słucham muzyki")});
    CWndDescMan dialog(&descriptions);
    dialog.Create(CWndDescMan::IDD, nullptr);
    // Selects the two-line description, index 1, then sends `LBN_SELCHANGE` by hand so that the
    // dialog reacts as if a user had clicked it.
    dialog.List()->SetCurSel(1);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CWndDescMan::IDC_LIST, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(dialog.List()));
    dialog.ShowWindow(SW_SHOW);
    new QuitWhenHidden(&dialog);
    QTimer::singleShot(kSettleMs, &dialog, [&] { whenSettled(&dialog); });
    return QApplication::exec();
}

int ShowAbout(const std::function<void(QWidget*)>& whenSettled)
{
    // Only the function manager is needed. The about box is reached by calling the "ZAQ/AboutShow"
    // service by name, not by building the window here.
    CreateFunctionManager();
    RegisterAboutService();
    // `CallService` returns only with the box's result, so this timer is armed before the call.
    // Because nothing hands the box back, the timer scans the top-level widgets for a visible
    // `CWndAboutPlug`.
    QTimer::singleShot(kSettleMs, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CWndAboutPlug*>(window); box != nullptr && box->isVisible())
                whenSettled(box);
    });
    const zaqAboutInfo info{sizeof(zaqAboutInfo),
                            u"O wtyczce mutelist",
                            u"mutelist",
                            u"Lista ignorowanych kontaktów",
                            u"Wersja 1.0.0.1",
                            u"Wtyczka odrzuca wiadomości od zablokowanych kontaktów i może zadać pytanie "
                            u"nieznajomym, zanim ich wiadomości dotrą do Ciebie.\r\n\r\nLista jest zapisana w pliku "
                            u"ignoreList.xml w folderze profilu.",
                            new QIcon(kThemeDir + QStringLiteral("logoIcon48.png")),
                            0};
    // `whenSettled` ends the box with `IDOK` when `--about` is set. Otherwise the box stays until
    // the user closes it.
    const zaqResult result =
        g_pFunctionManager->CallService(ZAQ_SERVICE_ABOUT_SHOW, reinterpret_cast<zaqWParam>(&info), 0);
    // The service is removed through the manager before the manager itself is deleted.
    g_pFunctionManager->RemoveAboutService();
    DeleteFunctionManager();
    // A close with `IDOK` or `IDCANCEL` counts as success (0). Any other result gives 1.
    return result == IDOK || result == IDCANCEL ? 0 : 1;
}

// Connects to a local TLS server whose certificate no trusted authority signed, so the connection service asks about
// it for real.
int ShowWarnCert(const std::function<void(QWidget*)>& whenSettled)
{
    // The function manager must exist before `CNetLib` and before the socket callback calls
    // `ZAQ_SERVICE_NETLIB_INIT_SSL` through it.
    CreateFunctionManager();
    QTemporaryDir folder;
    TestTlsServer server;
    // `SSL_CERT_FILE` is set for the whole process before the server starts and before any
    // connection is made.
    qputenv("SSL_CERT_FILE", server.AuthorityFile().toLocal8Bit());
    if (!server.Start(TestTlsServer::Certificate::UntrustedRoot))
        return 1;
    int result = 1;
    {
        CNetLib netLib(folder.path());
        // The asker first arms the timer that finds the visible `CWndWarnCert`, then blocks in
        // `Ask`. When an answer comes back, whether from `whenSettled`'s `IDC_REJECT` or from the
        // user, it ends the loop started below.
        netLib.SetCertAsker([&](const QString& prompt) {
            QTimer::singleShot(kSettleMs, [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* dialog = dynamic_cast<CWndWarnCert*>(window); dialog != nullptr && dialog->isVisible())
                        whenSettled(dialog);
            });
            const int answer = CWndWarnCert::Ask(prompt);
            QCoreApplication::quit();
            return answer;
        });
        // The socket's callback reacts only to `zaqNetConnected`: it asks the service to start TLS
        // on the connection with that event's id. The description name "Demo/Socket" is the one
        // the connect request below names.
        const zaqNetSocket socket{sizeof(zaqNetSocket),
                                  nullptr,
                                  0,
                                  ZAQ_NET_SSL,
                                  0,
                                  [](const zaqNetEvent* event, intptr_t) {
                                      if (event->code == zaqNetConnected)
                                          g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_INIT_SSL,
                                                                          reinterpret_cast<zaqWParam>(event->id), 0);
                                  },
                                  nullptr,
                                  u"Demo/Socket",
                                  0};
        netLib.Create(socket);
        // Connects to "localhost" on the port the test server chose, using the "Demo/Socket"
        // description created above.
        const zaqNetConnect connect{
            sizeof(zaqNetConnect), u"localhost", server.Port(), u"Demo/Socket", nullptr, 0, 0, nullptr, nullptr, 0};
        netLib.Connect(connect);
        // Runs until the certificate asker quits after the question has been answered. Its exit
        // code becomes the demo's result.
        result = QApplication::exec();
    }
    DeleteFunctionManager();
    return result;
}

// One row of the sample contact list. `status` and `description` go into the contact's presence.
struct DemoContact
{
    const char16_t* id;
    const char16_t* name;
    const char16_t* group;
    int32_t status;
    const char16_t* description;
    QColor avatar; // invalid: none
};

// A square picture in one colour with a lighter circle, standing in for a contact's photograph.
QString MakeAvatar(const QTemporaryDir& folder, const QString& name, const QColor& colour)
{
    // The picture is 64×64 pixels. The first circle is 32 px wide at (16, 8). The second ellipse
    // reaches from y = 42 to 82, so the image edge at 64 cuts it off. `lighter(160)` makes both
    // shapes 60% brighter than the background.
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour.lighter(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(16, 8, 32, 32));
    painter.drawEllipse(QRect(6, 42, 52, 40));
    // Painting is ended before the image is saved, so the saved file holds every shape.
    painter.end();
    // The file is named after the contact id, such as "anna.png", and lasts only as long as
    // `folder`.
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    picture.save(path);
    return path;
}

// Eight contacts in the groups "Rodzina", "Praca" and "Znajomi" are each added through the
// contact-list services. For each one the code adds the contact, then an icon, then a presence,
// then an avatar if one was given. The services must already be registered.
void AddDemoContacts(const QTemporaryDir& folder)
{
    const DemoContact contacts[] = {
        {u"anna", u"Anna Nowak", u"Rodzina", 1, u"W domu, zapraszam do rozmowy", QColor(0xC0, 0x60, 0x60)},
        {u"piotr", u"Piotr", u"Rodzina", 4, u"Zaraz wracam", QColor()},
        {u"babcia", u"Babcia Zosia", u"Rodzina", 7, u"", QColor()},
        {u"ewa", u"Ewa Kowalczyk", u"Praca", 3, u"Spotkanie do 15:00\r\nPotem dostępna\r\nPiszcie maile",
         QColor(0x50, 0x80, 0xC0)},
        {u"marek", u"Marek Żak", u"Praca", 2, u"", QColor(0x60, 0xA0, 0x60)},
        {u"lukasz", u"Łukasz", u"Praca", 7, u"urlop", QColor()},
        {u"kasia", u"Kasia", u"Znajomi", 1, u"", QColor()},
        {u"tomek", u"Tomek", u"Znajomi", 5, u"na rowerze", QColor()},
    };
    for (const DemoContact& demo : contacts) {
        zaqContact record{};
        record.size = sizeof(zaqContact);
        record.contact.contactId = demo.id;
        record.contact.netClass = u"ZAQ";
        record.contact.netId = 1;
        record.displayName = demo.name;
        record.group = demo.group;
        record.kind = zaqItemContact;
        record.listState = 2;
        // The returned item handle ties the later calls to this contact. It is the wParam for the
        // icon, the lParam for the state and the user pointer of the avatar.
        const zaqResult item =
            g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&record), 0);
        zaqContactIcon icon{};
        icon.size = sizeof(icon);
        icon.iconSet = u"ZAQ/Icon";
        icon.place = 1;
        icon.flags = zaqContactIconValid;
        g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, static_cast<zaqWParam>(item),
                                        reinterpret_cast<zaqLParam>(&icon));
        zaqContactResource resource{sizeof(zaqContactResource), u"dom", 0, 0, 0, 0};
        zaqPresence presence{};
        presence.size = sizeof(presence);
        presence.contact = &record.contact;
        presence.status = demo.status;
        presence.description = demo.description;
        // Contacts with status 7 ("babcia" and "lukasz") get no resource. Every other contact is
        // reported on the resource "dom".
        presence.resource = demo.status < 7 ? &resource : nullptr;
        presence.flags = zaqPresenceNoOnlineNotice;
        g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_SET_CONTACT_STATE, reinterpret_cast<zaqWParam>(&presence),
                                        item);
        if (demo.avatar.isValid()) {
            // The UTF-16 copy is kept in a local, so the pointer from `c_str()` stays valid for
            // the duration of the avatar call.
            const std::u16string file = MakeAvatar(folder, QString::fromUtf16(demo.id), demo.avatar).toStdU16String();
            zaqAvatar avatar{sizeof(zaqAvatar), file.c_str(), 0, reinterpret_cast<void*>(item), nullptr, 0};
            g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar), 0);
        }
    }
}

// The main window as the program shows it, its list filled through the contact-list services.
int ShowContactList(const QString& view, const std::function<void(QWidget*)>& whenSettled)
{
    DemoRegistry registry;
    // `chopped(6)` drops the trailing "theme/", giving the program directory above the theme
    // folder.
    const QString programDir = kThemeDir.chopped(QStringLiteral("theme/").size());
    QTemporaryDir folder;
    // The image manager's first root is the temporary folder with a trailing slash. The callback
    // passed to it ignores its two strings.
    CGraphManager images(folder.path() + u'/', programDir, [](const QString&, const QString&) {});
    // The global image manager is set before the built-in images load and the main window is
    // created. It is cleared only after the window is gone.
    g_pGraphManager = &images;
    loadBuiltinImages(images);
    auto window = std::make_unique<CZAQDlg>();
    // `g_pMainWnd` points at the window before `Create`, and is cleared after `DestroyWindow`.
    g_pMainWnd = window.get();
    window->Create(CZAQDlg::IDD, nullptr);
    CContactCtrl& list = window->ContactList();
    list.Theme().Load(folder.path() + u'/', programDir);
    list.SetLogoImage(images.GetImage(QStringLiteral("Image/IconMain48")));
    // The services reach the list through this getter, so they must be registered before
    // `AddDemoContacts` and unregistered before the window is destroyed.
    registerContactListServices([&list] { return &list; });
    if (view != u"empty")
        AddDemoContacts(folder);
    // Sets the window to 280×520 before it is shown.
    window->resize(280, 520);
    window->show();
    new QuitWhenHidden(window.get());
    // At 750 ms the chosen view is prepared, leaving time for the list to draw before the picture
    // at 3000 ms. The "list" and "empty" views do nothing here.
    QTimer::singleShot(kSettleMs / 2, [&] {
        if (view == u"search") {
            list.SetFocus();
            // The literal `u"ew"` holds three code units including its terminator, so the zero is
            // skipped and only 'e' and 'w' are typed.
            for (const char16_t c : u"ew")
                if (c != 0)
                    list.OnChar(c);
        } else if (view == u"filter") {
            list.ShowFilterBar(true);
        } else if (view == u"hint") {
            // The key matches ewa's contact id, net id and net class as `AddDemoContacts`
            // registered them. If no such row exists the pointer is not moved.
            const CTreeNode* ewa = list.FindItemByKey(QStringLiteral("ewa/1/ZAQ"));
            if (ewa != nullptr)
                QCursor::setPos(list.mapToGlobal(ewa->itemRect.center()));
        }
    });
    QTimer::singleShot(kSettleMs * 2, [&] {
        if (view == u"hint") {
            // The hint is a window of its own: the picture takes the screen round the main window.
            QWidget screenArea;
            // This widget is never shown and only carries a rectangle. The main window's frame is
            // widened by 420 px and deepened by 80 px to take in the hint window beside it.
            screenArea.setGeometry(window->frameGeometry().adjusted(0, 0, 420, 80));
            whenSettled(&screenArea);
            return;
        }
        whenSettled(window.get());
    });
    // After the loop, teardown runs in reverse: the services are removed, the window is destroyed,
    // and only then are the globals the window used cleared.
    const int result = QApplication::exec();
    unregisterContactListServices();
    window->DestroyWindow();
    g_pMainWnd = nullptr;
    window.reset();
    g_pGraphManager = nullptr;
    return result;
}

// Returns a zero-initialised protocol description with only its size, net class, name and UUID
// filled. The strings are only pointed to, so they must outlive its use.
zaqProtocol DemoProtocol(const char16_t* netClass, const char16_t* name, const char16_t* uuid)
{
    zaqProtocol protocol{};
    protocol.size = sizeof(zaqProtocol);
    protocol.netClass = netClass;
    protocol.name = name;
    protocol.uuid = uuid;
    return protocol;
}

// Anna's second contact, on Tlen, as its protocol adds it.
void AddTlenContact()
{
    // Follows the same steps as `AddDemoContacts`, but for the Tlen account with net id 1. The
    // contact has status 3, the description "W pracy" and the resource "praca", in the group
    // "Znajomi".
    zaqContact record{};
    record.size = sizeof(zaqContact);
    record.contact.contactId = u"anna.nowak";
    record.contact.netClass = u"TLEN";
    record.contact.netId = 1;
    record.displayName = u"Anna (Tlen)";
    record.group = u"Znajomi";
    record.kind = zaqItemContact;
    record.listState = 2;
    const zaqResult item =
        g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&record), 0);
    zaqContactIcon icon{};
    icon.size = sizeof(icon);
    icon.iconSet = u"ZAQ/Icon";
    icon.place = 1;
    icon.flags = zaqContactIconValid;
    g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, static_cast<zaqWParam>(item),
                                    reinterpret_cast<zaqLParam>(&icon));
    zaqContactResource resource{sizeof(zaqContactResource), u"praca", 0, 0, 0, 0};
    zaqPresence presence{};
    presence.size = sizeof(presence);
    presence.contact = &record.contact;
    presence.status = 3;
    presence.description = u"W pracy";
    presence.resource = &resource;
    presence.flags = zaqPresenceNoOnlineNotice;
    g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_SET_CONTACT_STATE, reinterpret_cast<zaqWParam>(&presence), item);
}

// A meta-contact with two members in the main window's list ("list"), its properties window on the meta-contact
// page ("properties"), or a contact's properties window on its extra fields ("extra").
int ShowMeta(const QString& view, const std::function<void(QWidget*)>& whenSettled)
{
    QTemporaryDir folder;
    // The meta-contact and extended-data files are kept under ".db" in the temporary folder, so
    // that subfolder is made first.
    QDir(folder.path()).mkpath(QStringLiteral(".db"));
    // Unlike `DemoRegistry`, the two protocols "ZAQ" and "TLEN" are registered here by hand so
    // that both members' accounts exist.
    CreateFunctionManager();
    CreateEventManager();
    int result = 0;
    {
        const QString programDir = kThemeDir.chopped(QStringLiteral("theme/").size());
        auto protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        zaqProtocol zaq = DemoProtocol(u"ZAQ", u"Zaq", u"{0B6C8E21-7F3A-4D2B-9E1C-5A6B7C8D9E0F}");
        protocols->AddProtocol(&zaq);
        zaqProtocol tlen = DemoProtocol(u"TLEN", u"Tlen", u"{4A1F0C2E-8B3D-4E6F-A1B2-C3D4E5F60718}");
        protocols->AddProtocol(&tlen);
        CGraphManager images(folder.path() + u'/', programDir, [](const QString&, const QString&) {});
        g_pGraphManager = &images;
        loadBuiltinImages(images);
        auto window = std::make_unique<CZAQDlg>();
        g_pMainWnd = window.get();
        window->Create(CZAQDlg::IDD, nullptr);
        CContactCtrl& list = window->ContactList();
        list.Theme().Load(folder.path() + u'/', programDir);
        registerContactListServices([&list] { return &list; });
        // The properties, meta and extend managers are each published through their global before
        // the extra page is registered and the contacts are added.
        auto properties = std::make_unique<CPropertiesManager>();
        g_pPropertiesManager = properties.get();
        auto meta = std::make_unique<CMetaManager>(folder.filePath(QStringLiteral(".db/metac.xml")));
        g_pMetaManager = meta.get();
        registerExtraPropertiesPage();
        auto extend = std::make_unique<CExtendManager>(folder.filePath(QStringLiteral(".db/extended.xml")));
        g_pExtendManager = extend.get();

        // Both members must be in the list before they are made subcontacts: "anna" on ZAQ and
        // "anna.nowak" on TLEN.
        AddDemoContacts(folder);
        AddTlenContact();
        QString identifier;
        // `identifier` goes in empty and comes back as the new meta-contact's id. That id names
        // the meta-contact both for `AddSubcontact` and in the properties title.
        meta->SaveMetaContact(identifier, QStringLiteral("Anna (wszędzie)"), QStringLiteral("Rodzina"));
        // The UTF-16 copy keeps the id's pointer valid for the "META" contact id built for the
        // "properties" view.
        const std::u16string metaId = identifier.toStdU16String();
        zaqContactId anna{sizeof(zaqContactId), nullptr, u"anna", u"ZAQ", 1, 0, 0, nullptr};
        zaqContactId annaTlen{sizeof(zaqContactId), nullptr, u"anna.nowak", u"TLEN", 1, 0, 0, nullptr};
        meta->AddSubcontact(anna, identifier);
        meta->AddSubcontact(annaTlen, identifier);
        // Five extended fields are stored for ewa on ZAQ with net id 1. These are what the "extra"
        // view's page displays.
        extend->SetField(QStringLiteral("ewa"), QStringLiteral("ZAQ"), 1, QStringLiteral("cell"),
                         QStringLiteral("600 700 800"));
        extend->SetField(QStringLiteral("ewa"), QStringLiteral("ZAQ"), 1, QStringLiteral("mail"),
                         QStringLiteral("ewa.kowalczyk@example.invalid"));
        extend->SetField(QStringLiteral("ewa"), QStringLiteral("ZAQ"), 1, QStringLiteral("address"),
                         QStringLiteral("ul. Długa 5/7\n00-950 Warszawa"));
        extend->SetField(QStringLiteral("ewa"), QStringLiteral("ZAQ"), 1, QStringLiteral("name"),
                         QStringLiteral("Ewa"));
        extend->SetField(QStringLiteral("ewa"), QStringLiteral("ZAQ"), 1, QStringLiteral("surname"),
                         QStringLiteral("Kowalczyk"));
        window->resize(280, 560);
        window->show();
        QWidget* shown = window.get();
        // "list" keeps the main window as the view. The other two views open a properties window,
        // and that window becomes the one watched and pictured.
        if (view == u"properties") {
            zaqContactId contact{sizeof(zaqContactId), nullptr, metaId.c_str(), u"META", 1, 0, 0, nullptr};
            OpenContactProperties(contact, zaqPropertiesEdit, QStringLiteral("%1 - Właściwości").arg(identifier));
            // The window just opened for the meta-contact is taken as the last one the manager
            // holds.
            shown = properties->Windows().back().get();
        } else if (view == u"extra") {
            zaqContactId contact{sizeof(zaqContactId), nullptr, u"ewa", u"ZAQ", 1, 0, 0, nullptr};
            zaqPropertiesRequest request{};
            request.size = sizeof(request);
            request.title = u"ewa - Właściwości";
            request.mode = zaqPropertiesEdit;
            request.pageId = u"ZAQ/Prop/Extra";
            request.flags = 0x27;
            request.contact = &contact;
            shown = properties->OpenWindow(request);
        }
        new QuitWhenHidden(shown);
        QTimer::singleShot(kSettleMs, [&] { whenSettled(shown); });
        result = QApplication::exec();

        // Each manager is destroyed before its global is cleared, in reverse order of creation.
        // The main window goes only after the services that reach its list have been removed.
        extend.reset();
        g_pExtendManager = nullptr;
        meta.reset();
        g_pMetaManager = nullptr;
        unregisterExtraPropertiesPage();
        properties.reset();
        g_pPropertiesManager = nullptr;
        unregisterContactListServices();
        window->DestroyWindow();
        g_pMainWnd = nullptr;
        window.reset();
        g_pGraphManager = nullptr;
        g_pProtocolManager = nullptr;
    }
    // Only now, after every object that used them has been destroyed, are the event and function
    // managers deleted.
    DeleteEventManager();
    DeleteFunctionManager();
    return result;
}

void ReportOwnStatus(int32_t netId, int32_t status, const char16_t* description)
{
    zaqPresence presence{};
    presence.size = sizeof(presence);
    presence.status = status;
    presence.description = description;
    const zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TLEN", netId, zaqEventOwnStatus, zaqPhaseAfter, nullptr};
    g_pFunctionManager->CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event),
                                    reinterpret_cast<zaqLParam>(&presence));
}

void AskForAuthorization(const char16_t* contactId, int32_t netId)
{
    zaqContactId contact{sizeof(zaqContactId), nullptr, contactId, u"TLEN", netId, 0, 0, nullptr};
    g_pFunctionManager->CallService(ZAQ_SERVICE_ASK_FOR_AUTH, reinterpret_cast<zaqWParam>(&contact), 0);
}

// Status choice callback for the protocol's own set-status window. It returns 0 for any choice and
// does nothing else.
zaqResult IgnoreChoice(zaqStatusChoice*, zaqLParam)
{
    return 0;
}

// The status box over the main window's list, the host's and an account's set-status windows and the authorization
// window, for a profile "Jan Kowalski" whose accounts report their own status.
int ShowStatus(const QString& view, const std::function<void(QWidget*)>& whenSettled)
{
    QTemporaryDir folder;
    // Points the per-user data location (`XDG_DATA_HOME`) at the temporary folder for the rest of
    // the process, before the profile manager and its profile exist.
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    DemoRegistry registry;
    g_pProtocolManager = registry.protocols.get();
    const QString programDir = kThemeDir.chopped(QStringLiteral("theme/").size());
    CProfileManager profiles(programDir);
    g_pProfileManager = &profiles;
    CProfileInfo request;
    request.name = QStringLiteral("Jan Kowalski");
    request.flags = CProfileInfo::kCreateInUserRoot;
    // The profile is created, then the profiles are loaded, then index 0 is selected. Loading must
    // follow creation for "Jan Kowalski" to be in the list that is selected from.
    profiles.CreateProfile(request);
    profiles.LoadProfiles();
    profiles.SelectProfile(0);
    // Images are rooted in the selected profile's directory, so the profile must be selected
    // first.
    CGraphManager images(profiles.GetProfileDir(), programDir, [](const QString&, const QString&) {});
    g_pGraphManager = &images;
    loadBuiltinImages(images);
    // Accounts 1 and 2 report status 4 with the same description through the protocol hooks.
    // `SetStatusAll` then gives the host a longer description, and the status box and windows show
    // what these calls have set.
    ReportOwnStatus(1, 4, u"Na spotkaniu, wracam o 15:00");
    ReportOwnStatus(2, 4, u"Na spotkaniu, wracam o 15:00");
    registry.protocols->SetStatusAll(-1, QStringLiteral("Na spotkaniu, wracam o 15:00 - pilne sprawy przez SMS"), 0);

    std::unique_ptr<CZAQDlg> window;
    QWidget* shown = nullptr;
    if (view == u"collapsed" || view == u"expanded") {
        window = std::make_unique<CZAQDlg>();
        g_pMainWnd = window.get();
        window->Create(CZAQDlg::IDD, nullptr);
        CContactCtrl& list = window->ContactList();
        list.Theme().Load(profiles.GetProfileDir(), programDir);
        registerContactListServices([&list] { return &list; });
        AddDemoContacts(folder);
        window->resize(280, 420);
        if (view == u"expanded")
            window->StatusControl().ToggleExpanded();
        window->show();
        shown = window.get();
    } else if (view == u"host") {
        ShowHostStatusWindow();
        // The host's window is reached through the global `g_pWndSetStatus` once
        // `ShowHostStatusWindow` has run.
        shown = g_pWndSetStatus;
    } else if (view == u"protocol") {
        // The six statuses offered are passed with their count, 6. The window is prepared first
        // and then shown for TLEN with net id 1, and is then looked up by that net class and id.
        const int32_t statuses[] = {1, 2, 3, 4, 6, 7};
        const zaqStatusWindow prepare{
            sizeof(zaqStatusWindow), u"Tlen (jan.kowalski) - ustaw stan", statuses, 6, 255, u"TLEN", 1, IgnoreChoice};
        g_pFunctionManager->CallService(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, reinterpret_cast<zaqWParam>(&prepare), 0);
        const zaqStatusWindowShow show{
            sizeof(zaqStatusWindowShow), u"Na spotkaniu, wracam o 15:00", 4, u"TLEN", 1, 1, 1};
        g_pFunctionManager->CallService(ZAQ_SERVICE_STATUS_WINDOW_SHOW, reinterpret_cast<zaqWParam>(&show), 0);
        shown = registry.protocols->GetStatusWindow(QStringLiteral("TLEN"), 1);
    } else if (view == u"authorization") {
        // Two requests arrive from two accounts. Only the first row is checked.
        AskForAuthorization(u"anna.nowak", 1);
        AskForAuthorization(u"marek.zak", 2);
        CWndAuthorization* requests = registry.protocols->GetAuthorizationWindow();
        requests->SetChecked(0, true);
        shown = requests;
    }
    // Any view name other than the five known ones returns 1 without starting the loop.
    if (shown == nullptr)
        return 1;
    new QuitWhenHidden(shown);
    QTimer::singleShot(kSettleMs, [&] { whenSettled(shown); });
    const int result = QApplication::exec();
    if (window != nullptr) {
        unregisterContactListServices();
        window->DestroyWindow();
        g_pMainWnd = nullptr;
        window.reset();
    }
    // Called whatever view was shown, after the main window, if any, has been destroyed.
    DestroyHostStatusWindow();
    g_pGraphManager = nullptr;
    g_pProfileManager = nullptr;
    g_pProtocolManager = nullptr;
    return result;
}

// A conversation window's two halves: the view of the lines and the input control.
class DemoChatWindow : public CWnd
{
public:
    // The window is 560 px wide. The 330 px view and the 90 px input below it add up to its 420 px
    // height.
    static constexpr int kWidth = 560;
    static constexpr int kViewHeight = 330;
    static constexpr int kInputHeight = 90;

    // Both controls are created in `ShowChat` with this window as their parent.
    CWebBrowser* browser = new CWebBrowser;
    CUILexEdit* input = new CUILexEdit;
    std::unique_ptr<CChatViewMenu> menu;

protected:
    // Commands go first to the view's menu. Only an id the menu does not handle reaches the base
    // class.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (menu != nullptr && menu->OnCommand(LOWORD(wParam)))
            return TRUE;
        return CWnd::OnCommand(wParam, lParam);
    }
};

void AddLine(CWebBrowser& browser, const CThemeParser& theme, int kind, const char16_t* text, int64_t time,
             uint32_t flags = zaqMessageReceived | zaqMessageChat)
{
    zaqMessage message{};
    message.contact.contactId = u"anna@tlen.pl";
    message.contact.netClass = u"TLEN";
    message.text = text;
    message.flags = flags;
    message.time = time;
    zaqContactId own{};
    own.contactId = u"jan.kowalski@tlen.pl";
    own.reserved = reinterpret_cast<uintptr_t>(u"Jan Kowalski");
    const bool sent = kind == CThemeParser::kFullSent || kind == CThemeParser::kPartSent;
    AppendViewLine(browser, theme.Format(kind, &message, sent ? &own : nullptr, 1), kConversationScroll);
}

// A right click where the sample's first link shows, as the user makes it.
void RightClickFirstLink(CWebBrowser& browser)
{
    // A position in the browser's own coordinates. It is mapped into whichever child widget
    // receives the input.
    constexpr QPoint kFirstLink(200, 53);
    // The first child with a focus proxy is taken as the widget that takes the view's mouse input.
    // If there is none, nothing is clicked.
    for (QWidget* child : browser.findChildren<QWidget*>()) {
        QWidget* input = child->focusProxy();
        if (input == nullptr)
            continue;
        const QPointF point = input->mapFrom(&browser, kFirstLink);
        QCursor::setPos(input->mapToGlobal(point).toPoint());
        // A press with the right button held, then a release with no button held, as a real right
        // click produces. The pointer is moved there first so the menu opens at that spot.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, point, input->mapToGlobal(point), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(input, &event);
        }
        return;
    }
}

// Chooses what `ShowChat` opens before the picture: spelling suggestions (`None`), the input's
// context menu (`Input`) or the view's context menu (`View`).
enum class ChatMenu
{
    None,
    Input,
    View
};

int ShowChat(const std::function<void(QWidget*)>& whenSettled, ChatMenu shownMenu)
{
    // For example, "/x/theme/" plus ".." cleans to "/x", and the appended slash gives "/x/".
    const QString programDir = QDir::cleanPath(kThemeDir + QStringLiteral("..")) + u'/';
    ThemeSources sources;
    // Every sender is resolved to "Anna Nowak" with an empty second field, whatever the two
    // strings passed in.
    sources.findContact = [](const QString&, const QString&) -> std::optional<ThemeSources::Contact> {
        return ThemeSources::Contact{QStringLiteral("Anna Nowak"), QString()};
    };
    sources.defaultAvatarPath = [] { return kThemeDir + QStringLiteral("defaultAvatar.png"); };
    sources.ownAvatarPath = [] { return kThemeDir + QStringLiteral("logoIcon48.png"); };
    const CThemeParser theme(QStringLiteral("chatTheme.html"), QString(), programDir, sources);
    CImpIDispatch external;
    // The global points at this local only while the window lives. It is cleared after the loop
    // ends.
    g_pImpIDispatch = &external;
    // The spell checker is started before the input control exists and is shut down after the
    // loop.
    initSpellChecker(QStringLiteral("pl_PL"), programDir);

    DemoChatWindow window;
    // The window spans (100, 100) to (660, 520), which is the view's and the input's heights
    // stacked.
    window.Create(
        QString(), QStringLiteral("Rozmowa: Anna Nowak"), 0,
        RECT{100, 100, 100 + DemoChatWindow::kWidth, 100 + DemoChatWindow::kViewHeight + DemoChatWindow::kInputHeight},
        nullptr, 0);
    window.browser->Create(QString(), WS_CHILD | WS_VISIBLE,
                           RECT{0, 0, DemoChatWindow::kWidth, DemoChatWindow::kViewHeight}, &window, 1043);
    // The menu needs both the window and the browser, so it is built after the browser's `Create`.
    window.menu = std::make_unique<CChatViewMenu>(window, *window.browser);
    window.input->Create(WS_CHILD | WS_VISIBLE,
                         RECT{0, DemoChatWindow::kViewHeight, DemoChatWindow::kWidth,
                              DemoChatWindow::kViewHeight + DemoChatWindow::kInputHeight},
                         &window, 1035);
    window.input->InitEditor();

    // The theme's document is loaded before any line is appended, as the lines are added into it.
    StartThemeView(*window.browser, theme.Format(CThemeParser::kDocument, nullptr, nullptr, 1), theme.ThemeFolder());
    // The lines are timed relative to now: 600, 590, 500, 490, 60 and 30 seconds ago.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    AddLine(*window.browser, theme, CThemeParser::kFullReceived, u"Cześć! Masz chwilę?", now - 600);
    AddLine(*window.browser, theme, CThemeParser::kPartReceived,
            u"Zobacz to: http://127.0.0.1/galeria/zdjęcia?album=wakacje&strona=2", now - 590);
    AddLine(*window.browser, theme, CThemeParser::kFullSent, u"Jasne, już patrzę.\nŁadne zdjęcia & widoki :)",
            now - 500, zaqMessageSent | zaqMessageChat);
    AddLine(*window.browser, theme, CThemeParser::kPartSent, u"<b>To</b> nie jest pogrubione, to zwykły tekst.",
            now - 490, zaqMessageSent | zaqMessageChat);
    AddLine(*window.browser, theme, CThemeParser::kInfo, u"Anna Nowak pisze...", now - 60, zaqMessageInfo);
    AddLine(*window.browser, theme, CThemeParser::kWarning, u"Wiadomość nie została dostarczona", now - 30,
            zaqMessageWarning);

    const QString text = QStringLiteral("*Pogrubiony* ^wyżej^ _podkreślony_ http://127.0.0.1/strona i błędnyy wyraz");
    window.input->SetText(text);
    // Styles the whole text at once, from 0 to the end (-1), so the markup is coloured before the
    // window is shown and pictured.
    window.input->Send(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    window.ShowWindow(SW_SHOW);
    window.input->Focus();
    // Scintilla positions count UTF-8 bytes. The prefix up to "bł" holds three two-byte letters
    // (ż, ś and ł), so the position is three more than its character count and falls inside the
    // misspelt word.
    const intptr_t misspelt = text.left(text.indexOf(QStringLiteral("błędnyy")) + 2).toUtf8().size();
    // The caret is moved into the misspelt word before the suggestions are asked for.
    window.input->Send(QsciScintillaBase::SCI_GOTOPOS, misspelt);
    new QuitWhenHidden(&window);
    // After 1500 ms one of the three menus is opened, and the picture follows 300 ms later, or 800
    // ms for the web view's menu. `whenSettled` saves 260 px below the window for these modes, so
    // the popup is taken in.
    QTimer::singleShot(kSettleMs, &window, [&] {
        if (shownMenu == ChatMenu::None) {
            window.input->ShowSuggestions();
            QTimer::singleShot(300, &window, [&] { whenSettled(&window); });
            return;
        }
        if (shownMenu == ChatMenu::View) {
            RightClickFirstLink(*window.browser);
            QTimer::singleShot(800, &window, [&] { whenSettled(&window); });
            return;
        }
        // The menu deletes itself when closed. It is filled for the misspelt position and opened
        // 16 px below that position's point in the editor's viewport.
        auto* menu = new QMenu(&window);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        window.input->FillContextMenu(*menu, misspelt);
        const QPoint at(static_cast<int>(window.input->Send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, misspelt)),
                        static_cast<int>(window.input->Send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, misspelt)) +
                            16);
        menu->popup(window.input->Editor()->viewport()->mapToGlobal(at));
        QTimer::singleShot(300, &window, [&] { whenSettled(&window); });
    });
    const int result = QApplication::exec();
    shutdownSpellChecker();
    g_pImpIDispatch = nullptr;
    return result;
}

// Watchable: about 100 KB a second.
constexpr double kDemoRateBytesPerMs = 100;
constexpr size_t kDemoFileBytes = 2 * 1024 * 1024;
// The screenshot waits until the rate and the time left have been shown.
constexpr int kDownloadSettleMs = 3500;

// Compares the host name literally. `QUrl` gives "::1" without brackets, and a name such as
// "localhost" is refused.
bool IsLoopback(const QUrl& url)
{
    const QString host = url.host();
    return host == u"127.0.0.1" || host == u"::1";
}

int ShowDownload(const QString& address, const QString& file, const std::function<void(QWidget*)>& whenSettled)
{
    std::unique_ptr<LoopbackHttpServer> server;
    QString url = address;
    if (address.startsWith(u'/')) {
        server = std::make_unique<LoopbackHttpServer>();
        std::string sample(kDemoFileBytes, 0);
        // Fills the sample with a repeating pattern of values from 0 to 250. For example, byte 40
        // holds 280 % 251 = 29.
        for (size_t at = 0; at < sample.size(); ++at)
            sample[at] = static_cast<char>(at * 7 % 251);
        server->ServeFile(address.toStdString(), std::move(sample));
        // The server gives back the full address under which it serves that path.
        url = QString::fromStdString(server->Address(address.toStdString()));
    } else if (!IsLoopback(QUrl(address))) {
        qWarning("The demo downloads only from 127.0.0.1 or ::1.");
        return 1;
    }
    CHttpDownloadDlg dialog;
    dialog.m_arrURLs = {url};
    dialog.m_arrFiles = {file};
    dialog.m_strUserAgent = QStringLiteral("Mozilla/5.0 (compatible; ZAQ Update Service 1.0;)");
    dialog.m_dMaxRate = kDemoRateBytesPerMs;
    // The picture is taken only if the dialog is still open after 3.5 s. `whenSettled` then
    // cancels it, so with `--screenshot` the demo returns 1.
    QTimer::singleShot(kDownloadSettleMs, &dialog, [&] {
        if (dialog.isVisible())
            whenSettled(&dialog);
    });
    return dialog.DoModal() == IDOK ? 0 : 1;
}

} // namespace

// The send windows a demo window opens are only recorded; the demo shows one of its own.
class DemoSendWindowHost : public ISendWindowHost
{
public:
    void OpenSendWindow(const zaqContactId*) override {}
    void RemoveSendWindow(CWndMessageSend*) override {}
};

struct DemoMessage
{
    const char16_t* sender;
    const char16_t* subject;
    const char16_t* text;
    int64_t time;
};

int ShowMessages(const QString& view, const std::function<void(QWidget*)>& whenSettled)
{
    DemoRegistry registry;
    g_pProtocolManager = registry.protocols.get();
    DemoSendWindowHost host;
    std::unique_ptr<CDialog> window;
    if (view == QStringLiteral("send")) {
        zaqContactResource resource{sizeof(zaqContactResource), u"domowy", 0, 0, 0, 0};
        const zaqContactId anna{sizeof(zaqContactId), nullptr, u"anna@tlen.pl", u"TLEN", 1, 0, 0, &resource};
        auto send = std::make_unique<CWndMessageSend>(&host, &anna);
        send->Create(CWndMessageSend::IDD);
        send->Subject()->setText(QStringLiteral("Re: Sobota"));
        send->Text()->SetText(QStringLiteral("Pasuje mi o *dziesiątej*, do zobaczenia!\nZabiorę mapę."));
        window = std::move(send);
    } else {
        auto receive = std::make_unique<CWndMessageRecv>(&host);
        receive->Create(CWndMessageRecv::IDD);
        // The three received messages are 3600 s apart, and the last has an empty subject.
        const DemoMessage messages[] = {{u"anna@tlen.pl", u"Sobota",
                                         u"Cześć!\nJedziemy w sobotę nad jezioro? Wyjazd o 9:00 spod dworca.",
                                         1700000000},
                                        {u"piotr@tlen.pl", u"Zdjęcia", u"Wysłałem ci zdjęcia z wycieczki.", 1700003600},
                                        {u"biuro@tlen.pl", u"", u"Przypomnienie o spotkaniu.", 1700007200}};
        for (const DemoMessage& sample : messages) {
            zaqMessage message{};
            message.size = sizeof(zaqMessage);
            message.contact.contactId = sample.sender;
            message.contact.netClass = u"TLEN";
            message.contact.netId = 1;
            message.subject = sample.subject;
            message.text = sample.text;
            message.flags = zaqMessageReceived;
            message.time = sample.time;
            // Messages are added in order. The view shows the first while the other two wait.
            receive->AddMessage(&message);
        }
        window = std::move(receive);
    }
    window->ShowWindow(SW_SHOW);
    new QuitWhenHidden(window.get());
    QTimer::singleShot(kSettleMs, window.get(), [&] { whenSettled(window.get()); });
    const int result = QApplication::exec();
    // The global is cleared before `registry` destroys the protocol manager at the end of this
    // scope.
    g_pProtocolManager = nullptr;
    return result;
}

int main(int argc, char** argv)
{
    // Sets xcb only when the environment has not chosen a platform already.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Runs before the `QApplication` exists, as the web engine's setup needs.
    PrepareWebEngine();
    QApplication application(argc, argv);
    // The program's own style, as zaq has it.
    application.setStyle(new CAppStyle);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption console(QStringLiteral("console"), QStringLiteral("Show the protocol console."));
    const QCommandLineOption warnings(QStringLiteral("warnings"), QStringLiteral("Show the warnings window."));
    const QCommandLineOption about(QStringLiteral("about"), QStringLiteral("Show a plug-in's about box."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save the window as PNG."),
                                        QStringLiteral("file"));
    const QCommandLineOption statesMap(QStringLiteral("statesmap"), QStringLiteral("Show the status map dialog."));
    const QCommandLineOption descMan(QStringLiteral("descman"), QStringLiteral("Show the descriptions dialog."));
    const QCommandLineOption warnCert(QStringLiteral("warn-cert"), QStringLiteral("Show the certificate question."));
    const QCommandLineOption contactList(QStringLiteral("contactlist"), QStringLiteral("Show the contact list."),
                                         QStringLiteral("view"));
    const QCommandLineOption status(QStringLiteral("status"), QStringLiteral("Show the status box or its windows."),
                                    QStringLiteral("view"));
    const QCommandLineOption download(
        QStringLiteral("download"),
        QStringLiteral("Download URL into the FILE given after it, in the download dialog."), QStringLiteral("url"));
    const QCommandLineOption metaView(
        QStringLiteral("meta"), QStringLiteral("Show a meta-contact or a properties window."), QStringLiteral("view"));
    const QCommandLineOption popups(QStringLiteral("popups"), QStringLiteral("Show three popup notifications."));
    const QCommandLineOption trayMenu(QStringLiteral("tray-menu"), QStringLiteral("Show the tray menu."));
    const QCommandLineOption trayTip(QStringLiteral("tray-tip"), QStringLiteral("Show the tray icon's rich tip."));
    const QCommandLineOption chat(QStringLiteral("chat"), QStringLiteral("Show a conversation view and input."));
    const QCommandLineOption chatMenu(QStringLiteral("chat-menu"),
                                      QStringLiteral("Show the input control's context menu too."));
    const QCommandLineOption chatViewMenu(QStringLiteral("chat-view-menu"),
                                          QStringLiteral("Show the conversation view's context menu too."));
    const QCommandLineOption conference(QStringLiteral("conference"), QStringLiteral("Show a conference."));
    const QCommandLineOption messages(QStringLiteral("messages"),
                                      QStringLiteral("Show a single-message window: receive or send."),
                                      QStringLiteral("view"));
    const QCommandLineOption archive(QStringLiteral("archive"), QStringLiteral("Show the archive window."),
                                     QStringLiteral("view"));
    const QCommandLineOption archiveFile(QStringLiteral("archive-file"),
                                         QStringLiteral("Show this archive in the archive window."),
                                         QStringLiteral("file"));
    const QCommandLineOption makeArchive(
        QStringLiteral("make-archive"),
        QStringLiteral("Write an archive of the LINES and CONVERSATIONS given after it into the new file."),
        QStringLiteral("file"));
    parser.addOptions({console,  warnings,   about,    statesMap,   descMan,     warnCert,  contactList,  status,
                       download, popups,     trayMenu, trayTip,     chat,        chatMenu,  chatViewMenu, metaView,
                       messages, conference, archive,  archiveFile, makeArchive, screenshot});
    // `process` handles `--help` and ends the program on options it does not know.
    parser.process(application);

    // Without `--screenshot` nothing happens, and the window stays until the user closes it. With
    // it, the window is saved and then closed in the way its type needs, which ends the demo's
    // loop.
    const std::function<void(QWidget*)> whenSettled = [&](QWidget* window) {
        if (!parser.isSet(screenshot))
            return;
        SaveWindow(window, parser.value(screenshot),
                   parser.isSet(chat) || parser.isSet(chatMenu) || parser.isSet(chatViewMenu) ? 260 : 0);
        // The about branch also requires `--about`, so other dialogs, such as the certificate
        // question, fall through to their own branches.
        if (auto* dialog = dynamic_cast<CDialog*>(window); dialog != nullptr && parser.isSet(about))
            dialog->EndDialog(IDOK);
        else if (auto* question = dynamic_cast<CWndWarnCert*>(window))
            question->EndDialog(CWndWarnCert::IDC_REJECT);
        else if (auto* downloading = dynamic_cast<CHttpDownloadDlg*>(window))
            downloading->SendMessage(WM_COMMAND, IDCANCEL);
        else if (dynamic_cast<CWndProperties*>(window) != nullptr)
            // Quitting would first close the windows, and a properties window turns its close into "&Anuluj".
            QCoreApplication::exit(0);
        else
            QCoreApplication::quit();
    };
    // The first option set in this order wins, so `--console --warnings` shows only the console.
    if (parser.isSet(console))
        return ShowConsole(whenSettled);
    if (parser.isSet(warnings))
        return ShowWarnings(whenSettled);
    if (parser.isSet(about))
        return ShowAbout(whenSettled);
    if (parser.isSet(statesMap))
        return ShowStatesMap(whenSettled);
    if (parser.isSet(descMan))
        return ShowDescMan(whenSettled);
    if (parser.isSet(warnCert))
        return ShowWarnCert(whenSettled);
    if (parser.isSet(contactList))
        return ShowContactList(parser.value(contactList), whenSettled);
    if (parser.isSet(metaView))
        return ShowMeta(parser.value(metaView), whenSettled);
    if (parser.isSet(status))
        return ShowStatus(parser.value(status), whenSettled);
    // Runs only with exactly one positional argument, the target file. Otherwise the checks go on
    // and end at the help.
    if (parser.isSet(download) && parser.positionalArguments().size() == 1)
        return ShowDownload(parser.value(download), parser.positionalArguments().front(), whenSettled);
    // The popup and tray demos take only the picture's path, which is empty without
    // `--screenshot`, and not `whenSettled`.
    if (parser.isSet(popups))
        return ShowPopups(parser.value(screenshot));
    if (parser.isSet(trayMenu) || parser.isSet(trayTip))
        return ShowTray(parser.isSet(trayMenu), parser.value(screenshot));
    if (parser.isSet(chat))
        return ShowChat(whenSettled, ChatMenu::None);
    if (parser.isSet(chatMenu))
        return ShowChat(whenSettled, ChatMenu::Input);
    if (parser.isSet(chatViewMenu))
        return ShowChat(whenSettled, ChatMenu::View);
    if (parser.isSet(messages))
        return ShowMessages(parser.value(messages), whenSettled);
    if (parser.isSet(conference))
        return ShowConference(kThemeDir, whenSettled);
    // Needs exactly two positional arguments, the line count and the conversation count.
    // `toLongLong` turns text that is not a number into 0.
    if (parser.isSet(makeArchive) && parser.positionalArguments().size() == 2) {
        const QStringList sizes = parser.positionalArguments();
        return MakeArchive(parser.value(makeArchive), sizes[0].toLongLong(), sizes[1].toLongLong()) ? 0 : 1;
    }
    // The archive file is empty when `--archive-file` is not given.
    if (parser.isSet(archive))
        return ShowArchive(parser.value(archive), kThemeDir.chopped(QStringLiteral("theme/").size()),
                           parser.value(archiveFile), whenSettled);
    // Reached when no option matched or the positional arguments were wrong. It prints the help
    // and exits with 1.
    parser.showHelp(1);
}
