/*
 * Unpacks cabinet sets with libmspack through an mspack_system whose callbacks send every file and
 * memory call to CExtract's virtual methods. ExtractCabinet checks the paths, opens the first
 * cabinet, and chains each next cabinet it names in the same folder. It then checks that every
 * entry name stays below the target and extracts the entries in order, making folders and
 * restoring times and read-only bits. Callbacks that get no file find the extractor through a
 * thread-local pointer, which CWorkingScope sets around each call into libmspack. Tracked read
 * positions let the first bytes of each file be checked as a signature. Writes are charged against
 * a budget, and going over it removes every file written.
 */
#include "Extract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cabinet {

namespace {

// The target folder, after its '/' is appended, needs at least three characters, and the cabinet's
// folder and name at least two each; e.g. "/a" becomes "/a/" and passes, while "/" stays "/" and
// fails.
constexpr int kMinimumTargetLength = 3;
constexpr int kMinimumPartLength = 2;
// Compared against the first four bytes read from offset 0 of any file libmspack opens.
constexpr int kSignatureLength = 4;
constexpr char kCabinetSignature[] = "MSCF";
constexpr char kEncryptedSignature[] = "CRYP";
constexpr int kNameIsUtf8 = 0x80; // the entry's name is UTF-8, else Latin-1
constexpr int kTimeIsUtc = 0x100; // the entry's date and time are UTC, else local time
// Entry attribute bit for read-only, restored by clearing every write bit of the extracted file.
constexpr int kReadOnly = 0x01;
constexpr mode_t kReadWrite = 0666; // narrowed by the process's umask
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// libmspack is loaded with the first decompressor rather than with the program, which unpacks cabinets only when it
// updates itself. Its two entry points are all it takes: everything else is reached through the decompressor.
constexpr char kMspackLibrary[] = "libmspack.so.0";

// Both pointers stay null when dlopen fails; either one alone is null when its symbol is missing.
struct MspackEntries
{
    decltype(&mspack_create_cab_decompressor) create = nullptr;
    decltype(&mspack_destroy_cab_decompressor) destroy = nullptr;
};

// The dlopen handle is not kept, so the library stays loaded and the pointers stay valid; RTLD_NOW
// makes unresolved dependencies fail here rather than at a later call.
MspackEntries LoadMspack()
{
    MspackEntries entries;
    void* library = dlopen(kMspackLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return entries;
    entries.create = reinterpret_cast<decltype(entries.create)>(dlsym(library, "mspack_create_cab_decompressor"));
    entries.destroy = reinterpret_cast<decltype(entries.destroy)>(dlsym(library, "mspack_destroy_cab_decompressor"));
    return entries;
}

// Null when the library or one of its entry points is missing.
const MspackEntries* Mspack()
{
    // Loaded on the first call only; a failed load is not retried.
    static const MspackEntries s_entries = LoadMspack();
    return s_entries.create != nullptr && s_entries.destroy != nullptr ? &s_entries : nullptr;
}

// What libmspack hands back for each file it opens through us.
struct OpenFile
{
    // libmspack passes only the file to most callbacks, so the extractor is reached through here.
    CExtract* owner;
    // The descriptor from CExtract::Open, also the key of its read position in m_openFiles.
    int handle;
};

// Every mspack_file libmspack hands back was made by Callbacks::Open as an OpenFile, so the cast
// recovers it.
OpenFile* FileOf(mspack_file* file)
{
    return reinterpret_cast<OpenFile*>(file);
}

// Only write and append create the file; update opens an existing one read-write, and any other
// mode reads.
int OpenFlags(int mspackMode)
{
    switch (mspackMode) {
    case MSPACK_SYS_OPEN_WRITE:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case MSPACK_SYS_OPEN_UPDATE:
        return O_RDWR;
    case MSPACK_SYS_OPEN_APPEND:
        return O_WRONLY | O_CREAT | O_APPEND;
    default:
        return O_RDONLY;
    }
}

// Unknown modes fall back to an absolute seek.
int SeekOrigin(int mspackMode)
{
    switch (mspackMode) {
    case MSPACK_SYS_SEEK_CUR:
        return SEEK_CUR;
    case MSPACK_SYS_SEEK_END:
        return SEEK_END;
    default:
        return SEEK_SET;
    }
}

// Bit 0x80 selects UTF-8. Backslashes become '/', so "a\b.txt" gives "a/b.txt", which StaysInside
// and MakeEntryFolder then split on.
QString EntryName(const mscabd_file* entry)
{
    QString name =
        (entry->attribs & kNameIsUtf8) != 0 ? QString::fromUtf8(entry->filename) : QString::fromLatin1(entry->filename);
    return name.replace(u'\\', u'/');
}

// A name that stays below the target folder: relative, without a drive and without a ".." part.
bool StaysInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return false;
    // "a/../b" splits into a, .., b and is rejected; "a..b" is a single part and passes.
    return !name.split(u'/').contains(QStringLiteral(".."));
}

constexpr mode_t kFolderMode = 0777; // narrowed by the process's umask

// A folder itself, not a symbolic link to one.
bool IsRealFolder(const QString& path)
{
    // lstat reports the link itself, so a link to a folder is not a folder here.
    struct stat status = {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsPlainFileName(const QString& name)
{
    // Next-cabinet names must be plain, which keeps the whole set in the first cabinet's folder.
    return !name.contains(u'/') && !name.contains(u'\\');
}

// The cabinet keeps the time as the DOS clock shows it: local time, unless the entry says UTC.
time_t EntryTime(const mscabd_file* entry)
{
    // DOS calendar fields: year 2021 gives tm_year 121, and month 6 gives tm_mon 5. tm_isdst of -1
    // lets mktime decide daylight saving.
    std::tm time = {};
    time.tm_year = entry->date_y - 1900;
    time.tm_mon = entry->date_m - 1;
    time.tm_mday = entry->date_d;
    time.tm_hour = entry->time_h;
    time.tm_min = entry->time_m;
    time.tm_sec = entry->time_s;
    time.tm_isdst = -1;
    return (entry->attribs & kTimeIsUtc) != 0 ? timegm(&time) : mktime(&time);
}

void RestoreTimeAndAttributes(const QString& path, const mscabd_file* entry)
{
    const QByteArray file = QFile::encodeName(path);
    // The access time is left alone (UTIME_OMIT); only the modification time is set, in whole
    // seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {EntryTime(entry), 0}};
    utimensat(AT_FDCWD, file.constData(), times, 0);
    struct stat status = {};
    // Clears the write bits of owner, group and others and keeps the rest, e.g. 0644 becomes 0444;
    // & 07777 drops the file-type bits of st_mode.
    if ((entry->attribs & kReadOnly) != 0 && stat(file.constData(), &status) == 0)
        chmod(file.constData(), status.st_mode & ~kWriteBits & 07777);
}

} // namespace

// libmspack's view of the extractor: the system it calls for memory and files. libmspack copies the system for its
// decompressors, so the calls that get no file (open and allocate) find their extractor as the one working on this
// thread.
struct CExtract::System : mspack_system
{
};

namespace {

// Read by Open and Alloc, which get the system rather than a file with an owner.
thread_local CExtract* t_pWorking = nullptr;

// Makes an extractor the one working on this thread for the life of the scope.
class CWorkingScope
{
public:
    // Keeps the previous extractor so nested scopes restore it in reverse order.
    explicit CWorkingScope(CExtract* extract) : m_previous(std::exchange(t_pWorking, extract)) {}
    ~CWorkingScope() { t_pWorking = m_previous; }
    CWorkingScope(const CWorkingScope&) = delete;
    CWorkingScope& operator=(const CWorkingScope&) = delete;

private:
    CExtract* m_previous;
};

} // namespace

// Static functions for mspack_system's slots. They translate libmspack's calls into CExtract's
// virtual methods and turn thrown values into an abort.
struct CExtract::Callbacks
{
    // Runs a callback's body unless the extraction was aborted; a text thrown inside it aborts the extraction.
    template <typename Result, typename Body> static Result Guarded(CExtract* owner, Result failure, Body&& body)
    {
        // Once aborted, every guarded callback fails at once, so libmspack sees a failing read,
        // write, open or allocation and returns with an error.
        if (owner->m_abort)
            return failure;
        try {
            return body();
        } catch (const char* text) {
            owner->OnThrown(QString::fromLatin1(text));
        } catch (const std::bad_alloc&) {
            owner->OnThrown(QStringLiteral("Fatal error: Out of memory!"));
        } catch (const std::exception& error) {
            owner->OnThrown(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            owner->OnThrown(QStringLiteral("Unknown exception"));
        }
        return failure;
    }

    static mspack_file* Open(mspack_system*, const char* filename, int mode)
    {
        // Open gets no file, so the owner is the thread's working extractor.
        CExtract* owner = t_pWorking;
        return Guarded(owner, static_cast<mspack_file*>(nullptr), [&]() -> mspack_file* {
            // The unique_ptr frees the OpenFile on every path that returns null or throws.
            auto file = std::make_unique<OpenFile>(OpenFile{owner, -1});
            const int flags = OpenFlags(mode);
            file->handle = owner->Open(QString::fromUtf8(filename), flags, kReadWrite);
            if (file->handle < 0) {
                // A failed create is reported as error 8 unless an earlier error is recorded; a
                // failed read-only open leaves the error to TakeLibraryError.
                if ((flags & O_CREAT) != 0 && owner->m_error == kErrorNone)
                    owner->m_error = kErrorCannotCreateFile;
                return nullptr;
            }
            try {
                // A new handle starts at position 0. When the map is full, Set throws, so the
                // descriptor is closed before the text reaches Guarded and aborts.
                owner->m_openFiles.Set(file->handle, 0);
            } catch (...) {
                owner->Close(file->handle);
                throw;
            }
            // A created file is output: it is recorded as the current entry's file, removed if the
            // entry fails, and listed for removal if the set goes over its budget.
            if ((flags & O_CREAT) != 0) {
                owner->m_outputPath = QString::fromUtf8(filename);
                owner->m_writtenFiles << owner->m_outputPath;
            }
            return reinterpret_cast<mspack_file*>(file.release());
        });
    }

    static void Close(mspack_file* file)
    {
        // Takes back ownership so the OpenFile is freed even when closing throws. Unlike the
        // guarded callbacks, Close runs after an abort too.
        std::unique_ptr<OpenFile> open(FileOf(file));
        CExtract* owner = open->owner;
        try {
            owner->Close(open->handle);
        } catch (...) {
            owner->OnThrown(QStringLiteral("Unknown exception"));
        }
        owner->m_openFiles.Remove(open->handle);
    }

    static int Read(mspack_file* file, void* buffer, int bytes)
    {
        const OpenFile* open = FileOf(file);
        CExtract* owner = open->owner;
        return Guarded(owner, -1, [&] {
            // The position before this read; a read starting at 0 gets the file's first bytes,
            // which must be a cabinet signature.
            const off_t start = owner->m_openFiles.Get(open->handle);
            const int got = owner->Read(open->handle, buffer, static_cast<unsigned>(bytes));
            if (got < 0)
                return -1;
            if (start >= 0)
                owner->m_openFiles.Set(open->handle, start + got);
            // A file starting with "CRYP" fails with error 1008 and other bytes fail with error 2;
            // a first read shorter than four bytes is not checked.
            if (start == 0 && got >= kSignatureLength && !owner->CheckSignature(buffer))
                return -1;
            return got;
        });
    }

    static int Write(mspack_file* file, void* buffer, int bytes)
    {
        const OpenFile* open = FileOf(file);
        // Routed through WriteOutput so that every byte is charged against the set's budget.
        return Guarded(open->owner, -1,
                       [&] { return open->owner->WriteOutput(open->handle, buffer, static_cast<unsigned>(bytes)); });
    }

    static int Seek(mspack_file* file, off_t offset, int mode)
    {
        const OpenFile* open = FileOf(file);
        CExtract* owner = open->owner;
        return Guarded(owner, -1, [&] {
            // libmspack expects 0 on success, not the new position. The position is stored so that
            // a later read from 0 is checked again.
            const off_t position = owner->Seek(open->handle, offset, SeekOrigin(mode));
            if (position < 0)
                return -1;
            if (owner->m_openFiles.Get(open->handle) >= 0)
                owner->m_openFiles.Set(open->handle, position);
            return 0;
        });
    }

    static off_t Tell(mspack_file* file)
    {
        const OpenFile* open = FileOf(file);
        // Asks the descriptor directly rather than the tracked position.
        return Guarded(open->owner, off_t(-1), [&] { return open->owner->Seek(open->handle, 0, SEEK_CUR); });
    }

    // libmspack's messages are dropped.
    static void Message(mspack_file*, const char*, ...) {}

    static void* Alloc(mspack_system*, size_t bytes)
    {
        // With no working extractor, memory comes straight from malloc. Otherwise the overridable
        // Allocate supplies it, and Free releases both with free().
        CExtract* owner = t_pWorking;
        if (owner == nullptr)
            return std::malloc(bytes);
        return Guarded(owner, static_cast<void*>(nullptr), [&] { return owner->Allocate(bytes); });
    }

    static void Free(void* pointer) { std::free(pointer); }

    // libmspack's copy takes the source first; memmove also handles overlapping ranges.
    static void Copy(void* source, void* target, size_t bytes) { std::memmove(target, source, bytes); }
};

// Fills every slot libmspack calls; LoadCabinetApi passes this System to create.
CExtract::CExtract() : m_system(std::make_unique<System>())
{
    m_system->open = &Callbacks::Open;
    m_system->close = &Callbacks::Close;
    m_system->read = &Callbacks::Read;
    m_system->write = &Callbacks::Write;
    m_system->seek = &Callbacks::Seek;
    m_system->tell = &Callbacks::Tell;
    m_system->message = &Callbacks::Message;
    m_system->alloc = &Callbacks::Alloc;
    m_system->free = &Callbacks::Free;
    m_system->copy = &Callbacks::Copy;
    m_system->null_ptr = nullptr;
}

// A decompressor exists only after Mspack() returned its entries, so it is not null here.
CExtract::~CExtract()
{
    if (m_decompressor != nullptr)
        Mspack()->destroy(m_decompressor);
}

// Every call resets the error and abort state. A call after a successful one returns 0 with error
// 0.
int CExtract::LoadCabinetApi()
{
    m_error = kErrorNone;
    m_abort = false;
    if (m_decompressor != nullptr)
        return 0;
    const MspackEntries* mspack = Mspack();
    if (mspack == nullptr) {
        m_error = kErrorNoLibrary;
        return 0;
    }
    // create may allocate through Alloc, so the working extractor is set first.
    const CWorkingScope working(this);
    m_decompressor = mspack->create(m_system.get());
    if (m_decompressor == nullptr) {
        m_error = kErrorNoLibrary;
        return 0;
    }
    return 1;
}

int CExtract::ExtractCabinet(const QString& cabinetPath, const QString& targetFolder)
{
    if (m_decompressor == nullptr)
        return 0;
    const CWorkingScope working(this);
    m_abort = false;
    m_outputPath.clear();
    m_error = kErrorNone;
    // Drops positions left over from an earlier run that failed with files still tracked.
    m_openFiles.Clear();

    m_targetFolder = targetFolder;
    if (m_targetFolder.size() > 1 && !m_targetFolder.endsWith(u'/'))
        m_targetFolder += u'/';
    // With no '/' the slash is -1, the folder is empty, and the check fails with error 1002;
    // "/x/a.cab" gives folder "/x/" and name "a.cab".
    const qsizetype slash = cabinetPath.lastIndexOf(u'/');
    const QString folder = cabinetPath.left(slash + 1);
    const QString name = cabinetPath.mid(slash + 1);
    if (m_targetFolder.size() < kMinimumTargetLength || folder.size() < kMinimumPartLength ||
        name.size() < kMinimumPartLength) {
        m_error = kErrorPathTooShort;
        return 0;
    }

    // Grows as each cabinet of the set opens, before the budget is fixed.
    m_cabinetBytes = 0;
    m_outputTooLarge = false;
    m_writtenFiles.clear();
    if (mscabd_cabinet* cabinet = OpenCabinetSet(folder, name)) {
        // E.g. cabinets of 1 MiB in total may unpack 100 MiB; cabinets of 10 MiB would allow 1000
        // MiB and are capped at 512 MiB.
        m_outputBudget = std::min(kMaxOutputSize, kMaxOutputRatio * m_cabinetBytes);
        // Every name is checked before any entry is written, so one bad name writes nothing.
        if (CheckEntryNames(cabinet))
            ExtractEntries(cabinet);
        m_decompressor->close(m_decompressor, cabinet);
    }
    m_cabinetPaths.clear();
    // Over budget, every file this run created is removed, not only the current one.
    if (m_outputTooLarge)
        RemoveWrittenFiles();
    // An abort from a thrown text returns 0 even when m_error is still 0.
    return m_error == kErrorNone && !m_abort ? 1 : 0;
}

// The first cabinet with every cabinet it continues in, or null.
mscabd_cabinet* CExtract::OpenCabinetSet(const QString& folder, const QString& name)
{
    mscabd_cabinet* first = OpenCabinet(folder + name);
    if (first == nullptr) {
        TakeLibraryError();
        return nullptr;
    }
    if (!AppendNextCabinets(first, folder, name)) {
        m_decompressor->close(m_decompressor, first);
        return nullptr;
    }
    return first;
}

// libmspack reads the cabinet's file name again while it extracts, so the name is kept until the set is closed.
mscabd_cabinet* CExtract::OpenCabinet(const QString& path)
{
    // A deque keeps earlier elements in place when one is pushed, so the pointers already given to
    // libmspack stay valid.
    m_cabinetPaths.push_back(QFile::encodeName(path));
    m_cabinetBytes += QFileInfo(path).size();
    return m_decompressor->open(m_decompressor, m_cabinetPaths.back().constData());
}

// Follows the next-cabinet names within the folder. A cabinet naming itself, or one already in the set, ends it.
bool CExtract::AppendNextCabinets(mscabd_cabinet* first, const QString& folder, const QString& name)
{
    // Names compare case-insensitively, so a cabinet "A.CAB" naming "a.cab" ends the chain.
    QSet<QString> seen = {name.toLower()};
    QString current = name;
    for (mscabd_cabinet* last = first; last->nextname != nullptr;) {
        const QString next = QString::fromUtf8(last->nextname);
        // A loop in the names is no error; the set is what was appended so far.
        if (next.compare(current, Qt::CaseInsensitive) == 0 || seen.contains(next.toLower()))
            return true;
        // A name with a slash would leave the cabinet's folder, so it fails the set with error 8.
        if (!IsPlainFileName(next)) {
            m_error = kErrorCannotCreateFile;
            return false;
        }
        mscabd_cabinet* cabinet = OpenCabinet(folder + next);
        if (cabinet == nullptr) {
            TakeLibraryError();
            return false;
        }
        // On failure only the new cabinet is closed here; OpenCabinetSet closes the rest.
        if (m_decompressor->append(m_decompressor, last, cabinet) != MSPACK_ERR_OK) {
            TakeLibraryError();
            m_decompressor->close(m_decompressor, cabinet);
            return false;
        }
        seen.insert(next.toLower());
        current = next;
        last = cabinet;
    }
    return true;
}

bool CExtract::CheckEntryNames(mscabd_cabinet* cabinet)
{
    for (const mscabd_file* entry = cabinet->files; entry != nullptr; entry = entry->next) {
        if (!StaysInside(EntryName(entry))) {
            m_error = kErrorCannotCreateFile;
            return false;
        }
    }
    return true;
}

// Stops at the first entry that fails.
void CExtract::ExtractEntries(mscabd_cabinet* cabinet)
{
    for (mscabd_file* entry = cabinet->files; entry != nullptr; entry = entry->next)
        if (!ExtractEntry(entry))
            return;
}

bool CExtract::ExtractEntry(mscabd_file* entry)
{
    const QString name = EntryName(entry);
    const QString path = m_targetFolder + name;
    if (!MakeEntryFolder(name)) {
        m_error = kErrorCannotCreateFile;
        return false;
    }
    // Cleared so that the Open callback's record shows whether this entry created a file before
    // failing.
    m_outputPath.clear();
    if (m_decompressor->extract(m_decompressor, entry, QFile::encodeName(path).constData()) != MSPACK_ERR_OK) {
        TakeLibraryError();
        if (!m_outputPath.isEmpty())
            QFile::remove(m_outputPath);
        return false;
    }
    // Done after extract returns, once libmspack has written and closed the file.
    RestoreTimeAndAttributes(path, entry);
    return true;
}

// Makes the folders of the entry's name below the target folder one at a time; false when the target folder or one
// on the way is a symbolic link or no folder.
bool CExtract::MakeEntryFolder(const QString& entryName)
{
    // chopped(1) drops the trailing '/'. For target "/out/" and entry "a/b/c.txt", "/out" is
    // checked, then "/out/a" and "/out/a/b" are made; the last part is the file.
    QString folder = m_targetFolder.chopped(1);
    // mkpath may create the target itself; lstat then rejects a target that is a link.
    if (!QDir().mkpath(folder) || !IsRealFolder(folder))
        return false;
    const QStringList parts = entryName.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += u'/' + parts[i];
        const QByteArray encoded = QFile::encodeName(folder);
        // An existing real folder is reused. Otherwise mkdir must succeed and the result must be a
        // real folder, so a link or file in the way fails the entry.
        if (!IsRealFolder(folder) && (mkdir(encoded.constData(), kFolderMode) != 0 || !IsRealFolder(folder)))
            return false;
    }
    return true;
}

// Every byte written counts against what the set may unpack; the write that would pass it fails instead.
int CExtract::WriteOutput(int handle, const void* data, unsigned count)
{
    // E.g. a 100-byte write with 60 bytes left fails and marks the set too large; partial writes
    // are charged by what was written.
    if (qint64(count) > m_outputBudget) {
        m_outputTooLarge = true;
        m_error = kErrorCannotCreateFile;
        return -1;
    }
    const int written = Write(handle, data, count);
    if (written > 0)
        m_outputBudget -= written;
    return written;
}

void CExtract::RemoveWrittenFiles()
{
    for (const QString& path : std::as_const(m_writtenFiles))
        QFile::remove(path);
    m_writtenFiles.clear();
}

void CExtract::TakeLibraryError()
{
    // An error already recorded by the callbacks (signature, create, budget) takes precedence over
    // libmspack's code.
    if (m_error != kErrorNone)
        return;
    const int code = m_decompressor->last_error(m_decompressor);
    // When libmspack reports OK after failing, MSPACK_ERR_ARGS is recorded instead, so m_error is
    // not 0 after a failure.
    m_error = code != MSPACK_ERR_OK ? code : MSPACK_ERR_ARGS;
}

void CExtract::OnThrown(const QString& text)
{
    // The text is logged before the abort; without a log procedure it is only aborted.
    if (m_log)
        m_log(text);
    Abort();
}

bool CExtract::CheckSignature(const void* bytes)
{
    if (std::memcmp(bytes, kCabinetSignature, kSignatureLength) == 0)
        return true;
    m_error = std::memcmp(bytes, kEncryptedSignature, kSignatureLength) == 0 ? kErrorEncrypted : kErrorNotCabinet;
    return false;
}

void CExtract::Abort()
{
    m_abort = true;
}

void* CExtract::Allocate(size_t size)
{
    return std::malloc(size);
}

int CExtract::Read(int handle, void* buffer, unsigned count)
{
    return static_cast<int>(::read(handle, buffer, count));
}

int CExtract::Write(int handle, const void* data, unsigned count)
{
    return static_cast<int>(::write(handle, data, count));
}

int CExtract::Close(int handle)
{
    return handle > 0 ? ::close(handle) : 0;
}

off_t CExtract::Seek(int handle, off_t offset, int origin)
{
    return ::lseek(handle, offset, origin);
}

int CExtract::Open(const QString& path, int flags, int mode)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat status = {};
    // Before a create, an existing regular file gets owner write back, so a read-only file from an
    // earlier extraction can be truncated. A link is left untouched, since lstat sees the link
    // itself.
    if ((flags & O_CREAT) != 0 && lstat(file.constData(), &status) == 0 && S_ISREG(status.st_mode))
        chmod(file.constData(), (status.st_mode | S_IWUSR) & 07777);
    // O_NOFOLLOW makes a create fail when the last part of the path is a symbolic link. O_CLOEXEC
    // keeps the descriptor from passing to executed programs.
    const int noFollow = (flags & O_CREAT) != 0 ? O_NOFOLLOW : 0;
    return ::open(file.constData(), flags | noFollow | O_CLOEXEC, static_cast<mode_t>(mode));
}

} // namespace Cabinet
