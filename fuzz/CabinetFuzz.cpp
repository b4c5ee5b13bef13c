// Cabinet files as the automatic update downloads them. Any bytes must unpack without harm, and whatever unpacks
// lands below the target folder: nothing is written beside the cabinet or anywhere else.
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "cab/Extract.h"

#include <QDir>
#include <QDirIterator>

#include <cstddef>
#include <cstdint>

namespace {

void CheckOnlyTheTargetGrew(const QString& cabinetName, const QString& targetName)
{
    QDirIterator it(Folder().path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name != cabinetName && name != targetName)
            Fail(QStringLiteral("the extraction wrote %1 outside its target").arg(name));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString cabinetName = QStringLiteral("update.cab");
    const QString targetName = QStringLiteral("target");
    WriteWhole(Folder().filePath(cabinetName),
               QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    Cabinet::CExtract extract;
    extract.SetLogProc([](const QString&) {});
    if (extract.LoadCabinetApi() == 1)
        extract.ExtractCabinet(Folder().filePath(cabinetName), Folder().filePath(targetName));

    CheckOnlyTheTargetGrew(cabinetName, targetName);
    QDir(Folder().filePath(targetName)).removeRecursively();
    return 0;
}
