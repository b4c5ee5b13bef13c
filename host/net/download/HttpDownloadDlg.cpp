/*
 * Shows the progress of a file download whose network work runs on a worker thread. OnInitDialog
 * asks about overwriting, parses the stored URL and starts the worker, which calls DownloadAll and
 * then posts WM_DOWNLOAD_COMPLETE. The worker never touches widgets: display changes go through
 * PostToControls as queued calls, and questions to the user block in AskOnUiThread until the UI
 * thread answers or an abort is seen. Cancel only requests an abort. The dialog ends when the
 * completion message arrives, and OnDestroy waits for the thread.
 */
#include "HttpDownloadDlg.h"

#include "ClientCertDlg.h"
#include "DownloadLoginDlg.h"
#include "DownloadMessages.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The template's size and places in dialog units, turned into pixels with the font's average character width and
// height as a dialog's base units.
constexpr int kTemplateWidth = 227;
constexpr int kTemplateHeight = 124;
// How often, in milliseconds, a worker waiting for an answer checks for an abort.
constexpr int kPromptPollMs = 50;
// The rate and time left are updated only once at least this many milliseconds have passed since
// the last update.
constexpr DWORD kRateGateMs = 1001;
// Error value returned to the engine when the user declines to log in.
constexpr DWORD ERROR_CANCELLED = 1223;
const QString kFontFace = QStringLiteral("Verdana");
constexpr int kFontPoints = 8;

struct BaseUnits
{
    int x;
    int y;
};

BaseUnits TemplateBaseUnits()
{
    QFont font(kFontFace);
    font.setPointSize(kFontPoints);
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The alphabet has 52 letters, so width/26 is twice the average width, and (x+1)/2 rounds it
    // half up. A 312-pixel alphabet gives 312/26=12, then 13/2=6.
    return {(metrics.horizontalAdvance(alphabet) / 26 + 1) / 2, metrics.height()};
}

QRect DialogRect(const BaseUnits& units, int x, int y, int width, int height)
{
    // Dialog units are quarters of the x unit and eighths of the y unit. With units 6 and 13, the
    // 227×124 template becomes 340×201 pixels.
    return QRect(x * units.x / 4, y * units.y / 8, width * units.x / 4, height * units.y / 8);
}

void AddLabel(CWnd& window, const BaseUnits& units, UINT id, const QString& text, int x, int y, int width, int height)
{
    auto* label = new QLabel(text, &window);
    label->setGeometry(DialogRect(units, x, y, width, height));
    label->setTextFormat(Qt::PlainText);
    // Fixed texts get no control id, since nothing looks them up later.
    if (id != 0)
        CWnd::SetDlgCtrlID(label, id);
    // A substitute font may be wider than the template's; the fixed texts have room before the values.
    if (id == 0 && label->sizeHint().width() > label->width())
        label->resize(label->sizeHint().width(), label->height());
}

void CreateControls(CWnd& window)
{
    const BaseUnits units = TemplateBaseUnits();
    AddLabel(window, units, CHttpDownloadDlg::IDC_STATUS, {}, 6, 7, 214, 8);
    AddLabel(window, units, CHttpDownloadDlg::IDC_FILESTATUS, {}, 6, 20, 214, 8);
    auto* progress = new QProgressBar(&window);
    progress->setGeometry(DialogRect(units, 6, 34, 214, 10));
    progress->setAccessibleName(QStringLiteral("Progress1"));
    progress->setTextVisible(false);
    // The bar always counts percent, as ShowPercent sets it.
    progress->setRange(0, 100);
    progress->setValue(0);
    CWnd::SetDlgCtrlID(progress, CHttpDownloadDlg::IDC_PROGRESS1);
    AddLabel(window, units, 0, QStringLiteral("Estimated time left:"), 6, 51, 60, 8);
    AddLabel(window, units, CHttpDownloadDlg::IDC_TIMELEFT, {}, 78, 51, 142, 8);
    AddLabel(window, units, 0, QStringLiteral("Transfer rate:"), 6, 64, 43, 8);
    AddLabel(window, units, CHttpDownloadDlg::IDC_TRANSFER_RATE, {}, 79, 64, 141, 8);
    AddLabel(window, units, 0, QStringLiteral("File:"), 6, 78, 43, 8);
    AddLabel(window, units, CHttpDownloadDlg::IDC_FILECOUNT, {}, 79, 78, 141, 8);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    cancel->setGeometry(DialogRect(units, 170, 100, 50, 14));
    // Cancel is the dialog's only button and its default.
    cancel->setDefault(true);
    CWnd::SetDlgCtrlID(cancel, IDCANCEL);
}

