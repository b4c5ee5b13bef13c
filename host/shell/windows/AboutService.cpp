/*
 * Answers the about-box service. wParam points to a zaqAboutInfo record: a null record answers -1,
 * otherwise the modal CWndAboutPlug's result is returned.
 */
#include "AboutService.h"

#include "FunctionManager.h"
#include "WndAboutPlug.h"

#include "zaq/zaqServiceNames.h"

namespace {

constexpr zaqResult kNotShown = -1;

} // namespace

zaqResult AboutShowService(zaqWParam wParam, zaqLParam, void*)
{
    const auto* info = reinterpret_cast<const zaqAboutInfo*>(wParam);
    if (info == nullptr)
        return kNotShown;
    CWndAboutPlug box(info);
    return box.DoModal();
}

void RegisterAboutService()
{
    g_pFunctionManager->AddService(ZAQ_SERVICE_ABOUT_SHOW, AboutShowService);
}
