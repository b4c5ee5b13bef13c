// Private profile files ("zaq.ini" beside the program), which a user or an installer edits by hand. The input gives a
// section name and a key name (each up to a line feed) and then the file. Any file must read without harm, and a
// section put before it must win over whatever the file holds, its names matched without regard to case and its
// value unquoted.
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "sys/PrivateProfile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

QString FilePath()
{
    return Folder().filePath(QStringLiteral("zaq.ini"));
}

// The text up to the next line feed, taken off the front of `bytes`.
QString TakeLine(QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray line = end < 0 ? bytes : bytes.left(end);
    bytes.remove(0, end < 0 ? bytes.size() : end + 1);
    return QString::fromUtf8(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString section = TakeLine(file);
    const QString key = TakeLine(file);

    WriteWhole(FilePath(), file);
    GetPrivateProfileStringW(section, key, QStringLiteral("default"), FilePath());

    WriteWhole(FilePath(), QByteArray("[Fuzz Section]\n Fuzz Key = 'first' \n") + file);
    if (GetPrivateProfileStringW(QStringLiteral("fuzz section"), QStringLiteral("FUZZ KEY"), QString(), FilePath()) !=
        QLatin1String("first"))
        Fail(QStringLiteral("the first section did not count"));
    return 0;
}
