#include "ZAQDlg.h"

#include "GraphManager.h"
#include "LogSink.h"
#include "MenuBar.h"
#include "MenuEdit.h"
#include "Monitors.h"
#include "PowerBroadcast.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "SettingsStore.h"
#include "sys/Module.h"
#include "zaq/zaqProtocol.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QWindowStateChangeEvent>

CZAQDlg* g_pMainWnd = nullptr;

namespace {

const QString kLocation = QStringLiteral("ZAQ/Loc/MainWND");
constexpr QSize kTemplateSize(300, 500);
constexpr QSize kMinimumSize(200, 300);
constexpr int kUnavailable = 7;
// Icon and callback given, both clicks handled; the tip is named but not marked as given, so none is set.
constexpr uint32_t kOwnTrayFlags = 0x450000F0;

int32_t Setting(const QString& key, int32_t defaultValue)
{
    int32_t value = defaultValue;
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetInt(key, defaultValue, value);
    return value;
}

void RegisterTemplate()
{
    static const bool registered = [] {
        DialogTemplate main;
        main.size = kTemplateSize;
        main.caption = QStringLiteral("ZAQ ");
        main.fontFace = QStringLiteral("Verdana");
        main.fontPoints = 8;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CZAQDlg::IDD, main);
        return true;
    }();
    (void)registered;
}

void LogPower(const QString& text)
{
    CLogSink::WriteLog(QStringLiteral("SESS"), text, 1);
}

} // namespace

CZAQDlg::CZAQDlg() : CDialog(IDD, nullptr), m_pTrayManager(std::make_unique<CTrayManager>(this))
{
    RegisterTemplate();
    OnMessage(CTrayManager::kTrayMessage, [this](WPARAM wParam, LPARAM lParam) {
        return LRESULT(m_pTrayManager->OnTrayMessage(CTrayManager::kTrayMessage, wParam, lParam) ? 1 : 0);
    });
    OnMessage(WM_MENUCOMMAND, [this](WPARAM wParam, LPARAM lParam) { return OnMenuCommand(wParam, lParam); });
    OnMessage(WM_POWERBROADCAST, [this](WPARAM wParam, LPARAM) { return OnPowerBroadcast(wParam); });
    OnMessage(WM_HOTKEY, [this](WPARAM wParam, LPARAM) {
        if (m_nHotKeyAtom != 0 && wParam == m_nHotKeyAtom)
            ToggleVisible();
        return LRESULT(0);
    });
    OnMessage(WM_GETMINMAXINFO, [](WPARAM, LPARAM lParam) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {kMinimumSize.width(), kMinimumSize.height()};
        return LRESULT(0);
    });
}

CZAQDlg::~CZAQDlg() = default;

BOOL CZAQDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    BindKeys();
    if (g_pGraphManager != nullptr) {
        QIcon icon;
        for (const char* name : {"Image/IconMain32", "Image/IconMain16"})
            if (const QPixmap* image = g_pGraphManager->GetBitmap(QLatin1String(name)))
                icon.addPixmap(*image);
        setWindowIcon(icon);
    }
    if (g_pMenuManager != nullptr)
        if (CUIMenu* bar = g_pMenuManager->FindMenu(QStringLiteral("ZAQ/Menu/Main"))) {
            SetMenu(m_hWnd, bar->GetSafeHmenu());
            DrawMenuBar(m_hWnd);
        }
    RegisterRecallKey();
    WatchPowerBroadcast(m_hWnd);
    m_pTrayTooltip = std::make_unique<CTrayTooltip>(this);
    AddTrayIcon();
    PlaceFromSettings();

    QString title = QStringLiteral("%name% @ Quarn");
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetString(QStringLiteral("IF/MainWindowTitle"), title, title);
    SetWindowText(title.replace(QStringLiteral("%name%"),
                                g_pProfileManager != nullptr ? g_pProfileManager->GetProfileName() : QString()));
    ApplyWindowKind();
    return TRUE;
}

// Win+W anywhere on the desktop shows or hides the window; a key another program holds stays unregistered.
void CZAQDlg::RegisterRecallKey()
{
    m_nHotKeyAtom = GlobalAddAtom(QStringLiteral("ZAQ/HK/Recall"));
    if (m_nHotKeyAtom != 0)
        RegisterHotKey(m_hWnd, m_nHotKeyAtom, MOD_WIN, 'W');
}

// Keys of the host's items that act on the contact list's selection.
void CZAQDlg::BindKeys()
{
    if (g_pMenuManager == nullptr || g_pHotKeyManager == nullptr)
        return;
    struct Binding
    {
        const char* menu;
        const char* item;
        UINT key;
        int ctrl;
    };
    const Binding bindings[] = {
        {"ZAQ/Menu/Contact", "ZAQ/Contact/Delete", VK_DELETE, 0},
        {"ZAQ/Menu/Contact", "ZAQ/Contact/Edit", 'E', 1},
        {"ZAQ/Menu/Contact", "ZAQ/Contact/Message", 'M', 1},
        {"ZAQ/Menu/Main/Opt", "ZAQ/Options", 'O', 1},
        {"ZAQ/Menu/Main/Opt", "ZAQ/Console", 'K', 1},
    };
    for (const Binding& binding : bindings) {
        const QString item = QLatin1String(binding.item);
        const int32_t command = g_pMenuManager->GetCommandId(QLatin1String(binding.menu), item);
        if (command != 0)
            g_pHotKeyManager->AddHotKey(m_hWnd, binding.key, binding.ctrl, 0, KeyProc, item, nullptr, command);
    }
}

