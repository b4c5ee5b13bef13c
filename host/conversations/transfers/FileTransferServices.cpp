/*
 * Connects the plug-in interface's file-transfer services to the transfer window object.
 * registerFileTransferServices stores the getter for that object and registers the five service
 * functions. Each service looks the object up anew on every call, so calls made before it exists
 * answer 0 or cancel. The confirmation service builds the proposed folder, asks the user on the
 * user-interface thread through the replaceable folder question, and writes the chosen folder back
 * into the plug-in's buffer, cancelling when it cannot. InitTransferService writes UpdateTransfer
 * into each record so the plug-in's progress reports reach the same object.
 */
#include "FileTransferServices.h"

#include "TransferPaths.h"
#include "WndFileFolder.h"
#include "WndFileTransfers.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "ProgramExit.h"

#include "zaq/zaqTransfer.h"
#include "mortar/TextConvert.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

// Empty until registerFileTransferServices runs; Window() then answers null.
std::function<CWndFileTransfers*()> s_window;

// The dialog edits a copy of the folder and hands back m_strFolder, which it changes only on its
// yes button, so a no or cancel returns the folder as proposed.
int AskWithDialog(const QString& text, QString& folder)
{
    CWndFileFolder dialog;
    dialog.m_strFolder = folder;
    dialog.m_strText = text;
    const int result = static_cast<int>(dialog.DoModal());
    folder = dialog.m_strFolder;
    return result;
}

// Replaced by SetFolderQuestion; a null replacement restores this dialog.
FolderQuestion s_question = AskWithDialog;

// Only the dialog's own buttons answer: a dialog that ended otherwise (the program's exit ends its event loop) or was
// never shown is a cancel, which tells the sender nothing.
int TransferAnswer(int result)
{
    return result == ZAQ_TRANSFER_ANSWER_YES || result == ZAQ_TRANSFER_ANSWER_NO ? result : ZAQ_TRANSFER_ANSWER_CANCEL;
}

CWndFileTransfers* Window()
{
    return s_window ? s_window() : nullptr;
}

// Runs `work` on the user-interface thread, waiting for it when called from another one.
void OnUiThread(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    // BlockingQueuedConnection keeps the caller waiting until work has run on the application's
    // thread, which is why callers may capture their locals by reference.
    QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}

int32_t UpdateTransfer(intptr_t handle, const zaqTransferState* state)
{
    CWndFileTransfers* window = Window();
    // 1 tells the plug-in the update was not taken, as the window also answers for an unknown
    // handle.
    return window != nullptr ? window->UpdateTransfer(handle, state) : 1;
}

zaqResult InitTransferService(zaqWParam wParam, zaqLParam, void*)
{
    auto* transfer = reinterpret_cast<zaqTransfer*>(wParam);
    CWndFileTransfers* window = Window();
    if (transfer == nullptr || window == nullptr)
        return 0;
    // The returned handle names the new row; AddFile and UpdateTransfer look rows up by it, and 0
    // means no row was made.
    const uint32_t handle = window->InitTransfer(transfer);
    transfer->updateTransfer = UpdateTransfer;
    return handle;
}

zaqResult PrepareWindowService(zaqWParam, zaqLParam, void*)
{
    OnUiThread([] {
        if (CWndFileTransfers* window = Window())
            window->ShowTransfers();
    });
    return 0;
}

zaqResult AddFileService(zaqWParam wParam, zaqLParam, void*)
{
    CWndFileTransfers* window = Window();
    return window != nullptr ? window->AddFile(reinterpret_cast<const zaqTransferFile*>(wParam)) : 0;
}

zaqResult DropService(zaqWParam, zaqLParam, void*)
{
    return 0;
}

zaqResult AskForConfirmationService(zaqWParam wParam, zaqLParam, void*)
{
    auto* confirm = reinterpret_cast<zaqTransferConfirm*>(wParam);
    if (confirm == nullptr || confirm->folder == nullptr)
        return ZAQ_TRANSFER_ANSWER_CANCEL;
    if (CProgramExit::Begun()) {
        CLogSink::WriteLog(QStringLiteral("FTMN"), QStringLiteral("The program is closing; a file offer is not asked"),
                           0);
        return ZAQ_TRANSFER_ANSWER_CANCEL;
    }
    const QString sender = FromUtf16(confirm->sender);
    const QString text = FromUtf16(confirm->text);
    QString folder = ProposedFolder(QString::fromUtf16(confirm->folder), sender);
    // Stays a cancel unless the question runs and answers.
    int result = ZAQ_TRANSFER_ANSWER_CANCEL;
    OnUiThread([&] { result = TransferAnswer(s_question(text, folder)); });
    // The folder always goes back with a trailing '/', e.g. "C:/in" becomes "C:/in/", even after a
    // no or cancel.
    folder = WithTrailingSeparator(folder);
    const FolderCopy copy = CopyFolderBack(folder, confirm->folder, confirm->capacity);
    // Only a complete copy lets the user's answer through, so a plug-in with too little room never
    // gets a yes paired with an empty or cut folder.
    if (copy == FolderCopy::Copied)
        return result;
    CLogSink::WriteLog(QStringLiteral("FTMN"),
                       copy == FolderCopy::NoRoom
                           ? QStringLiteral("The plug-in gave no room for the folder; receiving is cancelled")
                           : QStringLiteral("The folder is longer than the %1 characters the plug-in has room for; "
                                            "receiving is cancelled")
                                 .arg(confirm->capacity),
                       0);
    return ZAQ_TRANSFER_ANSWER_CANCEL;
}

} // namespace

void registerFileTransferServices(std::function<CWndFileTransfers*()> window)
{
    // Set before the services are registered, so no registered service finds the getter empty.
    s_window = std::move(window);
    g_pFunctionManager->AddService(ZAQ_SERVICE_FT_INIT_TRANSFER, InitTransferService);
    g_pFunctionManager->AddService(ZAQ_SERVICE_FT_PREPARE_WND, PrepareWindowService);
    g_pFunctionManager->AddService(ZAQ_SERVICE_FT_ADD_FILE, AddFileService);
    g_pFunctionManager->AddService(ZAQ_SERVICE_FT_DROP, DropService);
    g_pFunctionManager->AddService(ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION, AskForConfirmationService);
}

void SetFolderQuestion(FolderQuestion question)
{
    s_question = question ? std::move(question) : FolderQuestion(AskWithDialog);
}
