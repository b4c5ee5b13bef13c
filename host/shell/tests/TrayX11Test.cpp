// Runs on a real (virtual) X server with an XEmbed tray host (trayer): the main window's icon docks, its clicks
// toggle the window and open the tray menu, and resting the pointer on it shows the rich tip. Popups keep out of the
// way of another client's full-screen window.
#include "GraphManager.h"
#include "HostMenus.h"
#include "HotKeyManager.h"
#include "MenuManager.h"
#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "TrayIconPosition.h"
#include "SettingsStore.h"
#include "TraySupport.h"
#include "ZAQDlg.h"

#include "ForegroundWindow.h"
#include "WaitFor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A second X client that moves and clicks the pointer through XTest.
class Pointer
{
public:
    // Opens its own connection, so fake input is sent independently of Qt's connection.
    Pointer() : m_display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool Open() const { return m_display != nullptr; }
    void MoveTo(const CPoint& point)
    {
        // Screen -1 means the current screen; XSync makes sure the server has the event before the
        // test starts waiting.
        XTestFakeMotionEvent(m_display, -1, point.x, point.y, 0);
        XSync(m_display, False);
    }
    void Click(unsigned button)
    {
        // A press followed by a release, both with no delay.
        XTestFakeButtonEvent(m_display, button, True, 0);
        XTestFakeButtonEvent(m_display, button, False, 0);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

class TrayX11Test : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // Skips before anything is started, which is why TearDown checks menus and the host
        // process before cleaning them up.
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            GTEST_SKIP() << "needs the tray host trayer";
        ASSERT_TRUE(pointer.Open());
        // A 200x32 panel at the top-left edge to dock the icon in.
        host.start(trayer, {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                            "--heighttype", "pixel", "--height", "32"});
        ASSERT_TRUE(host.waitForStarted());
        ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

        // A plain 16x16 image registered as ZAQ/Icon/unavailable before the window is created.
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::darkGreen);
        ASSERT_TRUE(icon.save(folder.filePath("unavailable.png")));
        graph = std::make_unique<CGraphManager>(folder.path() + '/', folder.path() + '/',
                                                [](const QString&, const QString&) {});
        g_pGraphManager = graph.get();
        ASSERT_GE(graph->LoadImageFile(folder.path() + '/', QString(), "unavailable.png", "ZAQ/Icon/unavailable"), 0);
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        menus = std::make_unique<CMenuManager>();
        g_pMenuManager = menus.get();
        AddHostMenus(*menus, {});
        hotKeys = std::make_unique<CHotKeyManager>();
        g_pHotKeyManager = hotKeys.get();
        window = std::make_unique<CZAQDlg>();
        ASSERT_TRUE(window->Create(CZAQDlg::IDD, nullptr));
    }
    void TearDown() override
    {
        window.reset();
        g_pHotKeyManager = nullptr;
        hotKeys.reset();
        if (menus != nullptr)
            RemoveHostMenus();
        g_pMenuManager = nullptr;
        menus.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pGraphManager = nullptr;
        graph.reset();
        // terminate() is only sent when the host was started, and the wait keeps a dying host from
        // overlapping the next test.
        if (host.state() != QProcess::NotRunning) {
            host.terminate();
            host.waitForFinished();
        }
        RegistryFixture::TearDown();
    }

    QTemporaryDir folder;
    Pointer pointer;
    QProcess host;
    std::unique_ptr<CGraphManager> graph;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CHotKeyManager> hotKeys;
    std::unique_ptr<CZAQDlg> window;
};