// The keys act on the contact list's selection, so they pass while the focus is outside the list, and there is no
// list in this window yet.
int CZAQDlg::KeyProc(CHotKeyManager::HotKey*, UINT)
{
    return 0;
}

CRect CZAQDlg::PlacementRect(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<CRect>& monitors)
{
    CRect rect(x, y, x + width, y + height);
    CMonitors::FitRect(&rect, monitors);
    return rect;
}

void CZAQDlg::PlaceFromSettings()
{
    const int32_t x = Setting(QStringLiteral("MW/Pos/X"), 50);
    const int32_t y = Setting(QStringLiteral("MW/Pos/Y"), 50);
    const int32_t width = Setting(QStringLiteral("MW/Pos/W"), 300);
    const int32_t height = Setting(QStringLiteral("MW/Pos/H"), 500);
    CRect rect(x, y, x + width, y + height);
    CMonitors::FitRect(&rect);
    MoveWindow(&rect);
}

// No taskbar button: a tool window that the taskbar skips. Always on top: shown again in place, not activated.
void CZAQDlg::ApplyWindowKind()
{
    const bool noTaskbar = Setting(QStringLiteral("IF/BV/NoTaskbar"), 0) != 0;
    const bool onTop = Setting(QStringLiteral("IF/BV/AlwaysOnTop"), 0) != 0;
    if (!noTaskbar && !onTop)
        return;
    const bool visible = isVisible();
    const QRect frame = geometry();
    if (noTaskbar)
        setWindowFlag(Qt::Tool, true);
    if (onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setGeometry(frame);
    if (visible)
        show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void CZAQDlg::AddTrayIcon()
{
    CTrayIconInfo info{};
    info.size = sizeof(CTrayIconInfo);
    info.flags = kOwnTrayFlags;
    info.id = u"ZAQ/Tray";
    info.tip = u"ZAQ";
    info.iconId = u"ZAQ/Icon/unavailable";
    info.callback = CTrayTooltip::TrayProc;
    info.userData = m_pTrayTooltip.get();
    m_pTrayManager->AddIcon(&info);
}

void CZAQDlg::SaveState()
{
    CTrayIconInfo tray{};
    tray.size = sizeof(CTrayIconInfo);
    tray.id = u"ZAQ/Tray";
    m_pTrayManager->DeleteIcon(&tray);
    if (!isMinimized() && g_pSettingsStore != nullptr) {
        CRect rect;
        GetWindowRect(&rect);
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/X"), rect.left);
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/Y"), rect.top);
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/W"), rect.Width());
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/H"), rect.Height());
    }
    if (m_nHotKeyAtom != 0) {
        UnregisterHotKey(m_hWnd, m_nHotKeyAtom);
        GlobalDeleteAtom(m_nHotKeyAtom);
        m_nHotKeyAtom = 0;
    }
}

void CZAQDlg::ToggleVisible()
{
    if (isVisible()) {
        hide();
        return;
    }
    show();
    raise();
    activateWindow();
}

BOOL CZAQDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto command = static_cast<int32_t>(LOWORD(wParam));
    const int handled =
        g_pMenuManager != nullptr ? g_pMenuManager->ProcessCommand(command, 0, kLocation, m_pendingSelection) : 0;
    m_pendingSelection.clear();
    return handled != 0 ? TRUE : CDialog::OnCommand(wParam, lParam);
}

void CZAQDlg::OnOK() {}

void CZAQDlg::changeEvent(QEvent* event)
{
    CDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() ||
        Setting(QStringLiteral("IF/BV/HideMinimized"), 0) == 0)
        return;
    // Hidden once the minimising is complete: a window shown minimised is made visible after its state changes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isMinimized())
                hide();
        },
        Qt::QueuedConnection);
}

// A command of a menu that reports by position: the menu's data names the list item the command is for.
LRESULT CZAQDlg::OnMenuCommand(WPARAM position, LPARAM menu)
{
    const auto handle = reinterpret_cast<HMENU>(menu);
    const UINT command = GetMenuItemID(handle, static_cast<int>(position));
    MENUINFO info;
    GetMenuInfo(handle, &info);
    MenuSelection selection = m_pendingSelection;
    if (info.dwMenuData != 0)
        selection = {reinterpret_cast<IContactListItem*>(info.dwMenuData)};
    const int result = g_pMenuManager != nullptr
                           ? g_pMenuManager->ProcessCommand(static_cast<int32_t>(command), 0, kLocation, selection)
                           : 0;
    m_pendingSelection.clear();
    return result;
}

LRESULT CZAQDlg::OnPowerBroadcast(WPARAM event)
{
    if (g_pProtocolManager == nullptr)
        return 0;
    switch (event) {
    case PBT_APMSUSPEND:
        LogPower(QStringLiteral("System is entering suspended-animation state, closing connections."));
        m_nStatusBeforeSuspend = g_pProtocolManager->GetOverallStatus();
        g_pProtocolManager->SetStatusAll(kUnavailable, g_pProtocolManager->GetCurrentDescription(), zaqStatusSuspend);
        break;
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMESTANDBY:
        LogPower(QStringLiteral("System awakened."));
        if (Setting(QStringLiteral("Main/ReconnOnResume"), 0) != 0 && m_nStatusBeforeSuspend != kUnavailable) {
            LogPower(QStringLiteral("Resuming ALL connections."));
            g_pProtocolManager->SetStatusAll(m_nStatusBeforeSuspend, g_pProtocolManager->GetCurrentDescription(),
                                             zaqStatusResume);
        }
        break;
    case PBT_APMRESUMEAUTOMATIC:
        LogPower(QStringLiteral("System resuming in critical mode, ups?"));
        break;
    default:
        break;
    }
    return 0;
}
