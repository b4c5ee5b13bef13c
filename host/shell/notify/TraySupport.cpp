/*
 * Shows popup notifications for the service and for contact presence changes. A service record is
 * copied into a Request. On the user-interface thread it is shown at once. Elsewhere it waits in
 * m_pending until a queued call on m_context runs ShowQueued. ShowPopup takes a slot, creates and
 * places the window, fires a sound event, and only then starts the close timer and shows it.
 * m_popups owns every window, while m_open lists only those not yet destroyed; OnPopupDestroyed
 * moves a window out of m_open at once and deletes it 200 ms later.
 */
#include "TraySupport.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "PluginEntry.h"
#include "SettingsStore.h"

#include "ForegroundWindow.h"
#include "XImage.h"

#include "zaq/zaqContact.h"
#include "mortar/TextConvert.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>

CTraySupport* g_pTraySupport = nullptr;

namespace {

constexpr int kOneLineHeight = 24;
constexpr int kTwoLineHeight = 46;
constexpr int kPopupWidth = 100;
constexpr int kScreenRightOffset = 105;
constexpr int kDeleteDelayMs = 200;
constexpr int32_t kNotifySound = 3;

QRect PrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

int PrimaryWorkAreaHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry().height() : 0;
}

// Only the sizes are compared, not the position, and a failed lookup counts as not full screen.
bool ForegroundIsFullScreen()
{
    RECT rect{};
    if (GetForegroundWindowRect(&rect) == FALSE)
        return false;
    const QRect screen = PrimaryScreen();
    return rect.right - rect.left == screen.width() && rect.bottom - rect.top == screen.height();
}

// Without an application object this is false, so every request then takes the queued path.
bool OnUserInterfaceThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// With a 1080-pixel screen and a 1040-pixel work area, the reserved band is 0..56.
CTraySupport::CTraySupport()
    : m_pSlots(std::make_unique<CNotifySlots>(PrimaryScreen().height(), PrimaryWorkAreaHeight())),
      m_fullScreen(ForegroundIsFullScreen)
{
    CTrayTemplate::RegisterTemplate();
    if (g_pFunctionManager != nullptr)
        m_hService =
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_SHOW_STANDARD_NOTIFY, ShowStandardNotifyService, this);
    // The lambda captures this, so the destructor clears it before anything else.
    CPluginEntry::SetPopupProcForgetter([this](const void* module) { ForgetModuleProcs(module); });
}

CTraySupport::~CTraySupport()
{
    CPluginEntry::SetPopupProcForgetter(nullptr);
    if (g_pFunctionManager != nullptr && m_hService != 0)
        g_pFunctionManager->RemoveService(m_hService);
    // Iterates a copy, because each DestroyWindow reaches OnPopupDestroyed, which erases from
    // m_open during the loop.
    const std::vector<CTrayTemplate*> open = m_open;
    for (CTrayTemplate* popup : open)
        popup->DestroyWindow();
    // Deletes the windows now; deletions still waiting on m_context are dropped when m_context is
    // destroyed with the manager.
    m_popups.clear();
}

zaqResult CTraySupport::ShowStandardNotifyService(zaqWParam wParam, zaqLParam, void* owner)
{
    // wParam carries the zaqNotify pointer, and lParam is unused.
    return static_cast<CTraySupport*>(owner)->ShowStandardNotify(reinterpret_cast<const zaqNotify*>(wParam));
}

// The full-screen rule applies only when the caller did not ask to show even in full screen, the
// setting is nonzero, and a test is set and answers true; "IF/TN/Disable" applies in every case.
bool CTraySupport::Suppressed(bool evenInFullScreen) const
{
    if (!evenInFullScreen && ReadIntSetting(QStringLiteral("IF/TN/NoInFullScreen"), 0) != 0 && m_fullScreen &&
        m_fullScreen())
        return true;
    return ReadIntSetting(QStringLiteral("IF/TN/Disable"), 0) != 0;
}

// Everything the popup needs is converted or copied now, so the caller's buffers may go after the
// call. showText follows only whether a text pointer was given, so an empty text still gives a
// two-line popup.
CTraySupport::Request CTraySupport::CopyRequest(const zaqNotify& notify)
{
    Request request;
    request.content.title = FromUtf16(notify.title);
    request.content.text = FromUtf16(notify.text);
    request.content.showText = notify.text != nullptr;
    request.content.onClick = notify.onClick;
    request.content.userData = notify.userData;
    if (notify.imageKind == zaqNotifyImageObject && notify.image != nullptr)
        request.content.image = static_cast<const CxImage*>(notify.image)->Image().copy();
    else if (notify.imageKind == zaqNotifyImageStoreId && notify.image != nullptr)
        request.imageId = FromUtf16(static_cast<const char16_t*>(notify.image));
    return request;
}

int CTraySupport::ShowStandardNotify(const zaqNotify* notify)
{
    if (notify == nullptr)
        return 1;
    if (Suppressed((notify->flags & ZAQ_NOTIFY_EVEN_IN_FULL_SCREEN) != 0))
        return 0;
    Request request = CopyRequest(*notify);
    if (OnUserInterfaceThread()) {
        ShowStandard(std::move(request));
        return 1;
    }
    // A std::list iterator stays valid while other requests are inserted or erased, so the queued
    // call can find exactly its own request.
    std::list<Request>::iterator queued;
    {
        const std::lock_guard lock(m_pendingLock);
        queued = m_pending.insert(m_pending.end(), std::move(request));
    }
    // If m_context is destroyed before delivery, Qt drops the call and the request stays unshown.
    QMetaObject::invokeMethod(
        &m_context, [this, queued] { ShowQueued(queued); }, Qt::QueuedConnection);
    return 1;
}

