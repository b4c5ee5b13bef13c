/*
 * Runs the main window. The constructor hooks the tray, menu-command, power, hot-key and
 * minimum-size messages. OnInitDialog then builds the status box, contact list, menu bar, tray
 * icon and hint tool-tip, and places the window from the settings. Right clicks and bound keys
 * store the chosen list items in m_pendingSelection. OnCommand or OnMenuCommand hands the next
 * command to the menu registry with that selection and then clears it. SaveState removes the tray
 * icon, stores the position and releases the system-wide key that OnInitDialog set up.
 */
#include "ZAQDlg.h"

#include "FunctionManager.h"
#include "GraphManager.h"
#include "LogSink.h"
#include "MenuBar.h"
#include "MenuEdit.h"
#include "MessageRouter.h"
#include "Monitors.h"
#include "PowerBroadcast.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "SettingsStore.h"
#include "UiSettings.h"
#include "sys/Module.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqProtocol.h"

#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QWindowStateChangeEvent>

// KeyProc is static, so it reaches the window only through this pointer and does nothing while it
// is null.
CZAQDlg* g_pMainWnd = nullptr;

namespace {

// Passed as the location with every menu built here and every command routed to the registry.
const QString kLocation = QStringLiteral("ZAQ/Loc/MainWND");
constexpr QSize kTemplateSize(300, 500);
constexpr QSize kMinimumSize(200, 300);
// The status used while suspended, and the marker for "nothing to resume"; m_nStatusBeforeSuspend
// starts at the same 7.
constexpr int kUnavailable = 7;
constexpr UINT kContactListId = 1003;
constexpr UINT kStatusControlId = 1017;
constexpr UINT kStatusToolId = 4097;
// Thirty seconds before the hint tool-tip pops away on its own.
constexpr UINT kHintDisplayMs = 30000;
constexpr COLORREF kTipBackground = 0xFAFAFA;
constexpr COLORREF kTipBorder = 0xAAAAAA;

// Copies the node pointers into a MenuSelection, keeping the selection's order.
MenuSelection AsMenuSelection(const std::vector<CTreeNode*>& items)
{
    return MenuSelection(items.begin(), items.end());
}
// Icon and callback given, both clicks handled; the tip is named but not marked as given, so none is set.
constexpr uint32_t kOwnTrayFlags = 0x450000F0;

// Supplies the layout that RegisterDialogTemplateOnce registers for IDD; its size matches the
// default placement in PlaceFromSettings.
DialogTemplate Template()
{
    return {.size = kTemplateSize,
            .caption = QStringLiteral("ZAQ "),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8};
}

void LogPower(const QString& text)
{
    CLogSink::WriteLog(QStringLiteral("SESS"), text, 1);
}

} // namespace

// Handlers are bound by message number before the window exists. The tray message is answered 1
// when the tray manager reports it handled and 0 otherwise.
CZAQDlg::CZAQDlg() : CDialog(IDD, nullptr), m_pTrayManager(std::make_unique<CTrayManager>(this))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    OnMessage(CTrayManager::kTrayMessage, [this](WPARAM wParam, LPARAM lParam) {
        return LRESULT(m_pTrayManager->OnTrayMessage(CTrayManager::kTrayMessage, wParam, lParam) ? 1 : 0);
    });
    OnMessage(WM_MENUCOMMAND, [this](WPARAM wParam, LPARAM lParam) { return OnMenuCommand(wParam, lParam); });
    OnMessage(WM_POWERBROADCAST, [this](WPARAM wParam, LPARAM) { return OnPowerBroadcast(wParam); });
    OnMessage(WM_HOTKEY, [this](WPARAM wParam, LPARAM) {
        // A zero atom means registration failed or SaveState already released the key, so a
        // WM_HOTKEY carrying id 0 is ignored.
        if (m_nHotKeyAtom != 0 && wParam == m_nHotKeyAtom)
            ToggleVisible();
        return LRESULT(0);
    });
    OnMessage(WM_GETMINMAXINFO, [](WPARAM, LPARAM lParam) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Stops the user from dragging the window below 200 by 300; the maximum sizes stay as the
        // system filled them.
        info->ptMinTrackSize = {kMinimumSize.width(), kMinimumSize.height()};
        return LRESULT(0);
    });
}

