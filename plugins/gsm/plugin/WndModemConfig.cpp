/*
 * Runs the phone reading for the download page in a small window where the user picks a profile.
 * The profile's Base64 link block is decoded into a job shared with a worker thread that calls
 * ReadPhoneMessages. The worker's status texts and final outcome are posted back through Report,
 * which posts only while the job still names the window. StopReading cuts the job off from the
 * window, raises the stop flag and waits briefly; a worker that does not end is detached and the
 * module pinned. FinishReading joins the worker and hands the found entries to the page.
 */
#include "WndModemConfig.h"

#include "WndSmsDownload.h"

#include "GsmLog.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"
#include "TemplateControls.h"
#include "mortar/Base64.h"

#include <QLabel>

#include <chrono>
#include <cstring>
#include <functional>

#include <dlfcn.h>

namespace {

// 231 by 156 dialog units in Verdana 8.
constexpr int kWidth = 346;
constexpr int kHeight = 254;
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 62;
constexpr int kBottomStrip = 50;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
// How long closing waits for a stopped worker; the link is polled far more often.
constexpr auto kStopWait = std::chrono::milliseconds(500);

DialogTemplate Template()
{
    using enum ControlClass;
    // The buttons sit centred in the bottom strip at 254 − 50 + (50 − 24) / 2 = 217, and the frame
    // is 346 − 20 = 326 wide.
    const int buttonTop = kHeight - kBottomStrip + (kBottomStrip - kButtonHeight) / 2;
    const int frameWidth = kWidth - 2 * kMargin;
    // "&Pobierz" is placed at 346 − 2 × 90 = 166 and "&Zamknij" at 346 − 10 − 80 = 256. Both
    // buttons end 10 pixels from the right edge, with 10 pixels between them.
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Ustawienia"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, GroupBox, QStringLiteral("Telefon/Profil"), QRect(kMargin, kHeaderHeight, frameWidth, 110)},
                {CWndModemConfig::IDC_PROFILE,
                 ComboBox,
                 {},
                 QRect(2 * kMargin, kHeaderHeight + 26, frameWidth - 20, 24),
                 WS_TABSTOP | CBS_DROPDOWNLIST},
                {CWndModemConfig::IDC_STATUS, Label, {}, QRect(2 * kMargin, kHeaderHeight + 62, frameWidth - 20, 22)},
                {IDOK, Button, QStringLiteral("&Pobierz"),
                 QRect(kWidth - 2 * (kMargin + kButtonWidth), buttonTop, kButtonWidth, kButtonHeight),
                 WS_TABSTOP | BS_DEFPUSHBUTTON},
                {IDCANCEL, Button, QStringLiteral("&Zamknij"),
                 QRect(kWidth - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight),
                 WS_TABSTOP | BS_PUSHBUTTON},
            }};
}

// Posts a call of the job's window to the user-interface thread, unless the window no longer waits for the run. A
// call posted to a window destroyed before it runs is dropped with the window's posted events.
void Report(const std::shared_ptr<SmsReadJob>& job, std::function<void(CWndModemConfig&)> call)
{
    // The lock is held while the window is read and the call posted. Once StopReading has cleared
    // the window under the same lock, no new call is posted.
    const std::lock_guard<std::mutex> guard(job->reportLock);
    CWndModemConfig* window = job->window;
    if (window != nullptr)
        QMetaObject::invokeMethod(
            window, [window, call = std::move(call)] { call(*window); }, Qt::QueuedConnection);
}

// A worker left running goes on in this module's code, so the module stays loaded for the rest of the process.
void KeepThisModuleLoaded()
{
    Dl_info info{};
    // dladdr finds the file that holds this function. Reopening it with RTLD_NOLOAD |
    // RTLD_NODELETE only takes a reference to the already loaded library and marks it never to be
    // unloaded.
    if (dladdr(reinterpret_cast<const void*>(&KeepThisModuleLoaded), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

CWndModemConfig::CWndModemConfig(std::vector<SmsProfileChoice> profiles, CWndSmsDownload& page, CWnd* parent)
    : CUIWin7Window(IDD, parent), m_profiles(std::move(profiles)), m_page(page)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    SetTemplateModule(ThisModule());
    m_bNoNavigation = TRUE;
    m_bNoMinSize = TRUE;
    // The texts as the window has always shown them.
    m_strTitle = QStringLiteral("Konfiguracja połaczenia");
    m_strDescription = QStringLiteral("Wybierz profil połączenia, którego chesz użyć.");
}

CWndModemConfig::~CWndModemConfig()
{
    StopReading();
}

CComboBox* CWndModemConfig::Profiles() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_PROFILE));
}

