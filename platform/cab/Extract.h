#pragma once

#include "OpenFileMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include <sys/types.h>

struct mscab_decompressor;
struct mscabd_cabinet;
struct mscabd_file;

namespace Cabinet {

// Unpacks Microsoft cabinet files ("MSCF") into a folder with libmspack, including sets whose cabinets continue in
// further files of the same folder. It restores each file's modification time and read-only state and creates the
// subfolders the cabinet names; no name leads out of the target folder, and nothing is written through a folder that
// is a symbolic link (the target folder or one below it). A set that would unpack more than kMaxOutputSize, or
// kMaxOutputRatio times the size of its cabinets, fails with error 8 and leaves none of its files. One thread at a
// time may use an extractor; extractors are independent of each other.
//
// libmspack reaches the files through the virtual operations below, so a subclass may stand in for the system.
// Texts thrown inside them ("Overflow in CMap::Set()", "Fatal error: Out of memory!") end the extraction with 0 and
// go to the log procedure; they never cross libmspack.
class CExtract
{
public:
    enum Error
    {
        kErrorNone = 0,
        kErrorNotCabinet = 2,
        kErrorCannotCreateFile = 8, // also for a name that would lead out of the target folder
        kErrorNoLibrary = 1000,
        kErrorPathTooShort = 1002,
        kErrorEncrypted = 1008,
        // other values: libmspack's own error code
    };
    using LogProc = std::function<void(const QString& text)>;

    static constexpr qint64 kMaxOutputSize = qint64(512) * 1024 * 1024;
    static constexpr qint64 kMaxOutputRatio = 100;

    CExtract();
    virtual ~CExtract();
    CExtract(const CExtract&) = delete;
    CExtract& operator=(const CExtract&) = delete;

    // Makes the decompressor, loading libmspack with the first one: 1 when it is ready; 0 when it was made before, or
    // with error 1000 when libmspack cannot be loaded or does not start.
    int LoadCabinetApi();
    // Unpacks the cabinet at `cabinetPath`, and the cabinets it continues in, into `targetFolder` ('/' is appended
    // when missing). 1 on success; 0 on failure, with the reason in GetError().
    int ExtractCabinet(const QString& cabinetPath, const QString& targetFolder);

    int GetError() const { return m_error; }
    void SetLogProc(LogProc log) { m_log = std::move(log); }

protected:
    // Ends the extraction at libmspack's next call into the extractor.
    virtual void Abort();
    // Memory for libmspack; it is freed with free().
    virtual void* Allocate(size_t size);
    virtual int Read(int handle, void* buffer, unsigned count);
    virtual int Write(int handle, const void* data, unsigned count);
    virtual int Close(int handle);
    virtual off_t Seek(int handle, off_t offset, int origin);
    // `flags` and `mode` as open(2) takes them; a file about to be created loses its read-only state first.
    virtual int Open(const QString& path, int flags, int mode);

private:
    struct Callbacks;
    struct System;
    friend struct Callbacks;

    mscabd_cabinet* OpenCabinet(const QString& path);
    mscabd_cabinet* OpenCabinetSet(const QString& folder, const QString& name);
    bool AppendNextCabinets(mscabd_cabinet* first, const QString& folder, const QString& name);
    bool CheckEntryNames(mscabd_cabinet* cabinet);
    void ExtractEntries(mscabd_cabinet* cabinet);
    bool ExtractEntry(mscabd_file* entry);
    bool MakeEntryFolder(const QString& entryName);
    int WriteOutput(int handle, const void* data, unsigned count);
    void RemoveWrittenFiles();
    void TakeLibraryError();
    void OnThrown(const QString& text);
    bool CheckSignature(const void* bytes);

    std::unique_ptr<System> m_system;
    mscab_decompressor* m_decompressor = nullptr;
    int m_error = kErrorNone;
    bool m_abort = false;
    QString m_targetFolder;                // ends with '/'
    QString m_outputPath;                  // the file the current entry is written to, removed when the entry fails
    std::deque<QByteArray> m_cabinetPaths; // of the open cabinets
    qint64 m_cabinetBytes = 0;             // their sizes together
    qint64 m_outputBudget = 0;             // what the set may still unpack
    bool m_outputTooLarge = false;         // the set tried to unpack more
    QStringList m_writtenFiles;            // by this extraction
    COpenFileMap m_openFiles;
    LogProc m_log;
};

} // namespace Cabinet
