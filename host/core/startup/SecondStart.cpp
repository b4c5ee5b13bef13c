#include "SecondStart.h"

#include "SharedSection.h"

#include "sys/Process.h"
#include "sys/RemoteWindow.h"

namespace {

const QString kInstanceErrorTitle = QStringLiteral("Błąd instancji");
const QString kInstanceErrorText = QStringLiteral(
    "Liczba instancji programu wskazuje, iż uruchomiona jest conajmniej jedna kopia aplikacji. Jednakże nie można "
    "odnalesć ani jednego okna głownego. Program napotkał najprawdopodobniej nieznany błąd i nie może zakończyć "
    "poprawnie swojego działania. Nastąpi teraz próba usunięcia zablokowanej kopii z pamieci. Jeśli dokonywałeś "
    "właśnie aktualizacji będziesz musiał najpewniej ją powtorzyć. Jeśli operacja się nie powiedzie, wyłącz ręcznie "
    "zaq z managera zadań systemu.");

bool RaiseRunningWindow(const QString& windowClass)
{
    const std::unique_ptr<CRemoteWindow> window = CRemoteWindow::Find(windowClass);
    // A window that takes the connection but leaves its first request unanswered belongs to a copy that hangs as
    // surely as one without a window.
    if (window == nullptr || !window->Show())
        return false;
    window->Restore();
    window->SetForeground();
    window->SendMessage(kOpenUriMessage, 0, 0);
    return true;
}

} // namespace

QString MainWindowClassOf(const QString& programFile)
{
    return kMainWindowClass + u'.' + CopiesScope(programFile);
}

EHandOver HandOverToRunningCopy(CSharedSection& section, const QString& ownExecutable,
                                const MessageBoxProc& showInstanceError, const QString& windowClass, int graceMs)
{
    if (RaiseRunningWindow(windowClass))
        return EHandOver::WindowRaised;
    const pid_t stored = section.ProcessId();
    if (stored == 0)
        return EHandOver::Nothing;
    const std::unique_ptr<CProcess> copy = OpenCopyOfProgram(stored, ownExecutable);
    if (copy == nullptr) {
        section.SetProcessId(0);
        return EHandOver::StaleIdIgnored;
    }
    showInstanceError(kInstanceErrorText, kInstanceErrorTitle);
    // The box waits for the user; a copy that was merely slow may have made its window meanwhile.
    if (RaiseRunningWindow(windowClass))
        return EHandOver::WindowRaised;
    EndStaleCopy(*copy, graceMs);
    section.SetProcessId(0);
    return EHandOver::StaleCopyEnded;
}

// A process id stored by a copy that has ended may since have been given to any other process.
std::unique_ptr<CProcess> OpenCopyOfProgram(pid_t processId, const QString& ownExecutable)
{
    if (processId == GetCurrentProcessId() || ownExecutable.isEmpty())
        return nullptr;
    std::unique_ptr<CProcess> process = CProcess::Open(processId);
    if (process == nullptr || process->ExecutablePath() != ownExecutable || process->Owner() != GetCurrentUserId())
        return nullptr;
    return process;
}

void EndStaleCopy(CProcess& copy, int graceMs)
{
    if (copy.AskToEnd() && copy.WaitForEnd(graceMs))
        return;
    copy.Terminate();
}