QString CWndModemConfig::StatusText() const
{
    const auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
    return status != nullptr ? status->text() : QString();
}

BOOL CWndModemConfig::OnInitDialog()
{
    CUIWin7Window::OnInitDialog();
    for (const SmsProfileChoice& profile : m_profiles)
        Profiles()->AddString(profile.name);
    // List indexes match m_profiles indexes, which StartReading relies on.
    if (!m_profiles.empty())
        Profiles()->SetCurSel(0);
    return TRUE;
}

void CWndModemConfig::OnOK()
{
    // "&Pobierz" does not close the window, and a click while reading is ignored.
    if (!IsReading())
        StartReading();
}

// "Zamknij", Escape and the window's close all come here, also while the phone is read.
void CWndModemConfig::OnCancel()
{
    StopReading();
    CUIWin7Window::OnCancel();
}

void CWndModemConfig::StartReading()
{
    const int chosen = Profiles()->GetCurSel();
    if (chosen < 0 || chosen >= static_cast<int>(m_profiles.size()))
        return;
    const QByteArray block = lutBase64Decode(m_profiles[static_cast<size_t>(chosen)].config);
    // A block shorter than GsmLinkConfig starts no run; a longer one is cut to the structure's
    // size.
    if (block.size() < static_cast<qsizetype>(sizeof(GsmLinkConfig))) {
        SetStatus(QStringLiteral("Błędna konfiguracja profilu."));
        return;
    }
    m_job = std::make_shared<SmsReadJob>();
    std::memcpy(&m_job->link, block.constData(), sizeof(GsmLinkConfig));
    m_job->window = this;
    // The future is taken before the thread starts, so StopReading can wait on it.
    m_workerEnded = m_job->ended.get_future();
    EnableControls(false);
    // The worker holds its own copy of the job pointer, so the job lives until both sides drop it.
    m_worker = std::thread([job = m_job] {
        const auto status = [&job](const QString& text) {
            Report(job, [text](CWndModemConfig& window) { window.SetStatus(text); });
        };
        const PhoneReading outcome = ReadPhoneMessages(job->link, status, job->stop, job->entries);
        Report(job, [outcome](CWndModemConfig& window) { window.FinishReading(outcome); });
        // The promise is set only after the final report was posted or dropped, so a ready future
        // means the worker no longer touches the window.
        job->ended.set_value();
    });
}

void CWndModemConfig::StopReading()
{
    if (!m_worker.joinable())
        return;
    // The flag goes up first so the worker can notice it while the window is being cut off.
    m_job->stop = true;
    {
        const std::lock_guard<std::mutex> guard(m_job->reportLock);
        m_job->window = nullptr;
    }
    if (m_workerEnded.wait_for(kStopWait) == std::future_status::ready) {
        m_worker.join();
    } else {
        GsmLog(0, "The phone reading did not end when stopped; it is left to end on its own");
        KeepThisModuleLoaded();
        m_worker.detach();
    }
    // Only this window's reference is dropped here; a detached worker keeps the job alive.
    m_job.reset();
}

void CWndModemConfig::SetStatus(const QString& text)
{
    if (auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS)))
        status->setText(text);
}

// "Zamknij" stays enabled: it stops a run.
void CWndModemConfig::EnableControls(bool enable)
{
    for (const UINT id : {UINT(IDOK), IDC_PROFILE})
        EnableDlgItem(*this, id, enable);
}

void CWndModemConfig::FinishReading(PhoneReading outcome)
{
    // A call queued before StopReading may arrive afterwards; with no worker left, it is ignored.
    if (!m_worker.joinable())
        return;
    // The worker has already reported, so this waits only for its last step.
    m_worker.join();
    switch (outcome) {
    case PhoneReading::NotReached:
        SetStatus(QStringLiteral("Nie można połączyć z telefonem."));
        break;
    case PhoneReading::ListingFailed:
        SetStatus(QStringLiteral("Nie można pobrać listy z telefonu."));
        break;
    case PhoneReading::NothingListed:
        m_page.ClearEntries();
        SetStatus(QStringLiteral("Zakończono."));
        break;
    case PhoneReading::Listed:
        SetStatus(QStringLiteral("Ładuję..."));
        m_page.ShowEntries(std::move(m_job->entries));
        SetStatus(QStringLiteral("Zakończono."));
        break;
    }
    m_job.reset();
    // The controls come back before a successful run ends the window with IDOK.
    EnableControls(true);
    if (outcome == PhoneReading::Listed)
        EndDialog(IDOK);
}
