// The Tlen plug-in's roster cache file as it may be found in a profile: any bytes load without harm, and the store
// they give, once saved, loads back to a store that saves to the same bytes.
#include "FuzzFail.h"

#include "RosterStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(const CRosterStore& store, const QString& path)
{
    if (!store.SaveRosterCache(path))
        Fail(QStringLiteral("the cache could not be written"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("the written cache cannot be read"));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A folder of its own for each input: a damaged file is kept aside in it.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvet.roster"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail(QStringLiteral("no file for the input"));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    CRosterStore store(1, {});
    store.LoadRosterCache(path);
    const QByteArray saved = Saved(store, path);
    CRosterStore again(1, {});
    again.LoadRosterCache(path);
    if (again.Entries().size() != store.Entries().size() || Saved(again, path) != saved)
        Fail(QStringLiteral("a saved cache loads back different"));
    return 0;
}
