/*
 * Keeps the transfer window and the transfer and file rows it shows. The services call
 * InitTransfer, AddFile and UpdateTransfer from any thread; each changes rows under the list's
 * lock and returns or takes a row's handle. Once the window exists, a fast timer repaints the
 * visible list and a one-second timer samples every row's speed. Clicks reported by the list
 * become an opened folder or file through the replaceable opener, with file paths checked to stay
 * inside their transfer's folder.
 */
#include "WndFileTransfers.h"

#include "TransferPaths.h"

#include "GraphManager.h"
#include "LogSink.h"
#include "UiSettings.h"
#include "mortar/TextConvert.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 420;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;
const QString kTag = QStringLiteral("FTMN");
const QString kOpenSet = QStringLiteral("IC/Open");

// The list fills all but the bottom strip (420 - 3 * 8 - 24 = 372 high); "&Zamknij" sits in the
// lower right corner.
DialogTemplate Template()
{
    using enum ControlClass;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Transfery plików "),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls = {
            {CWndFileTransfers::IDC_LIST,
             Label,
             {},
             QRect(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 3 * kMargin - kButtonHeight)},
            {CWndFileTransfers::IDC_CLOSE, PushButton, QStringLiteral("&Zamknij"),
             QRect(kWidth - kMargin - kButtonWidth, kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight)},
        }};
}

bool OpenWithDesktop(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int64_t Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Each level of the folder in turn, as far as it goes; a level that cannot be made is left for the plug-in to meet.
void MakeFolder(const QString& folder)
{
    // mkpath's result is ignored, and an empty folder, such as a row without a folder has, is
    // skipped.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

} // namespace

CWndFileTransfers::CWndFileTransfers() : m_opener(OpenWithDesktop), m_clock(Now)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_list.SetClickCallback(
        [this](CFTNode* row, CWnd*, UINT message, const CIconSet* iconSet) { OnListClick(row, message, iconSet); });
}

CWndFileTransfers::~CWndFileTransfers() = default;

uint32_t CWndFileTransfers::InitTransfer(zaqTransfer* transfer)
{
    if (transfer == nullptr)
        return 0;
    const QString contact = FromUtf16(transfer->contactId);
    // Example: contact "bob", net 3 and class "x" at second 100 give "bob/3/x/100"; two such
    // transfers in the same second share a key.
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(contact)
                            .arg(transfer->netId)
                            .arg(FromUtf16(transfer->netClass))
                            .arg(m_clock());
    const QString folder = FromUtf16(transfer->targetFolder);
    uint32_t handle = 0;
    {
        std::lock_guard guard(m_list.Lock());
        // A null parent makes a top-level transfer row.
        CFTNode* row = m_list.AddChildRow(nullptr, key, contact, CFTNode::kTransfer);
        row->statusText.clear();
        row->state = transfer->state;
        row->path = folder;
        // "IC/Group" must exist before ToggleExpanded, which sets its image; starting at 1 and
        // toggling leaves a new transfer collapsed, showing image 0.
        row->AddIconSet(QStringLiteral("IC/Group"));
        row->expanded = 1;
        row->ToggleExpanded();
        // Added after "IC/Group", so it is drawn to the group image's left.
        row->AddIconSet(kOpenSet);
        handle = m_list.HandleOf(row);
    }
    // Made after the lock is released, so disk work never holds up other threads' changes to the
    // list.
    MakeFolder(folder);
    return handle;
}

uint32_t CWndFileTransfers::AddFile(const zaqTransferFile* file)
{
    // A handle of 0 or less cannot name a row.
    if (file == nullptr || file->transfer <= 0)
        return 0;
    const QString path = FromUtf16(file->path);
    std::lock_guard guard(m_list.Lock());
    CFTNode* transfer = m_list.RowOf(static_cast<uint32_t>(file->transfer));
    // A file handle or an unknown one is refused, so files nest only one level under a transfer.
    if (transfer == nullptr || transfer->kind != CFTNode::kTransfer)
        return 0;
    // The file joins the transfer of its handle, even when another transfer has the same key.
    CFTNode* row = m_list.AddChildRow(transfer, path, path, CFTNode::kFile);
    row->statusText.clear();
    row->state = zaqTransferQueued;
    row->totalSize = file->fileSize;
    row->path = path;
    return m_list.HandleOf(row);
}

