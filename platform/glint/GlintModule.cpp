// The IrDA port module "glint.module". Linux has had no IrDA stack since kernel 4.17, which removed it, so no IrDA port
// ever opens: the open answers -1 and says why in the log.

#include "ports/PortModule.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcGlint, "zaq.glint")

constexpr intptr_t kNotOpen = -1;

} // namespace

PORT_MODULE_EXPORT intptr_t libPortOpen(int32_t)
{
    qCWarning(lcGlint, "no IrDA port opens: Linux has had no IrDA stack since kernel 4.17 removed it");
    return kNotOpen;
}

PORT_MODULE_EXPORT int32_t libPortClose(intptr_t)
{
    return 0;
}

PORT_MODULE_EXPORT int32_t libPortWrite(intptr_t, const void*, int32_t, intptr_t)
{
    return 0;
}

PORT_MODULE_EXPORT int32_t libPortRead(intptr_t, void*, int32_t, intptr_t)
{
    return 0;
}

static_assert(std::is_same_v<decltype(&libPortOpen), LibPortOpenFunc>);
static_assert(std::is_same_v<decltype(&libPortClose), LibPortCloseFunc>);
static_assert(std::is_same_v<decltype(&libPortWrite), LibPortWriteFunc>);
static_assert(std::is_same_v<decltype(&libPortRead), LibPortReadFunc>);