DialogTemplate Template()
{
    // The window size uses the same base units as CreateControls, so the controls and the window
    // scale together.
    return {.size = DialogRect(TemplateBaseUnits(), 0, 0, kTemplateWidth, kTemplateHeight).size(),
            .caption = QStringLiteral("File Download"),
            .style = WS_CAPTION,
            .fontFace = kFontFace,
            .fontPoints = kFontPoints,
            .createControls = CreateControls};
}

int ShowMessageBox(const QString& text, UINT type)
{
    // Only MB_YESNO asks a question. Any other type shows a warning and answers IDOK.
    if (type == CHttpDownloadDlg::MB_YESNO)
        return QMessageBox::question(nullptr, QStringLiteral("File Download"), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                   ? CHttpDownloadDlg::IDYES
                   : CHttpDownloadDlg::IDNO;
    QMessageBox::warning(nullptr, QStringLiteral("File Download"), text);
    return IDOK;
}

DWORD GetTickCount()
{
    // The cast keeps the low 32 bits. Differences between two such values are taken in unsigned
    // arithmetic, so they stay correct across the wrap.
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

CHttpDownloadDlg::CHttpDownloadDlg(CWnd* parent)
    : CDialog(IDD, parent), m_messageBox(ShowMessageBox), m_credentials(CDownloadLoginDlg::Ask),
      m_certificate(CClientCertDlg::Choose), m_ticks(GetTickCount)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    RegisterDownloadMessages();
    // The handler is registered before any worker exists that could post the message.
    OnMessage(WM_DOWNLOAD_COMPLETE,
              [this](WPARAM wParam, LPARAM lParam) { return OnDownloadComplete(wParam, lParam); });
}

CHttpDownloadDlg::~CHttpDownloadDlg()
{
    // If the thread was not already released in OnDestroy, it is stopped and waited for here.
    if (m_pThread) {
        Abort();
        m_pThread->wait();
    }
}

QString CHttpDownloadDlg::ByteCountText(uint64_t bytes)
{
    // Up to 1023 bytes the count is shown as exact bytes. Up to 0xFFFFF it is shown in KB with one
    // decimal, so 1536 gives "1.5 KB". Above that it is shown in MB with two decimals, so 3145728
    // gives "3.00 MB".
    if (bytes <= 1023)
        return FormatDownloadMessage(2021, QString::number(bytes));
    if (bytes <= 0xFFFFF)
        return FormatDownloadMessage(2023, QString::asprintf("%0.1f", static_cast<double>(bytes) / 1024));
    return FormatDownloadMessage(2025, QString::asprintf("%0.2f", static_cast<double>(bytes) / 1048576));
}

QString CHttpDownloadDlg::TimeText(DWORD seconds)
{
    if (seconds < 60)
        return FormatDownloadMessage(2018, QString::number(seconds));
    // For example, 125 seconds gives "2 min 5 sec", while 120 drops the seconds and gives "2 min".
    const DWORD minutes = seconds / 60;
    const DWORD rest = seconds % 60;
    if (rest == 0)
        return FormatDownloadMessage(2019, QString::number(minutes));
    return FormatDownloadMessage(2020, QString::number(minutes), QString::number(rest));
}

QString CHttpDownloadDlg::TimeLeftText(DWORD seconds, uint64_t copied, uint64_t total)
{
    // The parts nest, for example "2 min 5 sec (1.5 KB of 3.00 MB copied)".
    return FormatDownloadMessage(2027, TimeText(seconds),
                                 FormatDownloadMessage(2017, ByteCountText(copied), ByteCountText(total)));
}

QString CHttpDownloadDlg::TransferRateText(double bytesPerMs)
{
    // The bytes per millisecond are shown directly as KB/Sec. So 12.3 gives "12 KB/Sec" and 2.5
    // gives "2.50 KB/Sec". Below 1, the value times 1024 is shown in bytes, so 0.5 gives "512
    // Bytes/Sec".
    if (bytesPerMs >= 1)
        return FormatDownloadMessage(2029, QString::asprintf(bytesPerMs >= 10 ? "%0.0f" : "%0.2f", bytesPerMs));
    return FormatDownloadMessage(2028, QString::asprintf("%0.0f", bytesPerMs * 1024));
}

QString CHttpDownloadDlg::StatusInformationText(const void* information, DWORD length)
{
    if (information == nullptr || length == 0)
        return {};
    const auto* bytes = static_cast<const char*>(information);
    // Text of ours in UTF-16 has a zero high byte in its first character; 8-bit text has none before its end.
    const bool wide = length >= 2 && length % 2 == 0 && bytes[0] != 0 && bytes[1] == 0;
    if (wide) {
        QString text = QString::fromUtf16(static_cast<const char16_t*>(information), length / 2);
        // The wide text ends at its first NUL, or at `length` when there is none.
        return text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    }
    // The 8-bit text likewise stops at the first NUL within `length`.
    return QString::fromLocal8Bit(bytes, static_cast<qsizetype>(qstrnlen(bytes, length)));
}

void CHttpDownloadDlg::DoDataExchange(CDataExchange* dataExchange)
{
    CDialog::DoDataExchange(dataExchange);
    // Any of these can be null; every later update checks before using one.
    m_ctrlStatus = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
    m_ctrlTransferRate = qobject_cast<QLabel*>(GetDlgItem(IDC_TRANSFER_RATE));
    m_ctrlTimeLeft = qobject_cast<QLabel*>(GetDlgItem(IDC_TIMELEFT));
    m_ctrlProgress = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS1));
    m_ctrlFileStatus = qobject_cast<QLabel*>(GetDlgItem(IDC_FILESTATUS));
    m_ctrlFileCount = qobject_cast<QLabel*>(GetDlgItem(IDC_FILECOUNT));
}