TEST_F(TrayX11Test, TheIconDocksTogglesTheWindowOpensTheMenuAndShowsTheRichTipOnHover)
{
    const CTrayIconPosition position(window.get(), 1);
    CRect place;
    // GetIconRect returns 1 once the icon has a place on screen.
    ASSERT_TRUE(WaitFor([&] { return position.GetIconRect(&place, nullptr) == 1; })) << "the icon never docked";
    // The tray host lays its icons out once more after embedding them.
    WaitFor([] { return false; }, 500);
    ASSERT_EQ(position.GetIconRect(&place, nullptr), 1);
    const CPoint centre((place.left + place.right) / 2, (place.top + place.bottom) / 2);

    window->hide();
    pointer.MoveTo(centre);
    // Left clicks on the icon show the hidden window and then hide it again.
    pointer.Click(1);
    EXPECT_TRUE(WaitFor([&] { return window->isVisible(); }));
    pointer.Click(1);
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));

    // The menu runs its own loop until it closes; a timer inside that loop notes and closes it.
    QWidget* opened = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = popup;
            popup->close();
        }
    });
    closer.start(50);
    // Button 3 is the right button, which must open the menu named ZAQ/Menu/TrayMenu.
    pointer.Click(3);
    EXPECT_TRUE(WaitFor([&] { return opened != nullptr; }));
    closer.stop();
    EXPECT_EQ(opened, menus->FindMenu("ZAQ/Menu/TrayMenu")->GetSafeHmenu());

    CUIToolTip& tip = window->TrayTooltip()->ToolTip();
    // A one-pixel move over the icon starts the hover, and moving 300 pixels past the icon ends
    // it.
    pointer.MoveTo(CPoint(centre.x + 1, centre.y));
    EXPECT_TRUE(WaitFor([&] { return tip.IsVisible() != FALSE; }));
    pointer.MoveTo(CPoint(place.right + 300, place.bottom + 300));
    EXPECT_TRUE(WaitFor([&] { return tip.IsVisible() == FALSE; }));
}

// Another client's window, made the desktop's active one as a window manager would announce it.
class ActiveWindow
{
public:
    ActiveWindow(int x, int y, unsigned width, unsigned height) : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            return;
        const Window root = DefaultRootWindow(m_display);
        XSetWindowAttributes attributes{};
        // override_redirect keeps the window manager from moving or framing it, so its geometry
        // stays exactly as asked.
        attributes.override_redirect = True;
        m_window = XCreateWindow(m_display, root, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &attributes);
        XMapWindow(m_display, m_window);
        const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
        // Publishes the window as _NET_ACTIVE_WINDOW on the root, which is where
        // GetForegroundWindowRect looks.
        XChangeProperty(m_display, root, active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&m_window), 1);
        XSync(m_display, False);
    }
    ~ActiveWindow()
    {
        if (m_display == nullptr)
            return;
        // The property is removed before the window is destroyed, so no later reader finds an id
        // that is gone.
        XDeleteProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False));
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

private:
    Display* m_display;
    Window m_window = 0;
};

// No fixture here, so the function and event managers and the settings store are set up and torn
// down by hand, with the support object scoped to end before them.
TEST(FullScreenX11Test, TheActiveWindowOfAnotherClientCoveringTheScreenSuppressesPopupsAskedNotToShowOverIt)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server";
    CreateFunctionManager();
    CreateEventManager();
    QTemporaryDir folder;
    CSettingsStore store(folder.filePath("zaq.config"));
    g_pSettingsStore = &store;
    store.SetInt("IF/TN/NoInFullScreen", 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        CTraySupport support;
        zaqNotify notify{};
        notify.size = sizeof(zaqNotify);
        notify.title = u"Pełny ekran";
        {
            const ActiveWindow small(10, 20, 300, 200);
            RECT rect{};
            // A small active window is reported with its exact rect and does not suppress popups.
            ASSERT_TRUE(GetForegroundWindowRect(&rect));
            EXPECT_EQ(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                      QRect(10, 20, 300, 200));
            EXPECT_EQ(support.ShowStandardNotify(&notify), 1);
        }
        {
            const ActiveWindow full(0, 0, static_cast<unsigned>(screen.width()),
                                    static_cast<unsigned>(screen.height()));
            // A window covering the whole screen suppresses the popup until
            // ZAQ_NOTIFY_EVEN_IN_FULL_SCREEN is set.
            EXPECT_EQ(support.ShowStandardNotify(&notify), 0);
            notify.flags = ZAQ_NOTIFY_EVEN_IN_FULL_SCREEN;
            EXPECT_EQ(support.ShowStandardNotify(&notify), 1);
        }
        RECT none{};
        // With both windows destroyed and the property deleted, there is no active window to
        // report.
        EXPECT_FALSE(GetForegroundWindowRect(&none));
    }
    g_pSettingsStore = nullptr;
    DeleteEventManager();
    DeleteFunctionManager();
}

} // namespace