CZAQDlg::~CZAQDlg() = default;

BOOL CZAQDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    BindKeys();
    SetUpStatusControl();
    if (g_pGraphManager != nullptr) {
        QIcon icon;
        // Both sizes go into one icon so Qt can pick the 32 or 16 pixel image; a missing bitmap is
        // skipped.
        for (const char* name : {"Image/IconMain32", "Image/IconMain16"})
            if (const QPixmap* image = g_pGraphManager->GetBitmap(QLatin1String(name)))
                icon.addPixmap(*image);
        setWindowIcon(icon);
    }
    SetUpContactList();
    if (g_pMenuManager != nullptr)
        if (CUIMenu* bar = g_pMenuManager->FindMenu(QStringLiteral("ZAQ/Menu/Main"))) {
            // The bar comes from the menu registry; without that menu, the window has no menu bar.
            SetMenu(m_hWnd, bar->GetSafeHmenu());
            DrawMenuBar(m_hWnd);
        }
    RegisterRecallKey();
    WatchPowerBroadcast(m_hWnd);
    // The tray tool-tip must exist before AddTrayIcon, which stores its pointer as the icon's user
    // data. The menu bar is attached before the layout, so GetMenuBarHeight counts it.
    m_pTrayTooltip = std::make_unique<CTrayTooltip>(this);
    AddTrayIcon();
    // PlaceFromSettings moves the window, then LayOutChildren sizes the children for the placed
    // client area.
    PlaceFromSettings();
    LayOutChildren();
    if (g_pGraphManager != nullptr) {
        m_wndContactList.SetLogoImage(g_pGraphManager->GetImage(QStringLiteral("Image/IconMain48")));
        m_wndContactList.SetBackgroundImage(g_pGraphManager->GetImage(QStringLiteral("Image/Background")));
    }
    SetUpHintToolTip();
    // Clicks reach OnContactListNotify with the current selection; the window, icon set and
    // message parameters are not used.
    m_wndContactList.SetNotifyCallback([this](std::vector<CTreeNode*>& selection, CWnd*, UINT message, CIconSet*,
                                              WPARAM, LPARAM) { OnContactListNotify(selection, message); });
    // Each item the list reports through this listener is erased from the pending selection, so it
    // no longer reaches the next command.
    m_wndContactList.SetItemListener(
        [this](CTreeNode* item) { std::erase(m_pendingSelection, static_cast<IContactListItem*>(item)); });

    // The settings may replace this template. %name% becomes the profile name, or nothing when
    // there is no profile manager; for example, a profile "home" gives "home @ Quarn".
    QString title = QStringLiteral("%name% @ Quarn");
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetString(QStringLiteral("IF/MainWindowTitle"), title, title);
    SetWindowText(title.replace(QStringLiteral("%name%"),
                                g_pProfileManager != nullptr ? g_pProfileManager->GetProfileName() : QString()));
    ApplyWindowKind();
    m_wndContactList.LoadTheme();
    return TRUE;
}

// The status box across the top: its theme, the user-interface font, and collapsed once.
void CZAQDlg::SetUpStatusControl()
{
    CRect client;
    GetClientRect(&client);
    // Made at its expanded height across the current client width; LayOutChildren later moves it
    // under the menu bar at whatever height it has by then.
    m_wndStatusCtrl.Create(CRect(0, 0, client.Width(), CStatusCtrl::kExpandedHeight), this, kStatusControlId);
    // The registry's status pop-up opens at the given screen point. This window owns it, so its
    // commands arrive here as WM_COMMAND.
    m_wndStatusCtrl.SetMenuOpener([this](const QPoint& at) {
        if (g_pMenuManager == nullptr)
            return;
        if (CUIMenu* menu = g_pMenuManager->FindMenu(QStringLiteral("ZAQ/Menu/Main/States")))
            menu->TrackPopupMenu(TPM_LEFTALIGN, at.x(), at.y(), m_hWnd);
    });
    m_wndStatusCtrl.SetCollapsedFocus(&m_wndContactList);
    m_wndStatusCtrl.LoadTheme();
    m_wndStatusCtrl.SetFont(g_UiSettings.font, g_UiSettings.fontSize);
    m_wndStatusCtrl.ToggleExpanded();
}

