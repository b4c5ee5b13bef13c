// "smsProfiles.xml" as it may be found in a profile folder. Any bytes must load without harm; loading must never lose
// the file (one that yields no root is kept aside whole); and what is written for the profiles read must read back
// to profiles that are written the same way again.
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "SmsProfilesFile.h"
#include "XmlParser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void RemoveFiles()
{
    for (const QString& name : Folder().entryList(QDir::Files | QDir::Hidden))
        QFile::remove(Folder().filePath(name));
}

std::vector<CSmsProfile> Reread(const QByteArray& written)
{
    const std::vector<CXmlElement> roots = CXmlParser().Parse(written.constData());
    if (roots.size() != 1)
        Fail("the written profiles did not read back as one root");
    return SmsProfilesFromXml(roots.front());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = Folder().filePath(QStringLiteral("smsProfiles.xml"));
    WriteWhole(path, content);
    const std::vector<CSmsProfile> loaded = LoadSmsProfiles(path);
    if (ReadWhole(path) != content && ReadWhole(path + QStringLiteral(".damaged")) != content)
        Fail("loading lost the file");

    const QByteArray written = SmsProfilesToXml(loaded);
    const std::vector<CSmsProfile> reread = Reread(written);
    if (reread.size() > loaded.size())
        Fail("writing made up a profile");
    if (SmsProfilesToXml(reread) != SmsProfilesToXml(Reread(SmsProfilesToXml(reread))))
        Fail("written profiles do not settle");
    if (!SaveSmsProfiles(path, loaded) || ReadWhole(path) != written)
        Fail("saving did not write the profiles' text");
    RemoveFiles();
    return 0;
}
