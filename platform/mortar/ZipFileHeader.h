#pragma once

#include <QString>

#include <cstdint>

// One entry of a zip archive as CZipArchive::GetFileInfo describes it.
class CZipFileHeader
{
public:
    // The stored name with '\' between its parts, whatever separator the archive used.
    const QString& GetFileName() const { return m_fileName; }
    uint64_t GetUncomprSize() const { return m_uncompressedSize; }

private:
    friend class CZipArchive;

    QString m_fileName;
    uint64_t m_uncompressedSize = 0;
    bool m_directory = false;
};
