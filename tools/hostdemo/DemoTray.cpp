/*
 * Shows the tray icon and its menu, or notification pop-ups, over the host's registries, sample
 * accounts and theme images. Then it may grab the whole primary screen to a file before leaving
 * the event loop. TrayDemoHost sets the globals in its constructor and clears them in reverse
 * order in its destructor, so it must outlive every window built on it. ShowTray also installs
 * menu and hot-key managers and wires the protocol registry to the main window's tray and menus.
 * It unwires them before the window is destroyed.
 */
#include "DemoTray.h"

#include "BuiltinImages.h"
#include "DemoProtocols.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "HostMenus.h"
#include "HotKeyManager.h"
#include "MenuManager.h"
#include "ProtocolManager.h"
#include "TrayIconPosition.h"
#include "TraySupport.h"
#include "ZAQDlg.h"

#include "XImage.h"

#include "zaq/zaqNotify.h"
#include "zaq/zaqProtocol.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

constexpr int kSettleMs = 1500;
constexpr int kHoverWaitMs = 1200;
constexpr int kBesideIcon = 40;
const QString kProgramDir = QStringLiteral(ZAQ_DEMO_PROGRAM_DIR);

void SaveScreen(const QString& file)
{
    // An empty name takes no picture; window id 0 grabs the whole screen.
    if (!file.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

// The registries, the sample accounts and the image store with the program's theme.
class TrayDemoHost
{
public:
    TrayDemoHost()
    {
        // The service and event registries come first, because the protocol registry needs them.
        CreateFunctionManager();
        CreateEventManager();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        RegisterDemoAccounts();
        graph = std::make_unique<CGraphManager>(folder.path() + u'/', kProgramDir, nullptr);
        g_pGraphManager = graph.get();
        loadBuiltinImages(*graph);
        LoadTlenIcons();
    }
    ~TrayDemoHost()
    {
        // Torn down in the reverse order of setup, clearing each global before its object goes.
        g_pGraphManager = nullptr;
        graph.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        DeleteEventManager();
        DeleteFunctionManager();
    }

    void SetOwnStatus(int32_t netId, int32_t status, const char16_t* description)
    {
        zaqPresence presence{};
        presence.size = sizeof(zaqPresence);
        presence.status = status;
        presence.description = description;
        // An own-status event in the after phase for the given account, with the presence passed
        // as lParam.
        const zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TLEN",       netId,
                                     zaqEventOwnStatus,        zaqPhaseAfter, nullptr};
        protocols->OnProtocolEvent(&event, reinterpret_cast<zaqLParam>(&presence));
    }

    QTemporaryDir folder;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CGraphManager> graph;

private:
    // The demo's Tlen accounts draw the host's own status images.
    void LoadTlenIcons()
    {
        static const int32_t statuses[] = {7, 2, 3, 4, 5, 6, 1};
        zaqIconSetLoad record{};
        record.size = sizeof(record);
        record.flags = zaqIconSetFromTheme;
        record.statuses = statuses;
        // Kept equal to the length of `statuses`.
        record.statusCount = 7;
        record.placement = 1;
        record.setId = u"TLEN/Icon";
        record.prefix = u"ZAQ";
        graph->LoadIconSet(&record);
    }
};

} // namespace

int ShowPopups(const QString& screenshot)
{
    TrayDemoHost host;
    // Three notices: one with text and a stored image, one with a title only, and one for a
    // contact with status and avatar images.
    CTraySupport support;
    zaqNotify notify{};
    notify.size = sizeof(zaqNotify);
    notify.title = u"Nowa wiadomość od Anny";
    notify.text = u"Cześć! Masz chwilę? Zobacz, co znalazłam.";
    notify.image = u"Image/Message";
    notify.imageKind = zaqNotifyImageStoreId;
    support.ShowStandardNotify(&notify);

    notify.title = u"Połączono z serwerem Tlen";
    // The record is reused, so fields not changed here keep their earlier values.
    notify.text = nullptr;
    notify.image = u"Image/Network";
    support.ShowStandardNotify(&notify);

    const CxImage* status = host.graph->GetImage(QStringLiteral("ZAQ/Icon/available"));
    const CxImage* avatar = host.graph->GetImage(QStringLiteral("Image/DefaultAvatar"));
    zaqContactId contact{};
    contact.contactId = u"marek@tlen.pl";
    contact.netClass = u"TLEN";
    contact.netId = 1;
    support.ShowContactNotify(status, QStringLiteral("Marek Nowak jest dostępny"), avatar, &contact,
                              QStringLiteral("W pracy, odpiszę wieczorem"));

    // Captures by reference; host and support live until exec returns.
    QTimer::singleShot(kSettleMs, [&] {
        SaveScreen(screenshot);
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}

int ShowTray(bool openMenu, const QString& screenshot)
{
    TrayDemoHost host;
    // Sets every account's status first, then each account's own status separately.
    host.protocols->SetStatusAll(4, QStringLiteral("Na spotkaniu, potem w drodze"), 0);
    host.SetOwnStatus(1, 4, u"Idę po kawę <3");
    // An empty description rather than none.
    host.SetOwnStatus(2, 1, u"");
    CMenuManager menus;
    g_pMenuManager = &menus;
    AddHostMenus(menus, {});
    CHotKeyManager hotKeys;
    g_pHotKeyManager = &hotKeys;
    int result = 1;
    {
        CZAQDlg window;
        window.Create(CZAQDlg::IDD, nullptr);
        host.protocols->SetStatusTray(window.TrayManager());
        host.protocols->SetAccountMenus(&menus);
        host.protocols->UpdateTrayStatus();

        QTimer::singleShot(kSettleMs, [&] {
            CRect place;
            CPoint point;
            // Finds the tray icon's rectangle and a point on it, used to place the cursor.
            CTrayIconPosition(&window, 1).GetIconRect(&place, &point);
            if (openMenu) {
                // The menu runs its own loop: the picture is taken inside it.
                QTimer::singleShot(kSettleMs, [&] {
                    SaveScreen(screenshot);
                    if (QWidget* menu = QApplication::activePopupWidget())
                        menu->close();
                    QCoreApplication::exit(0);
                });
                // Beside the icon, so that its tip stays away from the menu.
                QCursor::setPos(place.left - kBesideIcon, point.y);
                // A right-button-up tray message for icon 1 opens the menu.
                window.SendMessage(CTrayManager::kTrayMessage, 1, WM_RBUTTONUP);
                return;
            }
            // Hovering on the icon, so its tip shows before the picture is taken.
            QCursor::setPos(point.x, point.y);
            QTimer::singleShot(kHoverWaitMs, [&] {
                SaveScreen(screenshot);
                QCoreApplication::exit(0);
            });
        });
        result = QApplication::exec();
        // Unwired while the window still exists, before it is saved and destroyed.
        host.protocols->SetStatusTray(nullptr);
        host.protocols->SetAccountMenus(nullptr);
        window.SaveState();
        window.DestroyWindow();
    }
    // Menus are removed only after the window that used them is gone.
    RemoveHostMenus();
    g_pHotKeyManager = nullptr;
    g_pMenuManager = nullptr;
    return result;
}
