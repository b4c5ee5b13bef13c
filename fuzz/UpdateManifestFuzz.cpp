// Update manifests as a server may send them. Any bytes must read without harm, and a manifest that reads as valid
// names only cabinets, folders and targets that stay where they belong: no separator in a cabinet or target name, no
// leading separator and no empty, "." or ".." part in a folder or source path.
#include "FuzzFail.h"
#include "UpdateManifest.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool HasSeparator(const QString& name)
{
    return name.contains(u'/') || name.contains(u'\\');
}

bool StaysBelow(QString path)
{
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        return false;
    if (path.endsWith(u'/'))
        path.chop(1);
    for (const QString& part : path.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    UpdateManifest manifest;
    if (UpdateManifest::Read(text, manifest) != UpdateManifest::Error::None)
        return 0;
    if (manifest.version == 0)
        Fail("a valid manifest without a version");
    for (const UpdatePackage& package : manifest.packages) {
        if (package.cabFile.isEmpty() || HasSeparator(package.cabFile) || package.cabFile == u"." ||
            package.cabFile == u"..")
            Fail("a cabinet name that is no plain file name");
        if (!package.base.isEmpty() && !StaysBelow(package.base))
            Fail("a base that leads elsewhere");
        if (!package.updateSource.isEmpty() && !StaysBelow(package.updateSource))
            Fail("a source that leads elsewhere");
        if (HasSeparator(package.updateTarget) || package.updateTarget == u"..")
            Fail("a target pattern with a separator");
    }
    return 0;
}
