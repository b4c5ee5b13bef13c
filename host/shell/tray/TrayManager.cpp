/*
 * Manages tray icons, each an Entry holding the NOTIFYICONDATAW handed to Shell_NotifyIconW, its
 * behaviour flags and its callback data. AddIcon, ModifyIcon and DeleteIcon find icons by string
 * id, while messages the shell sends back carry the numeric uID that OnTrayMessage and
 * OnHoverTimer look up. OnTrayMessage toggles the main window, opens the tray menu or starts hover
 * polling according to the entry's behaviour flags, then forwards the mouse message to the entry's
 * callback. Hover is found by a per-entry single-shot timer comparing the cursor with the icon's
 * place. Both sources can be replaced through SetPointerSources.
 */
#include "TrayManager.h"

#include "GraphManager.h"
#include "MenuManager.h"
#include "TrayIconPosition.h"

#include "Menu.h"
#include "Messages.h"
#include "Wnd.h"
#include "mortar/TextConvert.h"

#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <string>

namespace {

// Hover is checked every 200 ms while the cursor stays over the icon.
constexpr int kHoverPollMs = 200;
// The host's own icon; ShowStatusImage changes this one.
constexpr const char16_t* kOwnIcon = u"ZAQ/Tray";

// Copies as much of the text as the field holds with its terminating zero.
template <size_t N> void CopyToField(char16_t (&field)[N], const QString& text)
{
    // N - 1 keeps room for the zero: with szTip's 128 units, a 200-character tip keeps 127.
    const size_t length = std::min(static_cast<size_t>(text.size()), N - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, field);
    field[length] = 0;
}

HICON IconFromStore(const QString& iconId)
{
    // Without a graphics manager the icon handle is null. const_cast only drops the const of the
    // returned handle.
    return g_pGraphManager != nullptr ? const_cast<HICON>(g_pGraphManager->GetIcon(iconId)) : nullptr;
}

} // namespace

// idText and userText are kept as std::u16string so Notify can pass pointers that stay valid as
// long as the entry. flags holds only the behaviour bits.
struct CTrayManager::Entry
{
    QString iconId;
    QString id;
    UINT uID = 0;
    uint32_t flags = 0;
    QString text;
    QString tip;
    TrayIconCallback callback = nullptr;
    NOTIFYICONDATAW data{};
    std::u16string idText;
    std::u16string userText;
    int32_t userInt = 0;
    CTrayIconPosition position;
    bool hovering = false;
    void* userData = nullptr;
    QTimer hoverTimer;
};

CTrayManager::CTrayManager(CWnd* mainWindow) : m_pMainWnd(mainWindow) {}

CTrayManager::~CTrayManager()
{
    // Every icon still held is removed from the shell.
    for (const auto& entry : m_icons)
        Shell_NotifyIconW(NIM_DELETE, &entry->data);
}

void CTrayManager::SetPointerSources(CursorSource cursor, PlaceSource place)
{
    m_cursor = std::move(cursor);
    m_place = std::move(place);
}

int CTrayManager::AddIcon(const CTrayIconInfo* info)
{
    // Null info and an image id already used by another icon are both refused with 0, so no two
    // icons show the same image.
    if (info == nullptr || HasIconImage(FromUtf16(info->iconId)))
        return 0;
    auto entry = std::make_unique<Entry>();
    entry->iconId = FromUtf16(info->iconId);
    entry->id = FromUtf16(info->id);
    entry->idText = entry->id.toStdU16String();
    entry->flags = info->flags & kTrayBehaviourMask;
    entry->userText = FromUtf16(info->userText).toStdU16String();
    entry->userInt = info->userInt;
    entry->userData = info->userData;
    // uIDs come from a counter that only increases, starting at 1 for the first icon.
    entry->uID = ++m_nCounter;

    NOTIFYICONDATAW& data = entry->data;
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = m_pMainWnd;
    data.uID = entry->uID;
    // The shell reports mouse events to the main window with kTrayMessage, the uID in wParam and
    // the mouse message in lParam, as OnTrayMessage reads them.
    data.uCallbackMessage = kTrayMessage;
    data.uVersion = 3;
    data.uFlags = NIF_MESSAGE;
    if ((info->flags & kTrayHasTip) != 0) {
        entry->tip = FromUtf16(info->tip);
        CopyToField(data.szTip, entry->tip);
        data.uFlags |= NIF_TIP;
    }
    if ((info->flags & kTrayHasIcon) != 0) {
        data.hIcon = IconFromStore(entry->iconId);
        data.uFlags |= NIF_ICON;
    }
    if ((info->flags & kTrayHasBalloon) != 0) {
        CopyToField(data.szInfoTitle, FromUtf16(info->balloonTitle));
        CopyToField(data.szInfo, FromUtf16(info->balloonText));
        data.dwInfoFlags = NIIF_USER;
        data.uFlags |= NIF_INFO;
    }
    if ((info->flags & kTrayHasText) != 0)
        entry->text = FromUtf16(info->text);
    if ((info->flags & kTrayHasCallback) != 0)
        entry->callback = info->callback;

    const UINT uID = entry->uID;
    entry->hoverTimer.setSingleShot(true);
    entry->hoverTimer.setInterval(kHoverPollMs);
    // The timeout looks the entry up by number each time rather than holding a pointer to it.
    QObject::connect(&entry->hoverTimer, &QTimer::timeout, [this, uID] { OnHoverTimer(uID); });
    m_icons.push_back(std::move(entry));
    // `entry` was moved into the list, so the stored element is taken from the back.
    Entry& added = *m_icons.back();
    Shell_NotifyIconW(NIM_ADD, &added.data);
    // The place lookup needs the owner and uID the shell now knows.
    added.position.Set(m_pMainWnd, uID);
    return 1;
}