// The list below the window's top, its look from the user-interface settings, and the saved state of its groups.
void CZAQDlg::SetUpContactList()
{
    CRect client;
    GetClientRect(&client);
    // Created over the whole client area; LayOutChildren sets its real place.
    m_wndContactList.Create(client, this, kContactListId);
    ApplyUiSettings();
    m_wndContactList.LoadGroupState();
}

void CZAQDlg::ApplyUiSettings()
{
    m_wndContactList.SetDisplayOptions(CContactCtrl::DisplayFlagsOf(g_UiSettings), g_UiSettings.descLimit);
    m_wndContactList.SetTextFont(g_UiSettings.fontSize, false, false, g_UiSettings.font, g_UiSettings.antiAlias);
}

void CZAQDlg::SetUpHintToolTip()
{
    // The tool-tip asks for its text through WM_NOTIFY instead of holding it: notification is on,
    // and both tools are added with empty text.
    m_hintToolTip.Create(this);
    m_hintToolTip.SetNotify(TRUE);
    m_hintToolTip.SetBehaviour(TipBehaveMultiShow);
    m_hintToolTip.SetColorBk(kTipBackground);
    m_hintToolTip.SetBorder(kTipBorder, 1, 1);
    m_hintToolTip.SetDelayTime(TipDelayAutoPop, kHintDisplayMs);
    // The list uses its control id as its tool id. The status box uses 4097, which OnHintNeedText
    // answers with empty text.
    m_hintToolTip.AddTool(&m_wndContactList, QString(), nullptr, kContactListId);
    m_hintToolTip.AddTool(&m_wndStatusCtrl, QString(), nullptr, kStatusToolId);
    OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) {
        auto* notice = reinterpret_cast<NMTIPDISPLAY*>(lParam);
        // The tray's tool-tip tells this window too; its text is its own.
        if (notice == nullptr || notice->header.hwndFrom != static_cast<HWND>(&m_hintToolTip) ||
            notice->header.code != TIPN_DISPLAY || notice->tool == nullptr)
            return LRESULT(0);
        // Falls back to the cursor position when the notice carries no point.
        const QPoint at = notice->point != nullptr ? QPoint(notice->point->x, notice->point->y) : QCursor::pos();
        // The text written into the tool here is what the tool-tip then shows.
        notice->tool->text = OnHintNeedText(notice->tool->toolId, at);
        return LRESULT(0);
    });
}

void CZAQDlg::ReleaseHintImages()
{
    // Images added for the previous hint are removed before a new hint is built, so the tool-tip
    // holds only the images of the hint it shows.
    for (const CUIToolTip::ImageHandle handle : m_hintImages)
        m_hintToolTip.RemoveImage(handle);
    m_hintImages.clear();
}

QString CZAQDlg::OnHintNeedText(UINT toolId, const QPoint& screenPoint)
{
    ReleaseHintImages();
    if (toolId != kContactListId)
        return QString();
    // BuildHint takes list-local coordinates and a callback. The callback registers each image the
    // hint embeds with the tool-tip and returns its handle as a number; the handle is also
    // recorded so the next hint releases it.
    const QPoint point = m_wndContactList.mapFromGlobal(screenPoint);
    return m_wndContactList.BuildHint(point, [this](const CxImage* image) -> uint64_t {
        const CUIToolTip::ImageHandle handle = m_hintToolTip.AddImage(image);
        m_hintImages.push_back(handle);
        return static_cast<uint64_t>(handle);
    });
}

