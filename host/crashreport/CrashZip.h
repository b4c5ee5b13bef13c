#pragma once

#include <QByteArray>

#include <functional>

class CCrashFolder;

enum class CrashZipResult
{
    Zipped,  // the zip holds the dump as its one entry
    NoEntry, // the dump could not be opened: the zip was made without an entry
    Failed,  // no zip
};

// Compresses the dump `dumpName` of `folder` into the new zip `zipName` beside it, as its one entry `entryName`,
// deflated at level 9 and read in chunks of kCrashZipChunkBytes. `progress` gets the position 0 to 1000 after each
// chunk and 1000 at the end.
CrashZipResult ZipCrashDump(const CCrashFolder& folder, const char* dumpName, const char* zipName,
                            const QByteArray& entryName, const std::function<void(int)>& progress);

inline constexpr int kCrashZipChunkBytes = 131072;
