// Runs on a real (virtual) X server: the system-wide key Win+W pressed through XTest, and a grab held by another
// client.
#include "GlobalHotKey.h"
#include "HotKeyManager.h"
#include "MenuManager.h"
#include "RegistryFixture.h"
#include "ZAQDlg.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A second X client of the test: it presses keys through XTest and may hold grabs of its own.
class OtherClient
{
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }

    bool Open() const { return m_display != nullptr; }
    void PressSuperW()
    {
        const KeyCode super = XKeysymToKeycode(m_display, XK_Super_L);
        const KeyCode w = XKeysymToKeycode(m_display, XK_w);
        XTestFakeKeyEvent(m_display, super, True, 0);
        XTestFakeKeyEvent(m_display, w, True, 0);
        XTestFakeKeyEvent(m_display, w, False, 0);
        XTestFakeKeyEvent(m_display, super, False, 0);
        XSync(m_display, False);
    }
    // Whether this client gets Super+W with the extra modifiers (another client's grab of the same makes it fail).
    bool GrabSuperW(unsigned extraModifiers = 0)
    {
        s_refused = false;
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
            s_refused = s_refused || error->error_code == BadAccess;
            return 0;
        });
        XGrabKey(m_display, XKeysymToKeycode(m_display, XK_w), Mod4Mask | extraModifiers, DefaultRootWindow(m_display),
                 True, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return !s_refused;
    }

private:
    static inline bool s_refused = false;
    Display* m_display;
};

class RecallKeyTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(other.Open());
        menus = std::make_unique<CMenuManager>();
        g_pMenuManager = menus.get();
        hotKeys = std::make_unique<CHotKeyManager>();
        g_pHotKeyManager = hotKeys.get();
    }
    void TearDown() override
    {
        if (window != nullptr)
            window->SaveState();
        window.reset();
        g_pHotKeyManager = nullptr;
        hotKeys.reset();
        g_pMenuManager = nullptr;
        menus.reset();
        RegistryFixture::TearDown();
    }

    OtherClient other;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CHotKeyManager> hotKeys;
    std::unique_ptr<CZAQDlg> window;
};

TEST_F(RecallKeyTest, SuperWHidesAVisibleMainWindowAndShowsItAgain)
{
    window = std::make_unique<CZAQDlg>();
    ASSERT_TRUE(window->Create(CZAQDlg::IDD, nullptr));
    window->show();
    ASSERT_TRUE(WaitFor([this] { return window->isVisible(); }));

    other.PressSuperW();
    EXPECT_TRUE(WaitFor([this] { return !window->isVisible(); }));
    other.PressSuperW();
    EXPECT_TRUE(WaitFor([this] { return window->isVisible(); }));

    // Once saved, the key is released: pressing it changes nothing.
    window->SaveState();
    other.PressSuperW();
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RecallKeyTest, AKeyAnotherClientHoldsStaysUnregisteredAndTheProgramGoesOn)
{
    ASSERT_TRUE(other.GrabSuperW());
    window = std::make_unique<CZAQDlg>();
    ASSERT_TRUE(window->Create(CZAQDlg::IDD, nullptr));
    window->show();
    EXPECT_EQ(RegisterHotKey(window->m_hWnd, 1, MOD_WIN, 'W'), FALSE);
    // The variants with Caps Lock and Num Lock that were granted before the refusal are given back.
    EXPECT_TRUE(other.GrabSuperW(LockMask));
    EXPECT_TRUE(other.GrabSuperW(Mod2Mask));
    EXPECT_TRUE(other.GrabSuperW(LockMask | Mod2Mask));
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window->isVisible());
}

TEST(GlobalAtomTest, NamesGiveTheSameAtomUntilTheirLastReferenceGoes)
{
    const ATOM first = GlobalAddAtom("Test/Atom");
    EXPECT_GE(first, 0xC000);
    EXPECT_EQ(GlobalAddAtom("Test/Atom"), first);
    EXPECT_NE(GlobalAddAtom("Test/Other"), first);
    EXPECT_EQ(GlobalAddAtom(""), 0);
    EXPECT_EQ(GlobalDeleteAtom(first), 0);
    EXPECT_EQ(GlobalDeleteAtom(first), 0);
    EXPECT_EQ(GlobalDeleteAtom(first), first) << "already gone";
}

} // namespace