// The list's clicks: a double click opens the chat of a contact (or runs the icon under the pointer), a right click
// shows the menu of the first selected item's kind.
void CZAQDlg::OnContactListNotify(std::vector<CTreeNode*>& selection, UINT message)
{
    // A new click drops any selection left from an earlier menu, and menus built for that earlier
    // menu are destroyed before a new one is built.
    m_pendingSelection.clear();
    if (g_pMenuManager != nullptr)
        g_pMenuManager->DestroyBuiltMenus();
    if (selection.empty())
        return;
    if (message == WM_LBUTTONDBLCLK) {
        // With exactly one item selected, an icon under the pointer that accepts activation takes
        // the double click instead of a chat opening.
        if (selection.size() == 1 && ActivateIconAt(selection.front()))
            return;
        CTreeNode* item = selection.front();
        if (item->kind != IContactListItem::kContact && item->kind != IContactListItem::kMetaContact)
            return;
        // The chat service is named per network: a netClass "X" with netId 3 gives
        // "X/3/PFInitChat". When no such service exists, the message router opens the chat
        // instead.
        const QString service =
            QStringLiteral("%1/%2/PFInitChat").arg(item->contact.netClass, QString::number(item->contact.netId));
        const std::u16string name = service.toStdU16String();
        zaqContactId contact{};
        item->contact.AsContactId(contact);
        // The contact id is a local, so the pointer passed to the service is valid only during the
        // call.
        if (g_pFunctionManager != nullptr && g_pFunctionManager->ServiceExists(name) != 0)
            g_pFunctionManager->CallService(name, reinterpret_cast<zaqWParam>(&contact),
                                            reinterpret_cast<zaqLParam>(item));
        else if (g_pMessageRouter != nullptr)
            g_pMessageRouter->OpenChat(&contact, item);
    } else if (message == WM_RBUTTONUP) {
        ShowItemMenu(selection);
    }
}

bool CZAQDlg::ActivateIconAt(CTreeNode* item)
{
    // The pointer position is mapped into list coordinates to find the icon under it; an icon
    // without a prepare callback cannot be activated.
    CIconSet* icon = CContactCtrl::IconAt(item, m_wndContactList.mapFromGlobal(QCursor::pos()));
    if (icon == nullptr || icon->prepare == nullptr)
        return false;
    const std::u16string name = icon->name.toStdU16String();
    zaqContactId contact{};
    item->contact.AsContactId(contact);
    // The request points into name and contact, which stay alive until prepare returns; a nonzero
    // answer means the icon took the click.
    zaqHintRequest request{sizeof(zaqHintRequest), zaqIconPrepareActivate, name.c_str(), &contact, nullptr};
    return icon->prepare(&request, 0) != 0;
}

void CZAQDlg::ShowItemMenu(std::vector<CTreeNode*>& selection)
{
    if (g_pMenuManager == nullptr)
        return;
    QString path;
    // Only the first item's kind picks the menu. A selection led by anything other than a contact,
    // meta-contact or group gets no menu.
    switch (selection.front()->kind) {
    case IContactListItem::kContact:
        path = QStringLiteral("ZAQ/Menu/Contact");
        break;
    case IContactListItem::kMetaContact:
        path = QStringLiteral("ZAQ/Menu/MContact");
        break;
    case IContactListItem::kGroup:
        path = QStringLiteral("ZAQ/Menu/Group");
        break;
    default:
        return;
    }
    const MenuSelection items = AsMenuSelection(selection);
    CUIMenu* menu = g_pMenuManager->BuildMenu(path, kLocation, 0, items);
    if (menu == nullptr)
        return;
    // Stored only once the menu exists, so the command it sends is routed with these items. A
    // failed build leaves the selection empty, as OnContactListNotify left it.
    m_pendingSelection = items;
    const QPoint at = QCursor::pos();
    // Opened at the pointer; the right button can also choose items.
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), m_hWnd);
}

void CZAQDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    LayOutChildren();
}

