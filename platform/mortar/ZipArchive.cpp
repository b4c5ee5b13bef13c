/*
 * Reads a zip archive through minizip's unzip interface. Open reads the whole central directory
 * once into m_entries, keeping each entry's name, size, directory flag and the directory position
 * that minizip needs to jump back to it. Lookups by name or index afterwards use only that list or
 * the optional case-folded index. OpenFile seeks to a stored position and opens the entry,
 * ReadFile pulls bytes from it, and CloseFile reports minizip's checksum result. Close runs before
 * each Open and in the destructor.
 */
#include "ZipArchive.h"

#include <QFile>
#include <QStringDecoder>

#include <minizip/unzip.h>

namespace {

constexpr unsigned long kNameIsUtf8 = 0x800; // general purpose flag bit 11
// The directory bit of the MS-DOS attributes held in the low byte of the external attributes.
constexpr unsigned long kDirectoryAttribute = 0x10;

// m_zip is kept as void*; this casts it back to minizip's handle type.
unzFile Zip(void* zip)
{
    return static_cast<unzFile>(zip);
}

// UTF-8 when the entry says so or its bytes are valid UTF-8; otherwise each byte is one character.
QString DecodeName(const QByteArray& bytes, unsigned long flags)
{
    if ((flags & kNameIsUtf8) != 0)
        return QString::fromUtf8(bytes);
    // Stateless, so hasError reflects only these bytes; a name such as the single byte 0xE9 is not
    // valid UTF-8 and becomes 'é' through Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : name;
}

// The key of the fast index: "Dir/File.TXT" and "dir\file.txt" fold to the same text.
QString FoldedName(QString name)
{
    return name.replace(u'/', u'\\').toCaseFolded();
}

} // namespace

CZipArchive::CZipArchive() = default;

CZipArchive::~CZipArchive()
{
    Close();
}

void CZipArchive::Open(const QString& path)
{
    // Reopening releases the previous archive and empties its entry list before anything new is
    // read.
    Close();
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (m_zip == nullptr)
        throw CZipException("cannot open the archive " + path.toStdString());
    // A directory that fails halfway is closed, so no half-filled entry list stays behind.
    try {
        ReadDirectory();
    } catch (...) {
        Close();
        throw;
    }
}

void CZipArchive::ReadDirectory()
{
    int found = unzGoToFirstFile(Zip(m_zip));
    for (; found == UNZ_OK; found = unzGoToNextFile(Zip(m_zip))) {
        unz_file_info64 info = {};
        // The first call passes no buffers and only learns size_filename; the second fills a
        // buffer one byte larger to leave room for a terminator, which truncate then removes.
        if (unzGetCurrentFileInfo64(Zip(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw CZipException("damaged archive directory");
        QByteArray name(static_cast<qsizetype>(info.size_filename) + 1, '\0');
        unzGetCurrentFileInfo64(Zip(m_zip), &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                0);
        name.truncate(static_cast<qsizetype>(info.size_filename));
        unz64_file_pos position = {};
        // Saved so that OpenFile can jump straight to the entry instead of walking the directory
        // again.
        unzGetFilePos64(Zip(m_zip), &position);

        Entry entry{{}, position.pos_in_zip_directory, position.num_of_file};
        entry.header.m_fileName = DecodeName(name, info.flag).replace(u'/', u'\\');
        entry.header.m_uncompressedSize = info.uncompressed_size;
        // Either the attribute bit or a trailing separator marks a directory; a stored '/' has
        // already become '\' by this point.
        entry.header.m_directory =
            (info.external_fa & kDirectoryAttribute) != 0 || entry.header.m_fileName.endsWith(u'\\');
        m_entries.push_back(std::move(entry));
    }
    // The loop ends on any result other than UNZ_OK, and only the end of the list counts as
    // normal.
    if (found != UNZ_END_OF_LIST_OF_FILE)
        throw CZipException("damaged archive directory");
}

void CZipArchive::Close()
{
    if (m_zip == nullptr)
        return;
    // The open entry is closed before its archive.
    if (m_fileOpen)
        unzCloseCurrentFile(Zip(m_zip));
    unzClose(Zip(m_zip));
    m_zip = nullptr;
    m_fileOpen = false;
    m_entries.clear();
    m_fastIndex.clear();
}

void CZipArchive::EnableFindFast(bool enable)
{
    m_findFast = enable;
    m_fastIndex.clear();
    if (!enable)
        return;
    // Runs from last to first, and insert replaces an existing key, so each name keeps its first
    // entry, as the linear search in FindFile does.
    for (int index = GetNoEntries() - 1; index >= 0; --index)
        m_fastIndex.insert(FoldedName(m_entries[static_cast<size_t>(index)].header.m_fileName), index);
}

int CZipArchive::FindFile(const QString& name, bool caseSensitive) const
{
    // Only case-insensitive lookups use the index, which holds the entries present when
    // EnableFindFast ran; a case-sensitive lookup always walks the list.
    if (!caseSensitive && m_findFast)
        return m_fastIndex.value(FoldedName(name), -1);
    QString wanted = name;
    wanted.replace(u'/', u'\\');
    for (int index = 0; index < GetNoEntries(); ++index) {
        const QString& stored = m_entries[static_cast<size_t>(index)].header.m_fileName;
        if (stored.compare(wanted, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

const CZipArchive::Entry* CZipArchive::EntryAt(int index) const
{
    // The range check shared by every method that takes an index.
    if (index < 0 || index >= GetNoEntries())
        return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

bool CZipArchive::GetFileInfo(CZipFileHeader& header, int index) const
{
    const Entry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    header = entry->header;
    return true;
}

bool CZipArchive::IsFileDirectory(int index) const
{
    const Entry* entry = EntryAt(index);
    return entry != nullptr && entry->header.m_directory;
}

void CZipArchive::OpenFile(int index)
{
    const Entry* entry = EntryAt(index);
    if (entry == nullptr || m_zip == nullptr)
        throw CZipException("no such entry");
    // One entry at a time: opening another closes the current one, and its CloseFile result is
    // dropped.
    if (m_fileOpen)
        CloseFile();
    unz64_file_pos position = {entry->directoryPosition, entry->entryNumber};
    if (unzGoToFilePos64(Zip(m_zip), &position) != UNZ_OK || unzOpenCurrentFile(Zip(m_zip)) != UNZ_OK)
        throw CZipException("cannot read the entry " + entry->header.m_fileName.toStdString());
    m_fileOpen = true;
    // The end flag belongs to the entry just opened.
    m_readToEnd = false;
}

int CZipArchive::ReadFile(void* buffer, unsigned count)
{
    if (!m_fileOpen)
        throw CZipException("no entry is open");
    const int read = unzReadCurrentFile(Zip(m_zip), buffer, count);
    if (read < 0)
        throw CZipException("damaged entry data");
    // A request for zero bytes also returns 0, but it does not mark the end.
    if (read == 0 && count > 0)
        m_readToEnd = true;
    return read;
}

int CZipArchive::CloseFile()
{
    if (!m_fileOpen)
        return 0;
    m_fileOpen = false;
    // minizip reports a checksum mismatch only once the entry has been read to its end.
    if (unzCloseCurrentFile(Zip(m_zip)) == UNZ_CRCERROR)
        return -1;
    // 1 requires that ReadFile saw the end; an entry closed early gives 0 even though nothing was
    // checked.
    return m_readToEnd ? 1 : 0;
}
