/*
 * Provides tray notification icons on top of QSystemTrayIcon. Each icon is keyed by window and id
 * in a process-wide map: NIM_ADD creates it, NIM_MODIFY updates it and NIM_DELETE destroys it.
 * Apply copies the fields its flags select, then shows the icon and starts a hover poll only when
 * a system tray exists. Clicks and polled hovers are posted to the owning window as its callback
 * message, with the icon id in wParam and the mouse message in lParam.
 */
#include "ShellNotifyIcon.h"

#include "Messages.h"

#include <QCursor>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr int kHoverPollMs = 200;
constexpr int kBalloonMs = 10000;

// Reads up to the first zero or up to the capacity, so a field filled to its end without a
// terminator still converts.
QString FixedText(const char16_t* text, size_t capacity)
{
    size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, static_cast<qsizetype>(length));
}

// One icon in the tray and the window its clicks go to.
class TrayIcon
{
public:
    TrayIcon(HWND window, UINT id) : m_window(window), m_id(id)
    {
        // The connections use m_icon as their context, so they end when the icon member is
        // destroyed along with the TrayIcon.
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
        m_hoverPoll.setInterval(kHoverPollMs);
        QObject::connect(&m_hoverPoll, &QTimer::timeout, &m_icon, [this] { PollHover(); });
    }

    void Apply(const NOTIFYICONDATAW& data)
    {
        // Each field changes only when its flag is set, so a modify carrying NIF_TIP alone keeps
        // the picture and the callback message.
        if ((data.uFlags & NIF_MESSAGE) != 0)
            m_callbackMessage = data.uCallbackMessage;
        if ((data.uFlags & NIF_ICON) != 0)
            m_icon.setIcon(data.hIcon != nullptr ? *data.hIcon : QIcon());
        if ((data.uFlags & NIF_TIP) != 0)
            m_icon.setToolTip(FixedText(data.szTip, std::size(data.szTip)));
        // Without a tray, the fields are still stored, but the icon stays hidden, the poll stays
        // idle and any balloon is dropped.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        m_icon.setVisible(true);
        m_hoverPoll.start();
        if ((data.uFlags & NIF_INFO) != 0) {
            const QString text = FixedText(data.szInfo, std::size(data.szInfo));
            // An empty balloon text shows no balloon, even when a title is given.
            if (!text.isEmpty())
                m_icon.showMessage(FixedText(data.szInfoTitle, std::size(data.szInfoTitle)), text, m_icon.icon(),
                                   kBalloonMs);
        }
    }

    QRect Geometry() const { return m_icon.geometry(); }

private:
    void Post(UINT mouseMessage)
    {
        // Messages are dropped until a callback message is set, and once the window is destroyed
        // (the QPointer then reads null).
        if (m_window != nullptr && m_callbackMessage != 0)
            PostMessage(m_window, m_callbackMessage, m_id, static_cast<LPARAM>(mouseMessage));
    }

    void OnActivated(QSystemTrayIcon::ActivationReason reason)
    {
        switch (reason) {
        // A plain activation is posted as the release of the left button.
        case QSystemTrayIcon::Trigger:
            Post(WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick:
            // The second click of a double click is still a click: its release follows the double-click notice.
            Post(WM_LBUTTONDBLCLK);
            Post(WM_LBUTTONUP);
            break;
        // A context request is posted as the release of the right button.
        case QSystemTrayIcon::Context:
            Post(WM_RBUTTONUP);
            break;
        default:
            break;
        }
    }

    // The tray host reports no pointer motion: a poll that finds the cursor moved inside the icon's place stands in
    // for it, so a resting cursor gives one mouse move, as it would in a shell that reports them.
    void PollHover()
    {
        const QRect place = m_icon.geometry();
        const QPoint cursor = QCursor::pos();
        // Leaving the icon's place forgets the last position, so coming back in at the same point
        // counts as a move again.
        if (place.isEmpty() || !place.contains(cursor)) {
            m_lastCursor.reset();
            return;
        }
        // A cursor resting inside the place gives no further moves after the first.
        if (m_lastCursor == cursor)
            return;
        m_lastCursor = cursor;
        Post(WM_MOUSEMOVE);
    }

    QPointer<QWidget> m_window;
    UINT m_id;
    UINT m_callbackMessage = 0;
    QSystemTrayIcon m_icon;
    QTimer m_hoverPoll;
    std::optional<QPoint> m_lastCursor;
};

using IconKey = std::pair<HWND, UINT>;

std::map<IconKey, std::unique_ptr<TrayIcon>>& Icons()
{
    // A function-local static; erasing an entry destroys its TrayIcon, and with it the
    // QSystemTrayIcon and its timer.
    static std::map<IconKey, std::unique_ptr<TrayIcon>> icons;
    return icons;
}

} // namespace

BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data)
{
    // A null data pointer fails for every message.
    if (data == nullptr)
        return FALSE;
    auto& icons = Icons();
    const IconKey key(data->hWnd, data->uID);
    const auto found = icons.find(key);
    switch (message) {
    case NIM_ADD: {
        // Adding a key that already exists fails and leaves the existing icon unchanged.
        if (found != icons.end())
            return FALSE;
        auto icon = std::make_unique<TrayIcon>(data->hWnd, data->uID);
        icon->Apply(*data);
        icons.emplace(key, std::move(icon));
        return TRUE;
    }
    case NIM_MODIFY:
        if (found == icons.end())
            return FALSE;
        found->second->Apply(*data);
        return TRUE;
    case NIM_DELETE:
        if (found == icons.end())
            return FALSE;
        // Erasing destroys the TrayIcon, which takes its icon out of the tray and stops its poll.
        icons.erase(found);
        return TRUE;
    default:
        // Any other message fails without touching the icons.
        return FALSE;
    }
}

BOOL Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* identifier, RECT* rect)
{
    if (identifier == nullptr || rect == nullptr)
        return FALSE;
    const auto found = Icons().find(IconKey(identifier->hWnd, identifier->uID));
    if (found == Icons().end())
        return FALSE;
    // QRect's right() and bottom() are inclusive, so one is added below for RECT's exclusive
    // edges: an icon 16 pixels wide at x 100 gives left 100 and right 116.
    const QRect place = found->second->Geometry();
    // An icon whose place the tray does not report, shown as empty geometry, yields no rectangle.
    if (place.isEmpty())
        return FALSE;
    *rect = {place.left(), place.top(), place.right() + 1, place.bottom() + 1};
    return TRUE;
}