int32_t CWndFileTransfers::UpdateTransfer(intptr_t handle, const zaqTransferState* state)
{
    // Handles are unsigned 32-bit, so anything outside 1 to UINT32_MAX is refused with 1.
    if (handle <= 0 || handle > UINT32_MAX || state == nullptr)
        return 1;
    {
        std::lock_guard guard(m_list.Lock());
        CFTNode* row = m_list.RowOf(static_cast<uint32_t>(handle));
        if (row == nullptr)
            return 1;
        row->bytesDone = state->bytes;
        row->statusText = FromUtf16(state->statusText);
        // Stamped only on the change into transferring, so repeated progress reports keep the
        // first start time.
        if (state->state == zaqTransferTransferring && row->state != zaqTransferTransferring)
            row->startTime = m_clock();
        // endTime must be set before FormatSpeed runs; a finished file row also gains "IC/Open",
        // which AddIconSet adds at most once.
        if (state->state == zaqTransferFinished && row->state != zaqTransferFinished) {
            row->endTime = m_clock();
            row->FormatSpeed();
            if (row->kind == CFTNode::kFile)
                row->AddIconSet(kOpenSet);
        }
        // Assigned last so the checks above compare against the previous state.
        row->state = state->state;
    }
    // The repaint is requested only after the lock is released.
    m_list.RequestRepaint();
    return 0;
}

void CWndFileTransfers::ShowTransfers()
{
    // The window is made on first showing; the object and its rows exist before it.
    if (GetSafeHwnd() == nullptr) {
        CLogSink::WriteLog(QStringLiteral("MWND"), QStringLiteral("Creating FT window"), 5);
        Create(IDD, nullptr);
    }
    ShowWindow(SW_SHOW);
    raise();
}

QString CWndFileTransfers::OpenTarget(const CFTNode& row) const
{
    // The lock keeps the services from changing path or parent while they are read.
    std::lock_guard guard(m_list.Lock());
    if (row.kind == CFTNode::kTransfer)
        return row.path;
    if (row.parent == nullptr)
        return QString();
    // A file's path is joined to its transfer's folder; when the transfer has no folder, the path
    // opens as given.
    return OpenablePath(row.parent->path, row.path);
}

void CWndFileTransfers::OnListClick(CFTNode* row, UINT message, const CIconSet* iconSet)
{
    if (row == nullptr)
        return;
    // Only a left press on the "IC/Open" image opens; the set's name is read outside the lock.
    const bool openClicked = message == CFTCtrl::kLeftDown && iconSet != nullptr && iconSet->name == kOpenSet;
    bool fileDoubleClicked = false;
    {
        std::lock_guard guard(m_list.Lock());
        fileDoubleClicked = message == CFTCtrl::kLeftDoubleClick && row->kind == CFTNode::kFile;
    }
    if (openClicked || fileDoubleClicked)
        Open(OpenTarget(*row));
}

void CWndFileTransfers::Open(const QString& path)
{
    if (path.isEmpty()) {
        CLogSink::WriteLog(kTag, QStringLiteral("Nothing to open: the path is empty or leaves its transfer's folder"),
                           5);
        return;
    }
    if (!m_opener(path))
        CLogSink::WriteLog(kTag, QStringLiteral("Opening failed: ") + path, 0);
}

BOOL CWndFileTransfers::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetTextFont(8, false, false, g_UiSettings.font, g_UiSettings.antiAlias);
    if (g_pGraphManager != nullptr)
        if (const CxImage* image = g_pGraphManager->GetImage(QStringLiteral("Image/IconMain48")))
            m_list.SetEmptyImage(image->Image());
    // 150 ms repaint and 1000 ms sampling; both timers belong to the window, so no speed is
    // sampled before it is first shown.
    SetTimer(kRepaintTimer, kRepaintMs);
    SetTimer(kSampleTimer, kSampleMs);
    return TRUE;
}

void CWndFileTransfers::OnCancel()
{
    // Hides instead of closing, so the window, its timers and its rows survive until it is shown
    // again.
    ShowWindow(SW_HIDE);
}

void CWndFileTransfers::OnTimer(UINT_PTR id)
{
    if (id == kRepaintTimer) {
        // A hidden window skips the repaint.
        if (IsWindowVisible())
            m_list.Invalidate(FALSE);
        return;
    }
    // Any other id is the sampling timer, the only other one set.
    m_list.SampleSpeeds();
}

void CWndFileTransfers::OnDestroy()
{
    // Both timers stop before the base destroys the window.
    KillTimer(kRepaintTimer);
    KillTimer(kSampleTimer);
    CDialog::OnDestroy();
}
