/*
 * Keeps the one global archive object. createArchive first tears down any earlier archive, then
 * makes, names and opens a new one; a failure is logged and turns into false. destroyArchive runs
 * the registered window closer before it touches the archive, then closes, deletes and clears it.
 */
#include "ArchiveStartup.h"

#include "ArchiveDatabase.h"

#include "LogSink.h"

namespace {

const QString kTag = QStringLiteral("ARSQ");
void (*s_closeWindows)() = nullptr;

} // namespace

bool createArchive(const QString& profileDir, const QString& profileName)
{
    // Tearing down first means a second call neither leaks the earlier archive nor leaves its
    // windows open.
    destroyArchive();
    g_pArchive = new CArchiveDatabase();
    g_pArchive->SetProfileName(profileName);
    try {
        g_pArchive->Open(profileDir + QStringLiteral(".archive/database.sq3"));
        return true;
    } catch (const std::exception& error) {
        CLogSink::WriteLog(kTag, QStringLiteral("Opening the archive failed: ") + QString::fromUtf8(error.what()), 0);
        CLogSink::WriteLog(QString(),
                           QStringLiteral("Nastąpił wyjątek podczas tworzenia archiwum, to źle. Zrestartuj aplikację, "
                                          "jeśli problem będzie się powtarzał, zawołaj Ulmero (ale wcześniej lepiej "
                                          "sprawdź czy program ma dostęp do swoich plików)."),
                           -2);
        // g_pArchive keeps the unopened object, so callers never find it null after this call.
        return false;
    }
}

void setArchiveWindowCloser(void (*closer)())
{
    s_closeWindows = closer;
}

void destroyArchive()
{
    // The closer runs even when no archive was made, so windows close in every case.
    if (s_closeWindows != nullptr)
        s_closeWindows();
    if (g_pArchive == nullptr)
        return;
    try {
        // A failing Close is only logged; the delete below still runs, so the pointer never
        // dangles.
        g_pArchive->Close();
    } catch (const std::exception& error) {
        CLogSink::WriteLog(kTag, QStringLiteral("Closing the archive failed: ") + QString::fromUtf8(error.what()), 0);
    }
    delete g_pArchive;
    g_pArchive = nullptr;
}
