/*
 * Parses zip bytes back into entries for the tests. The bytes go into a temporary file because
 * unzOpen64 opens by path, and every entry is read whole into memory with its name and compression
 * method. Bytes that cannot be written, or cannot be opened as a zip, give an empty list.
 */
#pragma once

#include <minizip/unzip.h>

#include <QTemporaryFile>

#include <string>
#include <vector>

// The entries of a zip held in memory, read back with minizip for the tests.
struct ZipEntry
{
    std::string name;
    std::string data;
    int method = 0;
};

inline std::vector<ZipEntry> ReadZip(const std::string& bytes)
{
    std::vector<ZipEntry> entries;
    QTemporaryFile file;
    if (!file.open() || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != qint64(bytes.size()))
        return entries;
    // Flushed so minizip, reading the file by name, sees every byte.
    file.flush();
    unzFile zip = unzOpen64(QFile::encodeName(file.fileName()).constData());
    if (zip == nullptr)
        return entries;
    for (int found = unzGoToFirstFile(zip); found == UNZ_OK; found = unzGoToNextFile(zip)) {
        unz_file_info64 info = {};
        char name[256] = {};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        ZipEntry entry{name, std::string(info.uncompressed_size, '\0'), static_cast<int>(info.compression_method)};
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            const int got = unzReadCurrentFile(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
            // A short read shrinks the data and a failed one empties it; an entry that fails to
            // open keeps its full size, filled with zero bytes.
            entry.data.resize(got > 0 ? static_cast<size_t>(got) : 0);
            unzCloseCurrentFile(zip);
        }
        entries.push_back(std::move(entry));
    }
    unzClose(zip);
    return entries;
}