int CTrayManager::ModifyIcon(const CTrayIconInfo* info)
{
    Entry* entry = info != nullptr ? FindById(FromUtf16(info->id)) : nullptr;
    if (entry == nullptr)
        return 0;
    NOTIFYICONDATAW& data = entry->data;
    // Only the parts in this call are sent. The stored uFlags keeps just those bits, and
    // RestoreAll re-adds with them.
    data.uFlags = 0;
    if ((info->flags & kTrayHasTip) != 0) {
        entry->tip = FromUtf16(info->tip);
        CopyToField(data.szTip, entry->tip);
        data.uFlags |= NIF_TIP;
    }
    if ((info->flags & kTrayHasText) != 0)
        entry->text = FromUtf16(info->text);
    if ((info->flags & kTrayHasCallback) != 0)
        entry->callback = info->callback;
    if ((info->flags & kTrayHasIcon) != 0) {
        entry->iconId = FromUtf16(info->iconId);
        data.hIcon = IconFromStore(entry->iconId);
        data.uFlags |= NIF_ICON;
    }
    if ((info->flags & kTrayHasBalloon) != 0) {
        CopyToField(data.szInfoTitle, FromUtf16(info->balloonTitle));
        CopyToField(data.szInfo, FromUtf16(info->balloonText));
        data.uFlags |= NIF_INFO;
    }
    // Behaviour bits change only when the caller asks; otherwise the icon keeps its old ones.
    if ((info->flags & kTrayReplaceBehaviour) != 0)
        entry->flags = info->flags & kTrayBehaviourMask;
    Shell_NotifyIconW(NIM_MODIFY, &data);
    return 1;
}

int CTrayManager::DeleteIcon(const CTrayIconInfo* info)
{
    Entry* entry = info != nullptr ? FindById(FromUtf16(info->id)) : nullptr;
    if (entry == nullptr)
        return 0;
    Shell_NotifyIconW(NIM_DELETE, &entry->data);
    // Erasing destroys the entry, its hover timer included.
    std::erase_if(m_icons, [entry](const auto& icon) { return icon.get() == entry; });
    return 1;
}

void CTrayManager::RestoreAll()
{
    // Each icon is re-added with the data last sent to the shell.
    for (const auto& entry : m_icons)
        Shell_NotifyIconW(NIM_ADD, &entry->data);
}

void CTrayManager::ShowStatusImage(const QString& imageName)
{
    // `image` lives until ModifyIcon returns, and ModifyIcon keeps its own QString copy of the id.
    const std::u16string image = imageName.toStdU16String();
    CTrayIconInfo info{};
    info.size = sizeof(CTrayIconInfo);
    info.flags = kTrayHasIcon;
    info.id = kOwnIcon;
    info.iconId = image.c_str();
    ModifyIcon(&info);
}

const NOTIFYICONDATAW* CTrayManager::GetIconData(const QString& id) const
{
    const Entry* entry = FindById(id);
    // The pointer stays valid until that icon is deleted.
    return entry != nullptr ? &entry->data : nullptr;
}

bool CTrayManager::OnTrayMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // false tells the caller the message is not for a known icon.
    if (message != kTrayMessage)
        return false;
    Entry* entry = FindByNumber(static_cast<UINT>(wParam));
    if (entry == nullptr)
        return false;
    const auto mouseMessage = static_cast<UINT>(lParam);
    const UINT uID = entry->uID;
    // A move only (re)starts the single-shot poll; OnHoverTimer decides whether the hover began or
    // ended.
    if (mouseMessage == WM_MOUSEMOVE)
        entry->hoverTimer.start();
    else if (mouseMessage == WM_LBUTTONUP && (entry->flags & kTrayLeftToggle) != 0)
        ToggleMainWindow();
    else if ((mouseMessage == WM_RBUTTONUP || mouseMessage == WM_CONTEXTMENU) && (entry->flags & kTrayRightMenu) != 0) {
        // The hover ends first, so its callback hears of it before the menu's loop starts.
        EndHover(*entry);
        OpenTrayMenu();
    }
    // The menu runs its own loop, in which the icon may have gone.
    entry = FindByNumber(uID);
    if (entry != nullptr)
        Notify(*entry, mouseMessage, CursorPos());
    return true;
}

