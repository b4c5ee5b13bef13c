// Settings files (SDB) as they may be found on disk: damaged, truncated or written by someone else. Loading must
// survive any bytes, every value must be readable as each kind, and a file the store wrote itself must load again
// without a warning and be written back to the same bytes (apart from the header fields readers ignore: the count,
// which includes values a save skips, and the time).
#include "FuzzFail.h"
#include "FuzzFiles.h"
#include "LogSink.h"
#include "SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Where the header keeps the count of values and the time of the save.
constexpr qsizetype kIgnoredOffset = 20;
constexpr qsizetype kIgnoredBytes = 12;

// The names the seed files hold values under.
const char* const kKeys[] = {"Main/Squirrel", "Int", "Int64", "Text", "Plain", "Number"};

class CCountingLogView : public ILogView
{
public:
    void ShowLine(const LogLine&) override { ++lines; }
    int lines = 0;
};

QByteArray WithoutIgnoredFields(QByteArray bytes)
{
    if (bytes.size() >= kIgnoredOffset + kIgnoredBytes)
        bytes.replace(kIgnoredOffset, kIgnoredBytes, QByteArray(kIgnoredBytes, '\0'));
    return bytes;
}

void ReadAsEveryKind(CSettingsStore& store)
{
    for (const char* key : kKeys) {
        int32_t number = 0;
        int64_t wide = 0;
        QString text;
        store.GetInt(QLatin1String(key), 0, number);
        store.GetInt64(QLatin1String(key), wide);
        store.GetString(QLatin1String(key), QString(), text);
    }
}

void RemoveFiles()
{
    for (const QString& name : Folder().entryList(QDir::Files | QDir::Hidden))
        QFile::remove(Folder().filePath(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Folder().filePath(QStringLiteral("zaq.config"));
    WriteWhole(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    CSettingsStore store(path);
    store.Load();
    ReadAsEveryKind(store);
    store.Save();
    const QByteArray written = ReadWhole(path);

    CCountingLogView log;
    CLogSink::Attach(&log);
    CSettingsStore again(path);
    again.Load();
    CLogSink::Detach(&log);
    if (log.lines != 0)
        Fail("the store's own file loaded with a warning");
    again.Save();
    if (WithoutIgnoredFields(ReadWhole(path)) != WithoutIgnoredFields(written))
        Fail("the store's own file was not written back as it was");

    RemoveFiles();
    return 0;
}
