// A plug-in for the tests with a dialog template 9 of its own, as another plug-in beside mutelist has: its page
// "TestNine/Options" is a page window on template 9 whose control 2000 is a label "Szablon obcy". pluginUnload
// drops its templates, as every plug-in's does.
#include "TestPluginInfo.h"

#include "OptionsDialog.h"
#include "Resources.h"

#include "zaq/zaqHostTable.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqServiceNames.h"

namespace {

// Template 9 as this plug-in builds it: one label with id 2000, which is the control the options
// test looks for.
DialogTemplate NineTemplate()
{
    return {.size = QSize(300, 200),
            .style = WS_CHILD,
            .controls = {{2000, ControlClass::Label, QStringLiteral("Szablon obcy"), QRect(10, 10, 200, 20)}}};
}

// The constructor registers template 9 once for this module and makes this module the page's
// template source, so id 9 resolves to this plug-in's template and not to mutelist's.
class CNinePage : public COptionsDialog
{
public:
    explicit CNinePage(CWnd* parent) : COptionsDialog(9, parent)
    {
        RegisterDialogTemplateOnce(ThisModule(), 9, NineTemplate);
        SetTemplateModule(ThisModule());
    }
};

// The page object is kept in the page's userData between calls. It is made on the first show and
// is moved and shown on every show. Hide only hides it, and both destroy actions destroy the
// window and free the object. userData is written back at the end, so it becomes 0 after a
// destroy.
int32_t PageProc(zaqOptionsPageEvent* event, intptr_t)
{
    auto* page = reinterpret_cast<CNinePage*>(event->page->userData);
    switch (event->action) {
    case zaqOptionsShow:
        if (page == nullptr) {
            page = new CNinePage(static_cast<CWnd*>(event->wndOptions));
            page->Create(9, static_cast<CWnd*>(event->wndOptions));
        }
        page->MoveWindow(event->x, event->y, event->cx, event->cy);
        page->ShowWindow(SW_SHOW);
        break;
    case zaqOptionsHide:
        if (page != nullptr)
            page->ShowWindow(SW_HIDE);
        break;
    case zaqOptionsSaveAndDestroy:
    case zaqOptionsDestroy:
        if (page != nullptr)
            page->DestroyWindow();
        delete page;
        page = nullptr;
        break;
    default:
        break;
    }
    event->page->userData = reinterpret_cast<uintptr_t>(page);
    return 0;
}

} // namespace

// The plug-in's name, its description and a last numeric argument, all passed to TestPluginInfo.
const zaqPluginInfo g_testPluginInfo = TestPluginInfo(u"Szablon 9", u"A plug-in with its own dialog template 9", 2);

// Adds one options page with id "TestNine/Options" through the add-options-page service, passing
// this module as wParam. It answers 0.
extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    zaqOptionsPage page{};
    page.size = sizeof(zaqOptionsPage);
    page.id = u"TestNine/Options";
    page.caption = u"Szablon 9";
    page.proc = PageProc;
    host->callService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(ThisModule()),
                      reinterpret_cast<zaqLParam>(&page));
    return 0;
}

// Drops every resource registered for this module, including the template 9 registered by
// CNinePage, and answers 0.
extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    UnregisterModuleResources(ThisModule());
    return 0;
}
