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

} // namespace

EHandOver HandOverToRunningCopy(CSharedSection& section, const QString& ownExecutable,
                                const MessageBoxProc& showInstanceError, const QString& windowClass)
{
    if (std::unique_ptr<CRemoteWindow> window = CRemoteWindow::Find(windowClass)) {
        window->Show();
        window->Restore();
        window->SetForeground();
        window->SendMessage(kOpenUriMessage, 0, 0);
        return EHandOver::WindowRaised;
    }
    const pid_t stored = section.ProcessId();
    if (stored == 0)
        return EHandOver::Nothing;
    const bool ended = EndStaleCopy(
        stored, ownExecutable, [&showInstanceError] { showInstanceError(kInstanceErrorText, kInstanceErrorTitle); });
    section.SetProcessId(0);
    return ended ? EHandOver::StaleCopyEnded : EHandOver::StaleIdIgnored;
}

// A process id stored by a copy that has ended may since have been given to any other process.
bool EndStaleCopy(pid_t processId, const QString& ownExecutable, const std::function<void()>& beforeEnding)
{
    std::unique_ptr<CProcess> process = CProcess::Open(processId);
    if (process == nullptr || ownExecutable.isEmpty() || process->ExecutablePath() != ownExecutable ||
        process->Owner() != GetCurrentUserId())
        return false;
    beforeEnding();
    return process->Terminate();
}
