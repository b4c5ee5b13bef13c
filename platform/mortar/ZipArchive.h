#pragma once

#include "ZipException.h"
#include "ZipFileHeader.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

// Reads an existing zip archive with minizip: its entries by index, found by name, read in pieces. Entry names come
// with '\' as separator (a stored '/' is turned into '\'). One entry at a time is open for reading.
class CZipArchive
{
public:
    CZipArchive();
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Opens the archive and reads its directory; throws CZipException when it is no readable zip.
    void Open(const QString& path);
    void Close();

    // Looks names up through an index instead of going through the entries.
    void EnableFindFast(bool enable = true);
    // The index of the first entry of that name ('\' or '/' as separator), or -1.
    int FindFile(const QString& name, bool caseSensitive = false) const;
    int GetNoEntries() const { return static_cast<int>(m_entries.size()); }
    // False for an index out of range.
    bool GetFileInfo(CZipFileHeader& header, int index) const;
    bool IsFileDirectory(int index) const;

    // Opens the entry for reading; throws CZipException when it cannot be read (encrypted, unknown method).
    void OpenFile(int index);
    // Reads up to `count` bytes of the open entry: the bytes read, 0 at its end; throws CZipException on damaged
    // data.
    int ReadFile(void* buffer, unsigned count);
    // Closes the open entry: 1 when it was read to its end and its checksum matched, 0 when it was closed before
    // its end, -1 when the checksum did not match.
    int CloseFile();

private:
    struct Entry
    {
        CZipFileHeader header;
        uint64_t directoryPosition;
        uint64_t entryNumber;
    };

    void ReadDirectory();
    const Entry* EntryAt(int index) const;

    void* m_zip = nullptr;
    std::vector<Entry> m_entries;
    QHash<QString, int> m_fastIndex; // case-folded name to the first entry of that name, when enabled
    bool m_findFast = false;
    bool m_fileOpen = false;
    bool m_readToEnd = false;
};
