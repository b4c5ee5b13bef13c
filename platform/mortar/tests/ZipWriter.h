/*
 * Writes a test archive with minizip, one entry per ZipEntryData in the given order, and returns
 * true only if the archive and every entry were written.
 */
#pragma once

#include <minizip/zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// Zip archives for the tests, written with minizip's writer.
struct ZipEntryData
{
    QByteArray name; // as stored; a name ending with '/' is a folder
    QByteArray data;
    bool deflate = true;
    bool utf8Flag = false;
};

inline bool WriteZip(const QString& path, const std::vector<ZipEntryData>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool good = true;
    for (const ZipEntryData& entry : entries) {
        zip_fileinfo info = {};
        const int method = entry.deflate ? Z_DEFLATED : 0;
        // 0x800 is bit 11 of the zip general-purpose flag, which marks the entry name as UTF-8.
        const uLong flags = entry.utf8Flag ? 0x800 : 0;
        // Once a step fails, && skips every later step, yet zipClose still runs, so the file is
        // closed.
        good = good &&
               zipOpenNewFileInZip4_64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                       0, 0, flags, 0) == ZIP_OK &&
               zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK &&
               zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && good;
}