void CTrayManager::ToggleMainWindow()
{
    if (m_pMainWnd == nullptr)
        return;
    if (m_pMainWnd->isVisible()) {
        m_pMainWnd->hide();
        return;
    }
    // A hidden window that is also minimised is restored to normal size rather than shown
    // minimised.
    if (m_pMainWnd->isMinimized())
        m_pMainWnd->showNormal();
    else
        m_pMainWnd->show();
    m_pMainWnd->raise();
    m_pMainWnd->activateWindow();
}

void CTrayManager::OpenTrayMenu()
{
    const CPoint cursor = CursorPos();
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->raise();
        m_pMainWnd->activateWindow();
    }
    CUIMenu* menu = g_pMenuManager != nullptr ? g_pMenuManager->FindMenu(QStringLiteral("ZAQ/Menu/TrayMenu")) : nullptr;
    if (menu == nullptr)
        return;
    // TrackPopupMenu returns once the menu closes; a WM_NULL is then posted to the main window.
    TrackPopupMenu(menu->GetSafeHmenu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_pMainWnd);
    if (m_pMainWnd != nullptr)
        m_pMainWnd->PostMessage(WM_NULL);
}

void CTrayManager::Notify(Entry& entry, UINT message, const CPoint& cursor)
{
    if (entry.callback == nullptr)
        return;
    // The string pointers point into the entry and are valid for the callback's duration.
    TrayIconNotify notify{};
    notify.size = sizeof(TrayIconNotify);
    notify.message = message;
    notify.id = entry.idText.c_str();
    notify.point = cursor;
    notify.userText = entry.userText.c_str();
    notify.userInt = entry.userInt;
    notify.userData = entry.userData;
    entry.callback(&notify, 0);
}

// The menu takes the place of the tip: the tip goes, and the hover is told to have ended until the next move.
void CTrayManager::EndHover(Entry& entry)
{
    entry.hoverTimer.stop();
    if (!entry.hovering)
        return;
    entry.hovering = false;
    Notify(entry, kTrayHoverEnded, CursorPos());
}

// Runs while the cursor is over the icon; the first poll outside it, or one that finds no place, ends it.
void CTrayManager::OnHoverTimer(UINT uID)
{
    Entry* entry = FindByNumber(uID);
    if (entry == nullptr)
        return;
    // The timer restarts only while the cursor stays inside, so polling stops at the first poll
    // outside. When no place is found, polling stops and hovering keeps its old value.
    entry->hoverTimer.stop();
    CRect place;
    if (!IconPlace(*entry, &place))
        return;
    const CPoint cursor = CursorPos();
    // Inside, the first poll sends kTrayHoverBegan and later polls stay silent; the first poll
    // outside sends kTrayHoverEnded.
    if (place.PtInRect(cursor)) {
        const bool began = !entry->hovering;
        entry->hovering = true;
        entry->hoverTimer.start();
        if (began)
            Notify(*entry, kTrayHoverBegan, cursor);
        return;
    }
    if (entry->hovering) {
        entry->hovering = false;
        Notify(*entry, kTrayHoverEnded, cursor);
    }
}

CPoint CTrayManager::CursorPos() const
{
    return m_cursor ? m_cursor() : CPoint(QCursor::pos());
}

bool CTrayManager::IconPlace(const Entry& entry, CRect* rect) const
{
    // A custom place source replaces the shell query; otherwise the fallback rectangle (result 0)
    // never counts as the icon's place.
    if (m_place)
        return m_place(entry.uID, rect);
    return entry.position.GetIconRect(rect, nullptr) == 1;
}

CTrayManager::Entry* CTrayManager::FindById(const QString& id) const
{
    // Ids are compared exactly, and the first match is returned.
    for (const auto& entry : m_icons)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

bool CTrayManager::HasIconImage(const QString& iconId) const
{
    return std::any_of(m_icons.begin(), m_icons.end(),
                       [&iconId](const auto& entry) { return entry->iconId == iconId; });
}

CTrayManager::Entry* CTrayManager::FindByNumber(UINT uID) const
{
    for (const auto& entry : m_icons)
        if (entry->uID == uID)
            return entry.get();
    return nullptr;
}
