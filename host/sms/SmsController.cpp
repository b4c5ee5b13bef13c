/*
 * Adds the contact-menu item "SMS/Send" on construction and removes it on destruction. A
 * menu-rebuild hook lists the item only for contexts that OffersSms accepts. Choosing the item
 * runs SendItemProc, which joins the contexts' mobile numbers and opens a send window. The
 * controller keeps that window and destroys it in its destructor.
 */
#include "SmsController.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "SmsCellField.h"
#include "SmsSendThread.h"
#include "WndSmsPage1.h"
#include "WndSmsSend.h"

#include "zaq/zaqServiceNames.h"

namespace {

constexpr int32_t kSmsItemOrder = 10000000;

int32_t SendItemProc(const zaqMenuItem* item, const zaqMenuContext* context, void*)
{
    // userData carries the controller set by SendItem; without one, nothing opens.
    auto* controller = item != nullptr ? static_cast<CSmsController*>(item->userData) : nullptr;
    if (controller == nullptr)
        return 0;
    controller->OpenSendWindow(context != nullptr ? JoinMobileNumbers(*context) : QString());
    return 0;
}

// The same record, with the same item id, is built for both adding and removing the item.
zaqMenuItem SendItem(CSmsController* controller)
{
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    item.itemId = u"SMS/Send";
    item.menuPath = u"ZAQ/Menu/Contact";
    item.caption = u"Wyślij SMS...";
    item.iconId = u"IC/Mobile";
    item.order = kSmsItemOrder;
    item.proc = SendItemProc;
    item.userData = controller;
    return item;
}

int32_t RebuildHook(zaqWParam wParam, zaqLParam, void*)
{
    auto* rebuild = reinterpret_cast<zaqMenuRebuild*>(wParam);
    // Any missing part leaves the list untouched; the answer is 0 either way.
    if (rebuild == nullptr || rebuild->context == nullptr || rebuild->ops.stringListAdd == nullptr)
        return 0;
    if (CSmsController::OffersSms(*rebuild->context))
        rebuild->ops.stringListAdd(rebuild->list, u"SMS/Send");
    return 0;
}

} // namespace

CSmsController::CSmsController()
{
    if (g_pFunctionManager != nullptr) {
        const zaqMenuItem item = SendItem(this);
        g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item), 0);
    }
    if (g_pEventManager != nullptr)
        m_hRebuildHook = g_pEventManager->HookEvent(ZAQ_EVENT_MENU_REBUILD, RebuildHook);
}

CSmsController::~CSmsController()
{
    if (g_pEventManager != nullptr && m_hRebuildHook != 0)
        g_pEventManager->UnhookEvent(m_hRebuildHook);
    if (g_pFunctionManager != nullptr) {
        const zaqMenuItem item = SendItem(this);
        g_pFunctionManager->CallService(ZAQ_SERVICE_MENU_REMOVE, reinterpret_cast<zaqWParam>(&item), 0);
    }
    // The controller owns its windows: each is destroyed if its window still exists, then deleted.
    for (CWndSmsSend* window : m_windows) {
        if (window->GetSafeHwnd() != nullptr)
            window->DestroyWindow();
        delete window;
    }
}

bool CSmsController::OffersSms(const zaqMenuContext& context)
{
    if (context.count <= 0 || context.contacts == nullptr)
        return false;
    const char16_t* netClass = context.contacts[0].netClass;
    if (netClass == nullptr || QString::fromUtf16(netClass) == u"META")
        return false;
    return !JoinMobileNumbers(context).isEmpty();
}

CWndSmsSend* CSmsController::OpenSendWindow(const QString& recipients)
{
    auto* window = new CWndSmsSend();
    // Every call adds a new window; nothing here removes one before the destructor.
    m_windows.push_back(window);
    window->Create();
    if (window->Page() != nullptr)
        window->Page()->SetRecipients(recipients);
    window->ShowWindow(SW_SHOW);
    return window;
}

void CSmsController::EndAllSends()
{
    CSmsSendThread::EndAll();
}
