/*
 * Answers name lookups for the page's window.external object and builds the script that installs
 * it in each document.
 */
#include "ImpIDispatch.h"

CImpIDispatch* g_pImpIDispatch = nullptr;

namespace {

constexpr char16_t kMarker[] = u"qobzaq";
constexpr int kMarkerPrefix = 3;

} // namespace

int32_t CImpIDispatch::GetIDOfName(const QString& name) const
{
    // Only the first three characters are compared, so "qobAnything" maps to the marker while the
    // shorter "qo" does not.
    return name.startsWith(QStringView(kMarker).left(kMarkerPrefix)) ? kMarkerId : kUnknownName;
}

QString CImpIDispatch::Invoke(int32_t id) const
{
    return id == kMarkerId ? QString::fromUtf16(kMarker) : QString();
}

QString CImpIDispatch::DocumentScript() const
{
    // The prefix and marker go into single-quoted script literals without escaping, so the marker
    // must contain no quote or backslash. The traps return false for writes, so page code that is
    // not strict is ignored and strict code gets a TypeError.
    return QStringLiteral("(function () {"
                          "  const prefix = '%1', marker = '%2';"
                          "  const external = new Proxy(Object.freeze(Object.create(null)), {"
                          "    get: (target, name) => typeof name === 'string' && name.startsWith(prefix)"
                          "                           ? marker : undefined,"
                          "    set: () => false, defineProperty: () => false, deleteProperty: () => false"
                          "  });"
                          "  Object.defineProperty(window, 'external', {value: external, writable: false,"
                          "                                             configurable: false, enumerable: false});"
                          "})();")
        .arg(QStringView(kMarker).left(kMarkerPrefix), QStringView(kMarker));
}
