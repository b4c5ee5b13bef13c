/*
 * Runs CLegacyArchiveImport on a worker thread started in OnInitDialog, with View posting every
 * status, progress and error to the user-interface thread. The two threads share only the stop
 * flag under View's mutex and the promise for the chosen folder. StopWorker stops the import and
 * the view before it joins the worker, because the worker may be waiting for a folder or for the
 * closing delay. The destructor, OnDestroy and StopRunning all lead to it; s_running is the dialog
 * StopRunning finds.
 */
#include "WndArchImport.h"

#include "BrowseForFolder.h"
#include "ILegacyImportView.h"
#include "LegacyArchiveImport.h"

#include "ProgressCtrl.h"
#include "Resources.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// The progress bar's fixed range; reported positions are drawn against 0 to this end.
constexpr int kProgressEnd = 1000;

CWndArchImport* s_running = nullptr;

DialogTemplate Template()
{
    return {.size = QSize(400, 80),
            .caption = QStringLiteral("Import archiwum..."),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {{CWndArchImport::IDC_STATUS, ControlClass::Paragraph, {}, QRect(10, 10, 380, 36)},
                         {CWndArchImport::IDC_PROGRESS, ControlClass::Progress, {}, QRect(10, 52, 380, 18)}}};
}

QString BrowseFolder(QWidget* owner)
{
    // The zero-initialised buffer has one element beyond the chooser's length, which keeps it
    // terminated. A refused dialog gives an empty folder.
    char16_t buffer[kBrowseForFolderBufferLength + 1] = {};
    return BrowseForFolder(owner, nullptr, buffer) ? QString::fromUtf16(buffer) : QString();
}

} // namespace

// The worker's side: every call becomes a queued call on the dialog, which Qt drops once the dialog is gone. The
// folder question waits for its answer, or for the stop.
class CWndArchImport::View : public ILegacyImportView
{
public:
    explicit View(CWndArchImport& dialog) : m_dialog(&dialog) {}

    void SetStatus(const QString& text) override
    {
        Post([text](CWndArchImport& dialog) {
            if (auto* status = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_STATUS)))
                status->setText(text);
        });
    }

    void SetProgress(int position) override
    {
        Post([position](CWndArchImport& dialog) {
            if (CProgressCtrl* progress = dialog.Progress()) {
                // The range is set again with every position, so a position of 500 shows the bar
                // half filled.
                progress->SetRange32(0, kProgressEnd);
                progress->SetPos(position);
            }
        });
    }

    void ShowError(const QString& text) override
    {
        Post([text](CWndArchImport& dialog) {
            QMessageBox box(QMessageBox::Critical, dialog.GetWindowText(), text, QMessageBox::Ok, &dialog);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        });
    }

    QString ChooseFolder() override
    {
        auto answer = std::make_shared<std::promise<QString>>();
        std::future<QString> chosen = answer->get_future();
        // The promise is shared with the queued call, so it outlives this frame if the worker
        // stops waiting. If the dialog is gone before the call runs, the promise is never set and
        // only the stop ends the loop.
        Post([answer](CWndArchImport& dialog) { answer->set_value(dialog.m_chooseFolder(&dialog)); });
        // Polling every 50 ms lets a stop, which sets m_stop without touching the future, end the
        // wait within one period.
        while (chosen.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (Stopped())
                return QString();
        }
        return chosen.get();
    }

    // Waits the closing delay; false when the stop came first.
    bool WaitBeforeClosing()
    {
        std::unique_lock lock(m_mutex);
        // With a predicate, wait_for returns true as soon as m_stop is set. The result is
        // therefore false on a stop and true after the full kCloseDelayMs.
        return !m_stopped.wait_for(lock, std::chrono::milliseconds(kCloseDelayMs), [this] { return m_stop; });
    }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
    }

    void Post(std::function<void(CWndArchImport&)> call)
    {
        QPointer<CWndArchImport> dialog = m_dialog;
        QMetaObject::invokeMethod(
            m_dialog,
            [dialog, call = std::move(call)] {
                if (dialog != nullptr)
                    call(*dialog);
            },
            Qt::QueuedConnection);
    }

private:
    bool Stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }

    CWndArchImport* m_dialog;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
};

CWndArchImport::CWndArchImport(CArchiveDatabase& archive, CWnd* parent, FolderChooser chooseFolder)
    : CDialog(IDD, parent), m_archive(archive), m_chooseFolder(chooseFolder ? std::move(chooseFolder) : BrowseFolder)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndArchImport::~CWndArchImport()
{
    StopWorker();
}

BOOL CWndArchImport::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pView = std::make_unique<View>(*this);
    m_pImport = std::make_unique<CLegacyArchiveImport>(m_archive, *m_pView);
    // s_running is set before the worker starts, so StopRunning can reach this dialog from the
    // first record on.
    s_running = this;
    m_worker = std::thread([this] {
        m_pImport->Run();
        if (m_pView->WaitBeforeClosing())
            m_pView->Post([](CWndArchImport& dialog) { dialog.EndDialog(1); });
    });
    return TRUE;
}

// Cancel is ignored; the dialog ends when the worker posts EndDialog(1).
void CWndArchImport::OnCancel() {}

QString CWndArchImport::StatusText() const
{
    const auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
    return status != nullptr ? status->text() : QString();
}

CProgressCtrl* CWndArchImport::Progress() const
{
    return dynamic_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS));
}

void CWndArchImport::StopRunning()
{
    if (s_running != nullptr)
        s_running->StopWorker();
}

void CWndArchImport::OnDestroy()
{
    StopWorker();
    CDialog::OnDestroy();
}

void CWndArchImport::StopWorker()
{
    // The import stops between records, and the view's stop wakes both the closing wait and the
    // folder wait, so the join returns soon.
    if (m_pImport != nullptr)
        m_pImport->Stop();
    if (m_pView != nullptr)
        m_pView->Stop();
    // A second call, such as from the destructor after OnDestroy, finds the thread already joined.
    if (m_worker.joinable())
        m_worker.join();
    if (s_running == this)
        s_running = nullptr;
}