void CTraySupport::ShowQueued(std::list<Request>::iterator request)
{
    Request taken;
    {
        const std::lock_guard lock(m_pendingLock);
        // The lock guards against other threads inserting into m_pending at the same time.
        taken = std::move(*request);
        m_pending.erase(request);
    }
    ShowStandard(std::move(taken));
}

void CTraySupport::ShowStandard(Request request)
{
    // An id that is unknown to the store leaves the popup without an image.
    if (!request.imageId.isEmpty() && g_pGraphManager != nullptr)
        if (const CxImage* image = g_pGraphManager->GetImage(request.imageId))
            request.content.image = image->Image();
    const int height = request.content.showText ? kTwoLineHeight : kOneLineHeight;
    ShowPopup(std::move(request.content), height, nullptr);
}

int CTraySupport::ShowContactNotify(const CxImage* statusImage, const QString& title, const CxImage* avatar,
                                    const zaqContactId* contact, const QString& text)
{
    if (Suppressed(false))
        return 0;
    const bool useDescription = ReadIntSetting(QStringLiteral("IF/TN/UseDesc"), 1) != 0;
    const bool useAvatar = ReadIntSetting(QStringLiteral("IF/TN/UseAvatar"), 1) != 0;
    const bool avatarValid = avatar != nullptr && !avatar->Image().isNull();
    CTrayTemplate::Content content;
    content.title = title;
    content.text = text;
    content.showText = useDescription;
    content.showAvatar = useAvatar && avatarValid;
    if (statusImage != nullptr)
        content.image = statusImage->Image().copy();
    if (content.showAvatar)
        content.avatar = avatar->Image().copy();
    // Two lines are used when a non-empty text is wanted or an avatar shows. Otherwise one line is
    // used, even though showText may still be true.
    const int height = (!text.isEmpty() && useDescription) || content.showAvatar ? kTwoLineHeight : kOneLineHeight;
    zaqContactId soundContact{};
    if (contact != nullptr) {
        soundContact = *contact;
        // The copy points into this frame, which is valid only while ShowPopup runs; the sound
        // event is fired inside that call.
        soundContact.size = sizeof(zaqContactId);
    }
    ShowPopup(std::move(content), height, contact != nullptr ? &soundContact : nullptr);
    return 1;
}

void CTraySupport::ShowPopup(CTrayTemplate::Content content, int height, zaqContactId* contact)
{
    // The slot is taken before the window exists and given back if creation fails.
    const CNotifySlots::Slot slot = m_pSlots->Take(height);
    auto popup = std::make_unique<CTrayTemplate>(this, std::move(content), slot.key);
    if (!popup->Create(CTrayTemplate::IDD, nullptr)) {
        m_pSlots->Release(slot.key);
        return;
    }
    const QRect screen = PrimaryScreen();
    // The top edge lies slot.end pixels above the bottom of the screen. For example, on a
    // 1080-pixel screen with slot 61..85 and a height of 24, y is 995 and the bottom is at 1019,
    // 61 pixels up.
    popup->SetWindowPos(nullptr, screen.width() - kScreenRightOffset, screen.height() - slot.end, kPopupWidth, height,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    CTrayTemplate* shown = popup.get();
    m_popups.push_back(std::move(popup));
    m_open.push_back(shown);

    // contact is null for standard notifications.
    zaqSoundEvent sound{sizeof(zaqSoundEvent), kNotifySound, contact, 0};
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_SOUND, reinterpret_cast<zaqWParam>(&sound), 0);
    // A sound hook may have run an event loop in which the popup already went.
    if (std::find(m_open.begin(), m_open.end(), shown) == m_open.end())
        return;
    // The timer and showing come after the sound, so a popup closed during the event is never
    // touched again.
    shown->SetTimer(CTrayTemplate::kCloseTimer, CTrayTemplate::kLifetimeMs);
    shown->show();
}

void CTraySupport::ReleaseSlot(int32_t key)
{
    m_pSlots->Release(key);
}

// Deletion waits 200 ms because this runs from the popup's own OnDestroy, and the object is still
// in use at that point.
void CTraySupport::OnPopupDestroyed(CTrayTemplate* popup)
{
    std::erase(m_open, popup);
    QTimer::singleShot(kDeleteDelayMs, &m_context, [this, popup] {
        std::erase_if(m_popups, [popup](const auto& held) { return held.get() == popup; });
    });
}

// Open popups are UI-thread only; only the pending list needs the lock.
void CTraySupport::ForgetModuleProcs(HMODULE module)
{
    for (CTrayTemplate* popup : m_open)
        popup->ForgetModuleProc(module);
    const std::lock_guard lock(m_pendingLock);
    for (Request& request : m_pending)
        if (request.content.onClick != nullptr &&
            ModuleFromAddress(reinterpret_cast<const void*>(request.content.onClick)) == module)
            request.content.onClick = nullptr;
}