// Below the menu bar, which lies over the top of the client area: the status box at its own height across the
// width, and the list filling the rest.
void CZAQDlg::LayOutChildren()
{
    // Skipped while minimised and before the list exists; OnSize can arrive in either state.
    if (isMinimized() || m_wndContactList.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    int top = GetMenuBarHeight(m_hWnd);
    if (m_wndStatusCtrl.GetSafeHwnd() != nullptr) {
        m_wndStatusCtrl.MoveWindow(0, top, client.Width(), m_wndStatusCtrl.height());
        m_wndStatusCtrl.Invalidate();
        top += m_wndStatusCtrl.height();
    }
    // The height is clamped at 0 when the menu bar and status box are taller than the client area.
    // For example, a client height of 100 with top 20 + 120 gives 0, not -40.
    m_wndContactList.MoveWindow(0, top, client.Width(), std::max(client.Height() - top, 0));
    m_wndContactList.Invalidate();
}

// The hint tool-tip follows the pointer through the input of the window and its children.
BOOL CZAQDlg::PreTranslateMessage(MSG* msg)
{
    m_hintToolTip.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

void CZAQDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // Activation hands the keyboard focus to the list, which the bound keys need in order to act.
    if (state != WA_INACTIVE && m_wndContactList.GetSafeHwnd() != nullptr)
        m_wndContactList.SetFocus();
}

// Win+W anywhere on the desktop shows or hides the window; a key another program holds stays unregistered.
void CZAQDlg::RegisterRecallKey()
{
    // A global atom gives a unique hot-key id. SaveState releases both the key and the atom.
    m_nHotKeyAtom = GlobalAddAtom(QStringLiteral("ZAQ/HK/Recall"));
    if (m_nHotKeyAtom != 0)
        RegisterHotKey(m_hWnd, m_nHotKeyAtom, MOD_WIN, 'W');
}

// Keys of the host's items that act on the contact list's selection.
void CZAQDlg::BindKeys()
{
    // Without either manager, no keys are bound at all.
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
        // An item the registry does not know gives command 0 and is skipped.
        if (command != 0)
            g_pHotKeyManager->AddHotKey(m_hWnd, binding.key, binding.ctrl, 0, KeyProc, item, nullptr, command);
    }
}

// The keys act on the contact list's selection: they pass while the focus is outside the list.
int CZAQDlg::KeyProc(CHotKeyManager::HotKey*, UINT)
{
    if (g_pMainWnd == nullptr)
        return 0;
    CContactCtrl& list = g_pMainWnd->m_wndContactList;
    const QWidget* focus = GetFocus();
    // Returning 0 lets the key pass on as ordinary input.
    if (focus == nullptr || (focus != &list && !list.isAncestorOf(focus)))
        return 0;
    std::vector<CTreeNode*> selected;
    list.GetSelectedItems(selected);
    // The list's selection is stored for OnCommand, which routes the bound command with it and
    // then clears it.
    g_pMainWnd->m_pendingSelection = AsMenuSelection(selected);
    return 1;
}

CRect CZAQDlg::PlacementRect(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<CRect>& monitors)
{
    // Works like the start-up placement, but among given rectangles; when no nearest one is found,
    // the rectangle comes back as given.
    CRect rect(x, y, x + width, y + height);
    CMonitors::FitRect(&rect, monitors);
    return rect;
}

void CZAQDlg::PlaceFromSettings()
{
    // The defaults give a 300 by 500 window at 50,50, the same size as the template.
    const int32_t x = ReadIntSetting(QStringLiteral("MW/Pos/X"), 50);
    const int32_t y = ReadIntSetting(QStringLiteral("MW/Pos/Y"), 50);
    const int32_t width = ReadIntSetting(QStringLiteral("MW/Pos/W"), 300);
    const int32_t height = ReadIntSetting(QStringLiteral("MW/Pos/H"), 500);
    CRect rect(x, y, x + width, y + height);
    // Fitted to the nearest real monitor so that a saved position beyond every display still lands
    // on screen; if that monitor's rectangle reads empty, the stored one is kept.
    CMonitors::FitRect(&rect);
    MoveWindow(&rect);
}

