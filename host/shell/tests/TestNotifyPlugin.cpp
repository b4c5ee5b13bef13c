// A plug-in for the popup tests: pluginLoad shows a popup whose procedure lies in its code, with an image object it
// owns; pluginUnload frees the image, as a plug-in may once its popup is no concern of its own.
#include "TestPluginInfo.h"
#include "XImage.h"

#include "zaq/zaqHostTable.h"
#include "zaq/zaqNotify.h"
#include "zaq/zaqPlugin.h"

#include <QImage>

namespace {

CxImage* g_image = nullptr;

intptr_t ClickProc(zaqNotifyEvent*, intptr_t)
{
    return 0;
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Powiadomienie testowe", u"A plug-in that shows a popup for the tests", zaqPluginOther);

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    g_image = new CxImage(red);
    zaqNotify notify{};
    notify.size = sizeof(zaqNotify);
    notify.title = u"Wtyczka";
    notify.text = u"kliknij";
    notify.image = g_image;
    notify.imageKind = zaqNotifyImageObject;
    notify.onClick = ClickProc;
    host->callService(ZAQ_SERVICE_SHOW_STANDARD_NOTIFY, reinterpret_cast<zaqWParam>(&notify), 0);
    return 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    delete g_image;
    g_image = nullptr;
    return 0;
}
