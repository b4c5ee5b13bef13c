/*
 * Unpacks downloaded update cabinets and starts the separate updater program.
 * ExtractUpdatePackages handles the downloads in order. The updater's own cabinet goes straight
 * into the update folder, and every other cabinet goes into the extraction folder under its
 * package's base. A package that names both updateSource and updateTarget then gets copies of the
 * source under the names of the matching installed files. LaunchUpdater comes after this and
 * expects that cabinet to have put zaq-update at the top of the update folder.
 */
#include "UpdateStages.h"

#include "UpdateFolder.h"
#include "cab/Extract.h"
#include "sys/OwnEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kUpdaterName = QStringLiteral("zaq-update");

// Turns a manifest base into a relative folder prefix. Backslashes become slashes and a trailing
// slash is added, so "plugins\" gives "plugins/", while "" stays "" and means the folder root.
QString AsFolder(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

// QFile::copy does not overwrite, so an existing target is removed first. Returns false if either
// step fails.
bool CopyOver(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

// Each installed file whose name matches updateTarget gets a copy of updateSource under its own
// name in the extracted folder, so installing the extracted files replaces each of them with the
// new source.
void PrepareTargets(const UpdatePackage& package, const QString& extracted, const QString& programFolder,
                    const UpdateUserErrorProc& userError)
{
    const QString installed = programFolder + AsFolder(package.base);
    const QString source = extracted + QString(package.updateSource).replace(u'\\', u'/');
    // Hidden is included so that dot-files match too. entryList gives bare names, which are joined
    // to the extraction folder.
    for (const QString& name : QDir(installed).entryList({package.updateTarget}, QDir::Files | QDir::Hidden)) {
        const QString target = extracted + name;
        // The source file itself also matches the pattern, and copying it onto itself would delete
        // it first.
        if (target == source)
            continue;
        // A failed copy is reported to the user, but the other copies and the stage carry on.
        if (!CopyOver(source, target))
            userError(QStringLiteral("Nie udało się przygotować pliku: ") + target);
    }
}

} // namespace

bool ExtractUpdatePackages(const std::vector<UpdateDownload>& downloads, const CUpdateFolder& folder,
                           const QString& programFolder, Cabinet::CExtract& extract, const UpdateLogProc& log,
                           const UpdateUserErrorProc& userError)
{
    for (const UpdateDownload& download : downloads) {
        const QString target =
            download.isUpdater ? folder.Path() : folder.ExtractionFolder() + AsFolder(download.package.base);
        // 1 is the extractor's success value. Any other result stops at this cabinet, and the
        // cabinets before it stay unpacked.
        if (extract.ExtractCabinet(download.localFile, target) != 1) {
            log(QStringLiteral("ERROR, extraction of %1 failed (%2)!")
                    .arg(QFileInfo(download.localFile).fileName())
                    .arg(extract.GetError()),
                0);
            return false;
        }
        // Both fields are needed: without the pattern there is nothing to match, and without the
        // source there is nothing to copy.
        if (!download.package.updateSource.isEmpty() && !download.package.updateTarget.isEmpty())
            PrepareTargets(download.package, target, programFolder, userError);
    }
    return true;
}

bool LaunchUpdater(const CUpdateFolder& folder, const QString& programFolder)
{
    QFile updater(folder.Path() + kUpdaterName);
    if (!QFileInfo(updater.fileName()).isFile())
        return false;
    // The unpacked file may lack an execute bit, so the owner's bit is added before it is started.
    if (!updater.setPermissions(updater.permissions() | QFileDevice::ExeOwner))
        return false;
    return StartDetachedWithUserEnvironment(updater.fileName(), {programFolder});
}
