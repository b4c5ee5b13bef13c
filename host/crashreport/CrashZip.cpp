/*
 * Writes the dump into a fresh zip with minizip, routing minizip's file opening through the crash
 * folder so that the zip is created exclusively inside it. ZipCrashDump installs the default stdio
 * callbacks, replaces only the open hook and creates the archive. It adds one deflated entry
 * stamped with the local time and copies the dump into it chunk by chunk, reporting per-mille
 * progress. Once the archive is opened it is always closed, and a failed close turns any result
 * into Failed.
 */
#include "CrashZip.h"

#include "CrashFolder.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCompressionLevel = 9;

// minizip opens the zip through this: exclusively, inside the private folder.
voidpf OpenZipExclusive(voidpf opaque, const void* name, int)
{
    // opaque is the folder that ZipCrashDump stored, and name is the zipName passed to
    // zipOpen2_64.
    const auto* folder = static_cast<const CCrashFolder*>(opaque);
    const int descriptor = folder->CreateExclusive(static_cast<const char*>(name));
    if (descriptor < 0)
        return nullptr;
    // On success the FILE takes over the descriptor, and the remaining default stdio callbacks
    // read and write through it.
    FILE* file = fdopen(descriptor, "w+b");
    if (file == nullptr)
        close(descriptor);
    return file;
}

zip_fileinfo EntryInfo()
{
    zip_fileinfo info = {};
    const time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // tm_mon stays zero-based and tm_year becomes the full year, as minizip's tm_zip fields take
    // them.
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

bool CopyIntoEntry(zipFile zip, int dump, const std::function<void(int)>& progress)
{
    struct stat status = {};
    // If fstat fails, the length is 0 and only the final 1000 is reported.
    const uint64_t length = fstat(dump, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
    std::vector<char> chunk(kCrashZipChunkBytes);
    uint64_t done = 0;
    for (;;) {
        const ssize_t got = read(dump, chunk.data(), chunk.size());
        // A read interrupted by a signal is retried rather than treated as an error.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(got)) != ZIP_OK)
            return false;
        done += static_cast<uint64_t>(got);
        if (length > 0)
            progress(static_cast<int>(std::min<uint64_t>(done, length) * 1000 / length));
    }
    progress(1000);
    return true;
}

} // namespace

CrashZipResult ZipCrashDump(const CCrashFolder& folder, const char* dumpName, const char* zipName,
                            const QByteArray& entryName, const std::function<void(int)>& progress)
{
    zlib_filefunc64_def files = {};
    fill_fopen64_filefunc(&files);
    files.zopen64_file = &OpenZipExclusive;
    // opaque is a non-const pointer; OpenZipExclusive only reads the folder back through a const
    // pointer.
    files.opaque = const_cast<CCrashFolder*>(&folder);
    zipFile zip = zipOpen2_64(zipName, APPEND_STATUS_CREATE, nullptr, &files);
    if (zip == nullptr)
        return CrashZipResult::Failed;

    // NoEntry remains when the dump cannot be opened: the zip is still created and closed, empty.
    CrashZipResult result = CrashZipResult::NoEntry;
    const int dump = folder.OpenForReading(dumpName);
    if (dump >= 0) {
        const zip_fileinfo info = EntryInfo();
        const bool copied = zipOpenNewFileInZip(zip, entryName.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                                Z_DEFLATED, kCompressionLevel) == ZIP_OK &&
                            CopyIntoEntry(zip, dump, progress);
        // The entry is closed even when opening or copying failed, and a failed close also makes
        // the result Failed.
        const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
        result = copied && closed ? CrashZipResult::Zipped : CrashZipResult::Failed;
        close(dump);
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        result = CrashZipResult::Failed;
    return result;
}
