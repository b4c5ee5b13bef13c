#pragma once

#include "Dialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>

class CArchiveDatabase;
class CLegacyArchiveImport;
class CProgressCtrl;

// The import dialog (dialog 155, "Import archiwum..."): runs the legacy import on a worker thread that never touches
// a widget; its status, progress and messages reach the dialog as queued calls, and the folder chooser runs on the
// user-interface thread while the worker waits for it. The dialog ends with 1 three seconds after the last status;
// Cancel does nothing. At shutdown StopRunning ends the worker between two records and joins it.
class CWndArchImport : public CDialog
{
public:
    static constexpr UINT IDD = 155;
    static constexpr UINT IDC_PROGRESS = 1030;
    static constexpr UINT IDC_STATUS = 1021;
    static constexpr int kCloseDelayMs = 3000;

    // The folder chooser, owned by the dialog: the chosen folder or empty.
    using FolderChooser = std::function<QString(QWidget* owner)>;

    CWndArchImport(CArchiveDatabase& archive, CWnd* parent, FolderChooser chooseFolder = {});
    ~CWndArchImport() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;

    QString StatusText() const;
    CProgressCtrl* Progress() const;

    // Stops and joins the worker of the dialog that runs, if any; user-interface thread.
    static void StopRunning();

protected:
    void OnDestroy() override;

private:
    class View;

    void StopWorker();

    CArchiveDatabase& m_archive;
    FolderChooser m_chooseFolder;
    std::unique_ptr<View> m_pView;
    std::unique_ptr<CLegacyArchiveImport> m_pImport;
    std::thread m_worker;
};
