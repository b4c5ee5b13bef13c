#pragma once

#include "BaseManager.h"
#include "NotifySlots.h"
#include "TrayTemplate.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqNotify.h"
#include "zaq/zaqTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class CxImage;

// The popup notifications ("TrayMan"): "ZAQ/ShowStandardNotify" for plug-ins and the host, ShowContactNotify for
// presence changes. Popups stack upwards from the bottom-right corner of the primary screen, above the taskbar, each
// in the lowest free place; the user's settings may suppress them ("IF/TN/Disable", and "IF/TN/NoInFullScreen" while
// a full-screen window is in front).
//
// Threads: the service may be called on any thread. Off the user-interface thread it copies the record, answers at
// once and leaves the popup to the user-interface thread, so a caller never waits for it (nor deadlocks against a
// user-interface thread that waits for the caller). Everything else is for the user-interface thread.
class CTraySupport : public CBaseManager
{
public:
    // Whether a full-screen window is in front; tests put their own in.
    using FullScreenTest = std::function<bool()>;

    // Registers the service; the slots reserve the band of the primary screen's taskbar.
    CTraySupport();
    // Closes the popups still open and deletes the closed ones.
    ~CTraySupport() override;

    // 1 shown (or a null record, which shows nothing), 0 suppressed. Strings and an image object are copied; an
    // image-store id is looked up on the user-interface thread.
    int ShowStandardNotify(const zaqNotify* notify);
    // A presence change of a contact: the status image, the contact's avatar (null or an empty image for none) and
    // identity come from its contact-list item; the images are copied, the identity is only read during the call.
    // "IF/TN/UseDesc" and "IF/TN/UseAvatar" decide whether the text and the avatar show. 1 shown, 0 suppressed.
    int ShowContactNotify(const CxImage* statusImage, const QString& title, const CxImage* avatar,
                          const zaqContactId* contact, const QString& text);

    // A library is being released: open and waiting popups forget procedures that lie in it.
    void ForgetModuleProcs(HMODULE module);

    // For the popups.
    void ReleaseSlot(int32_t key);
    void OnPopupDestroyed(CTrayTemplate* popup);

    const std::vector<CTrayTemplate*>& OpenPopups() const { return m_open; }
    const CNotifySlots& Slots() const { return *m_pSlots; }
    void SetFullScreenTest(FullScreenTest test) { m_fullScreen = std::move(test); }

private:
    struct Request
    {
        CTrayTemplate::Content content;
        QString imageId;
    };

    static zaqResult ShowStandardNotifyService(zaqWParam wParam, zaqLParam lParam, void* owner);
    bool Suppressed(bool evenInFullScreen) const;
    static Request CopyRequest(const zaqNotify& notify);
    void ShowStandard(Request request);
    void ShowPopup(CTrayTemplate::Content content, int height, zaqContactId* contact);
    void ShowQueued(std::list<Request>::iterator request);

    std::unique_ptr<CNotifySlots> m_pSlots;
    std::vector<CTrayTemplate*> m_open;
    std::vector<std::unique_ptr<CTrayTemplate>> m_popups;
    FullScreenTest m_fullScreen;
    zaqServiceHandle m_hService = 0;
    // Requests from other threads on their way to the user-interface thread; the context dies with the manager and
    // drops what has not arrived.
    std::mutex m_pendingLock;
    std::list<Request> m_pending;
    QObject m_context;
};

extern CTraySupport* g_pTraySupport;
