// Add-on packages as a user may be handed them: a zip archive with "repo.xml". Any bytes must install without harm,
// and whatever the installer writes lands in the program's "libs", "plugins" and "theme" folders: nothing beside them
// and nothing outside the program folder.
#include "FuzzFail.h"
#include "AddonInstaller.h"
#include "CommandLine.h"
#include "FuzzFiles.h"

#include <QDir>
#include <QDirIterator>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kPackageName = QStringLiteral("package.zaqPackage");
const QString kProgramName = QStringLiteral("program");
const QStringList kInstalledFolders = {QStringLiteral("libs"), QStringLiteral("plugins"), QStringLiteral("theme")};

void MakeProgramFolder()
{
    for (const QString& folder : kInstalledFolders)
        if (!QDir().mkpath(Folder().filePath(kProgramName + u'/' + folder + QStringLiteral("/sub"))))
            Fail(QStringLiteral("cannot make the program folder"));
}

// The package, the program folder with its three folders made above, and files inside those three folders.
bool MayExist(const QString& path, bool isFile)
{
    const QStringList parts = path.split(u'/');
    if (path == kPackageName || path == kProgramName)
        return true;
    if (parts[0] != kProgramName || !kInstalledFolders.contains(parts.value(1)))
        return false;
    return isFile || parts.size() == 2 || (parts.size() == 3 && parts[2] == u"sub");
}

void CheckOnlyTheInstalledFoldersGrew()
{
    QDirIterator it(Folder().path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = Folder().relativeFilePath(it.next());
        if (!MayExist(path, it.fileInfo().isFile()))
            Fail(QStringLiteral("the installer wrote ") + path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeProgramFolder();
    const QString package = Folder().filePath(kPackageName);
    WriteWhole(package, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    CCommandLine commandLine;
    commandLine.Parse(QStringLiteral("zaq -install \"") + package + QStringLiteral("\""));
    CAddonInstaller installer([](const QString&, const QString&, CAddonInstaller::BoxIcon) { return true; },
                              [](const QString&) {}, Folder().filePath(kProgramName) + u'/');
    installer.Run(commandLine);

    CheckOnlyTheInstalledFoldersGrew();
    QDir(Folder().filePath(kProgramName)).removeRecursively();
    return 0;
}