BOOL CHttpDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Per-run state is reset here, because ProgressPercent and byte counts are compared against
    // it.
    m_sError.clear();
    m_nLastPercent = -1;
    m_nLastBytes = 0;
    // Declining to overwrite ends the dialog before any thread starts.
    if (!ConfirmOverwrite()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    ParsedUrl parsed;
    if (!ParseStoredUrl(m_nCurrent, parsed)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_nServiceType = static_cast<int32_t>(parsed.serviceType);
    m_strServerName = parsed.server;
    m_strFileName = FileNameOf(parsed.object);
    if (m_ctrlFileStatus != nullptr)
        m_ctrlFileStatus->setText(FormatDownloadMessage(2002, m_strFileName, m_strServerName));
    if (!StartWorker())
        EndDialog(IDCANCEL);
    return TRUE;
}

bool CHttpDownloadDlg::ConfirmOverwrite()
{
    const QString file = m_arrFiles.value(m_nCurrent);
    // No question is asked when there is no path, the file is absent, a resume offset is set or
    // confirmation is turned off.
    if (file.isEmpty() || !QFileInfo::exists(file) || m_nResumeOffset != 0 || !m_bConfirmOverwrite)
        return true;
    return m_messageBox(FormatDownloadMessage(2030, file), MB_YESNO) == IDYES;
}

bool CHttpDownloadDlg::StartWorker()
{
    // The worker runs RunDownload on this object, so it must be waited for before the object goes
    // away.
    m_pThread.reset(QThread::create([this] { RunDownload(); }));
    if (!m_pThread)
        return false;
    m_pThread->start(QThread::NormalPriority);
    return true;
}

void CHttpDownloadDlg::RunDownload()
{
    DownloadAll();
    PostMessage(WM_DOWNLOAD_COMPLETE);
}

LRESULT CHttpDownloadDlg::OnDownloadComplete(WPARAM, LPARAM)
{
    // Set first, so that OnCancel and OnClose then close the dialog at once.
    m_bFinished = true;
    // An abort outranks a recorded error, so no error box follows a cancel.
    if (IsAborted()) {
        EndDialog(IDCANCEL);
        return 0;
    }
    if (m_sError.isEmpty()) {
        EndDialog(IDOK);
        return 0;
    }
    m_messageBox(m_sError, MB_OK);
    EndDialog(IDCANCEL);
    return 0;
}

void CHttpDownloadDlg::OnCancel()
{
    // Before completion, the first Cancel requests the abort and disables the button. Later
    // Cancels are ignored until the completion message ends the dialog.
    if (m_bFinished) {
        CDialog::OnCancel();
        return;
    }
    if (IsAborted())
        return;
    Abort();
    if (QWidget* cancel = GetDlgItem(IDCANCEL))
        cancel->setEnabled(false);
    if (m_ctrlStatus != nullptr)
        m_ctrlStatus->setText(FormatDownloadMessage(2032));
}

void CHttpDownloadDlg::OnClose()
{
    if (m_bFinished) {
        CDialog::OnClose();
        return;
    }
    OnCancel();
}

// Any close ends the worker first: the abort reaches it wherever it waits, so the wait is short.
void CHttpDownloadDlg::OnDestroy()
{
    if (m_pThread) {
        // After completion no abort is needed; the wait only joins the finished thread.
        if (!m_bFinished)
            Abort();
        m_pThread->wait();
        m_pThread.reset();
    }
    CDialog::OnDestroy();
}

void CHttpDownloadDlg::PostToControls(std::function<void()> change)
{
    // The change runs later on the thread that owns the dialog, in the order it was posted.
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

template <typename Result> Result CHttpDownloadDlg::AskOnUiThread(std::function<Result()> ask, Result fallback)
{
    struct Reply
    {
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
        Result answer{};
    };
    // The reply is shared so it stays alive when the worker leaves on an abort before the UI
    // thread answers. The late lambda then still writes into valid memory.
    auto reply = std::make_shared<Reply>();
    QMetaObject::invokeMethod(
        this,
        [reply, ask = std::move(ask)] {
            Result answer = ask();
            std::lock_guard guard(reply->lock);
            reply->answer = std::move(answer);
            reply->done = true;
            reply->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock guard(reply->lock);
    // Waiting in 50 ms slices lets an abort free the worker even while a dialog is open.
    while (!reply->done && !IsAborted())
        reply->answered.wait_for(guard, std::chrono::milliseconds(kPromptPollMs));
    // An answer that arrived counts even if an abort was seen at the same time.
    return reply->done ? reply->answer : fallback;
}

void CHttpDownloadDlg::OnItemStart()
{
    // The rate baseline is per file, because bytesSoFar starts again for each item.
    m_nLastBytes = 0;
}

int CHttpDownloadDlg::SelectClientCertificate()
{
    // A cancelled choice returns 0 and keeps any certificate already held. A new one replaces it
    // only after it was chosen.
    const PCCERT_CONTEXT chosen = AskOnUiThread<PCCERT_CONTEXT>([this] { return m_certificate(); }, nullptr);
    if (chosen == nullptr)
        return 0;
    CertFreeCertificateContext(m_pClientCert);
    m_pClientCert = chosen;
    return PresentStoredCertificate();
}

void CHttpDownloadDlg::OnStatusCallback(HINTERNET, DWORD_PTR, DWORD status, void* information, DWORD informationLength)
{
    // Only these five statuses are shown, each with its own text; all others are ignored.
    UINT message = 0;
    switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
        message = 2004;
        break;
    case INTERNET_STATUS_NAME_RESOLVED:
        message = 2005;
        break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
        message = 2006;
        break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
        message = 2003;
        break;
    case INTERNET_STATUS_REDIRECT:
        message = 2007;
        break;
    default:
        return;
    }
    SetStatusTextFormat(message, StatusInformationText(information, informationLength));
}

void CHttpDownloadDlg::ReportSystemError(UINT messageId, DWORD error)
{
    m_sError = SystemErrorMessage(messageId, error);
}

void CHttpDownloadDlg::ReportError(UINT messageId, DWORD number)
{
    m_sError = NumberMessage(messageId, number);
}

int CHttpDownloadDlg::OnAuthenticationFailed(DWORD& error, DWORD status)
{
    struct Login
    {
        bool given = false;
        QString user;
        QString password;
    };
    // The name prefilled is the stored one for the side that asked: the proxy for 407, otherwise
    // the server.
    const QString known = status == 407 ? m_strProxyUserName : m_strUserName;
    const Login login = AskOnUiThread<Login>(
        [this, status, known] {
            // The name starts as the stored one and the password empty, because the dialog fills
            // both only after OK.
            Login answer{false, known, {}};
            answer.given = m_credentials(status, answer.user, answer.password);
            return answer;
        },
        Login{});
    if (!login.given) {
        // Declining leaves the stored credentials unchanged and returns 0 with ERROR_CANCELLED.
        error = ERROR_CANCELLED;
        return 0;
    }
    if (status == 407) {
        // The name given is kept, so the next prompt for this side starts with it.
        m_strProxyUserName = login.user;
        m_strProxyPassword = login.password;
        return SetProxyCredentials();
    }
    m_strUserName = login.user;
    m_strPassword = login.password;
    return SetServerCredentials();
}

void CHttpDownloadDlg::SetStatusText(const QString& text)
{
    // The text is captured by value, since the worker's copy may be gone when the queued call
    // runs.
    PostToControls([this, text] {
        if (m_ctrlStatus != nullptr)
            m_ctrlStatus->setText(text);
    });
}

void CHttpDownloadDlg::OnContentLength(uint64_t)
{
    PostToControls([this] {
        if (m_ctrlProgress != nullptr)
            m_ctrlProgress->setRange(0, 100);
    });
}

DWORD CHttpDownloadDlg::Now() const
{
    return m_ticks();
}

void CHttpDownloadDlg::OnProgress(uint64_t bytesSoFar, int lengthKnown, uint64_t fullLength)
{
    const DWORD now = Now();
    // While no percent has been shown yet, each call restarts both the start tick and the rate
    // tick.
    if (m_nLastPercent == -1) {
        m_dwStartTick = now;
        m_dwLastTick = now;
    }
    if (lengthKnown) {
        // An empty file announced as such is complete at once.
        const auto percent =
            static_cast<int32_t>(fullLength == 0 ? 100 : (bytesSoFar + m_nResumeOffset) * 100 / fullLength);
        // Only a changed percent is posted, which keeps the UI queue short.
        if (percent != m_nLastPercent) {
            ShowPercent(percent);
            m_nLastPercent = percent;
        }
    }
    const DWORD elapsed = now - m_dwLastTick;
    if (elapsed < kRateGateMs)
        return;
    // The bytes since the last update are divided by the elapsed milliseconds. For example,
    // 1,200,000 bytes in 1200 ms gives 1000 per ms.
    ShowTransferRate(static_cast<double>(bytesSoFar - m_nLastBytes) / elapsed, elapsed);
    m_dwLastTick = now;
    m_nLastBytes = bytesSoFar;
    // No estimate is made without a length, or before the first byte, which would divide by zero.
    if (!lengthKnown || bytesSoFar == 0)
        return;
    const uint64_t done = m_nResumeOffset + bytesSoFar;
    // Clamped so that more data than announced shows no time left instead of wrapping.
    const uint64_t left = fullLength > done ? fullLength - done : 0;
    const double seconds =
        static_cast<double>(now - m_dwStartTick) / static_cast<double>(bytesSoFar) * static_cast<double>(left) * 0.001;
    ShowTimeLeft(static_cast<DWORD>(seconds), done, fullLength);
}

void CHttpDownloadDlg::ShowPercent(int percent)
{
    const QString caption = FormatDownloadMessage(2015, QString::number(percent), m_strFileName);
    // The file count is the 1-based index of the current URL out of all URLs.
    const QString count = QStringLiteral("%1 of %2").arg(m_nCurrent + 1).arg(m_arrURLs.size());
    const QString file = FormatDownloadMessage(2002, m_strFileName, m_strServerName);
    PostToControls([this, percent, caption, count, file] {
        if (m_ctrlProgress != nullptr)
            m_ctrlProgress->setValue(percent);
        // The window caption carries the percent and the file name.
        SetWindowText(caption);
        if (m_ctrlFileCount != nullptr)
            m_ctrlFileCount->setText(count);
        if (m_ctrlFileStatus != nullptr)
            m_ctrlFileStatus->setText(file);
    });
}

void CHttpDownloadDlg::ShowTimeLeft(DWORD seconds, uint64_t copied, uint64_t total)
{
    const QString text = TimeLeftText(seconds, copied, total);
    PostToControls([this, text] {
        if (m_ctrlTimeLeft != nullptr)
            m_ctrlTimeLeft->setText(text);
    });
}

void CHttpDownloadDlg::ShowTransferRate(double bytesPerMs, DWORD)
{
    const QString text = TransferRateText(bytesPerMs);
    PostToControls([this, text] {
        if (m_ctrlTransferRate != nullptr)
            m_ctrlTransferRate->setText(text);
    });
}
