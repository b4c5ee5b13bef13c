// A plug-in for the tests that carries PNG resources of its own (images.qrc) and tells its module handle.
#include "zaq/zaqModule.h"

extern "C" ZAQ_EXPORT const void* imagesPluginModule()
{
    return ZAQ_THIS_MODULE;
}
