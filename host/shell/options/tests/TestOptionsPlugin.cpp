// A plug-in for the options tests: pluginLoad registers the page "TestOptions/Page" under its module and
// "TestOptions/Borrowed" under another handle, both with a procedure that shows a label named "TestOptionsPage" in
// the options window, and answers 1 (refusing to start) when ZAQ_TEST_OPTIONS_REFUSE is set. pluginUnload leaves
// the pages registered, as a careless plug-in would.
#include "TestPluginInfo.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqServiceNames.h"

#include <QLabel>

#include <dlfcn.h>

#include <cstdlib>

namespace {

const zaqHostTable* g_host = nullptr;

int32_t PageProc(zaqOptionsPageEvent* event, intptr_t)
{
    auto* label = reinterpret_cast<QLabel*>(event->page->userData);
    switch (event->action) {
    case zaqOptionsShow:
        if (label == nullptr) {
            label = new QLabel(QStringLiteral("Strona wtyczki"), static_cast<QWidget*>(event->hwndOptions));
            label->setObjectName(QStringLiteral("TestOptionsPage"));
        }
        label->setGeometry(event->x, event->y, event->cx, event->cy);
        label->show();
        std::copy_n(u"Wtyczka testowa", 16, event->title);
        break;
    case zaqOptionsHide:
        if (label != nullptr)
            label->hide();
        break;
    case zaqOptionsSaveAndDestroy:
    case zaqOptionsDestroy:
        delete label;
        label = nullptr;
        break;
    default:
        break;
    }
    event->page->userData = reinterpret_cast<uintptr_t>(label);
    return 0;
}

void* OwnModule()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&PageProc), &info);
    return info.dli_fbase;
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Opcje testowe", u"A plug-in that adds an options page for the tests", 12,
                   ZAQ_MAKE_VERSION(1, 2, 3, 4), u"https://example.invalid/");

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    g_host = host;
    zaqOptionsPage page{};
    page.size = sizeof(zaqOptionsPage);
    page.id = u"TestOptions/Page";
    page.caption = u"Strona testowa";
    page.proc = PageProc;
    host->callService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(OwnModule()),
                      reinterpret_cast<zaqLParam>(&page));
    // A page registered under another module's handle whose procedure still lies in this code.
    page.id = u"TestOptions/Borrowed";
    page.caption = u"Strona pożyczona";
    host->callService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(host),
                      reinterpret_cast<zaqLParam>(&page));
    return std::getenv("ZAQ_TEST_OPTIONS_REFUSE") != nullptr ? 1 : 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    g_host = nullptr;
    return 0;
}
