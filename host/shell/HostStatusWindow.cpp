/*
 * Keeps one set-status window for all accounts: ShowHostStatusWindow makes it lazily and
 * DestroyHostStatusWindow tears it down. Creation sets the callback, caption, description limit
 * and status list before Create and FillStatusList, so the list is built from the statuses already
 * set. A confirmed choice comes back through OnHostStatusChoice to the protocol manager.
 */
#include "HostStatusWindow.h"

#include "ContactRef.h"
#include "ProtocolManager.h"
#include "WndSetStatus.h"

CWndSetStatus* g_pWndSetStatus = nullptr;

namespace {

constexpr int kDescriptionLimit = 1024;
constexpr int32_t kFirstStatus = 1;
constexpr int32_t kLastStatus = 7;

// Cancels and other actions are ignored, as is a choice made when the protocol manager is gone;
// the answer is 0 either way.
zaqResult OnHostStatusChoice(zaqStatusChoice* choice, zaqLParam)
{
    if (choice == nullptr || choice->action != zaqStatusChoiceConfirmed || g_pProtocolManager == nullptr)
        return 0;
    g_pProtocolManager->SetStatusAll(choice->status, FromUtf16(choice->description), zaqStatusFromControl);
    return 0;
}

void CreateHostStatusWindow()
{
    g_pWndSetStatus = new CWndSetStatus(nullptr);
    g_pWndSetStatus->m_pCallback = OnHostStatusChoice;
    g_pWndSetStatus->m_strCaption = QStringLiteral("Ustaw stan");
    g_pWndSetStatus->m_nDescriptionLimit = kDescriptionLimit;
    for (int32_t status = kFirstStatus; status <= kLastStatus; ++status)
        g_pWndSetStatus->m_statuses.push_back(status);
    g_pWndSetStatus->Create(CWndSetStatus::IDD, nullptr);
    g_pWndSetStatus->FillStatusList();
}

} // namespace

void ShowHostStatusWindow()
{
    if (g_pWndSetStatus == nullptr)
        CreateHostStatusWindow();
    // With no protocol manager the window opens on status 7 with an empty description.
    const int32_t status = g_pProtocolManager != nullptr ? g_pProtocolManager->GetOverallStatus() : kLastStatus;
    const QString description = g_pProtocolManager != nullptr ? g_pProtocolManager->GetCurrentDescription() : QString();
    g_pWndSetStatus->SetState(status, description, 0, 0);
    g_pWndSetStatus->ShowWindow(SW_SHOW);
    g_pWndSetStatus->raise();
    g_pWndSetStatus->activateWindow();
}

void DestroyHostStatusWindow()
{
    if (g_pWndSetStatus == nullptr)
        return;
    if (g_pWndSetStatus->GetSafeHwnd() != nullptr)
        g_pWndSetStatus->DestroyWindow();
    delete g_pWndSetStatus;
    g_pWndSetStatus = nullptr;
}