// No taskbar button: a tool window that the taskbar skips. Always on top: shown again in place, not activated.
void CZAQDlg::ApplyWindowKind()
{
    const bool noTaskbar = ReadIntSetting(QStringLiteral("IF/BV/NoTaskbar"), 0) != 0;
    const bool onTop = ReadIntSetting(QStringLiteral("IF/BV/AlwaysOnTop"), 0) != 0;
    if (!noTaskbar && !onTop)
        return;
    // Changing these window flags makes Qt hide the window, so its visibility and geometry are
    // saved first and restored afterwards. Showing it again without activation keeps it from
    // taking the focus.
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

// The icon starts as the unavailable one. TrayProc receives the window's tray tool-tip as its user
// data.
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
    // Only the size and id are needed to find the icon to delete.
    CTrayIconInfo tray{};
    tray.size = sizeof(CTrayIconInfo);
    tray.id = u"ZAQ/Tray";
    m_pTrayManager->DeleteIcon(&tray);
    // A minimised window's rectangle is not its normal one, so nothing is stored then and the
    // previous position stays.
    if (!isMinimized() && g_pSettingsStore != nullptr) {
        CRect rect;
        GetWindowRect(&rect);
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/X"), rect.left);
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/Y"), rect.top);
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/W"), rect.Width());
        g_pSettingsStore->SetInt(QStringLiteral("MW/Pos/H"), rect.Height());
    }
    m_wndContactList.SaveGroupState();
    // Resetting the atom to 0 makes the WM_HOTKEY handler ignore any late key, and stops a second
    // call from releasing the key again.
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
    // Only the low word, the command id, goes to the registry; commands it does not handle fall to
    // the dialog's default handling. The pending selection is used once and cleared in either
    // case.
    const auto command = static_cast<int32_t>(LOWORD(wParam));
    const int handled =
        g_pMenuManager != nullptr ? g_pMenuManager->ProcessCommand(command, 0, kLocation, m_pendingSelection) : 0;
    m_pendingSelection.clear();
    return handled != 0 ? TRUE : CDialog::OnCommand(wParam, lParam);
}

// Overridden empty, so the base class's OK handling never runs for this window.
void CZAQDlg::OnOK() {}

void CZAQDlg::changeEvent(QEvent* event)
{
    CDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() ||
        ReadIntSetting(QStringLiteral("IF/BV/HideMinimized"), 0) == 0)
        return;
    // Hidden once the minimising is complete: a window shown minimised is made visible after its state changes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again when the queued call runs, because the window may have been restored
            // in the meantime.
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
    // With no menu data, the selection from the last click or key is used; either way it is
    // cleared afterwards.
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
        // The status before suspending is remembered so the resume can restore it; the current
        // description is kept through both changes.
        m_nStatusBeforeSuspend = g_pProtocolManager->GetOverallStatus();
        g_pProtocolManager->SetStatusAll(kUnavailable, g_pProtocolManager->GetCurrentDescription(), zaqStatusSuspend);
        break;
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMESTANDBY:
        LogPower(QStringLiteral("System awakened."));
        // Reconnecting needs the setting and a remembered status other than 7. For example, a
        // machine suspended while unavailable stays unavailable on waking.
        if (ReadIntSetting(QStringLiteral("Main/ReconnOnResume"), 0) != 0 && m_nStatusBeforeSuspend != kUnavailable) {
            LogPower(QStringLiteral("Resuming ALL connections."));
            g_pProtocolManager->SetStatusAll(m_nStatusBeforeSuspend, g_pProtocolManager->GetCurrentDescription(),
                                             zaqStatusResume);
        }
        break;
    case PBT_APMRESUMEAUTOMATIC:
        // Only logged; no status changes here.
        LogPower(QStringLiteral("System resuming in critical mode, ups?"));
        break;
    default:
        break;
    }
    // Every power event is answered 0.
    return 0;
}
