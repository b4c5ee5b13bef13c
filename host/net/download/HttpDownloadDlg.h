#pragma once

#include "HttpDownloader.h"

#include "Dialog.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QThread;

// The modal "File Download" window: it runs the download engine on a worker thread and shows the status, the file
// and server, the percent, the time left, the rate and the item counter, with a Cancel button. It ends with IDOK when
// every item arrived, else with IDCANCEL (an error is first shown in a message box; an abort is not).
//
// The user-interface thread owns the window. The engine's operations run on the worker and never touch a control:
// each update reaches the controls as a queued call. Prompts the engine asks for on the worker are shown on the
// user-interface thread while the worker waits for the answer, or for an abort.
class CHttpDownloadDlg : public CDialog, public CHttpDownloader
{
public:
    static constexpr UINT IDD = 2024;
    static constexpr UINT IDC_STATUS = 1017;
    static constexpr UINT IDC_FILESTATUS = 2102;
    static constexpr UINT IDC_PROGRESS1 = 1030;
    static constexpr UINT IDC_TIMELEFT = 2104;
    static constexpr UINT IDC_TRANSFER_RATE = 2105;
    static constexpr UINT IDC_FILECOUNT = 2106;
    static constexpr UINT WM_DOWNLOAD_COMPLETE = WM_USER + 1;

    // A message box: the text and MB_OK or MB_YESNO; answers the button's id.
    using MessageBoxProc = std::function<int(const QString& text, UINT type)>;
    // The user's name and password for a 401 (server) or 407 (proxy); false when the user cancelled. `user` comes
    // filled with the name known so far.
    using CredentialsProc = std::function<bool(DWORD status, QString& user, QString& password)>;
    // A certificate with its key chosen by the user, owned by the caller; null when the user cancelled.
    using CertificateProc = std::function<PCCERT_CONTEXT()>;

    static constexpr UINT MB_OK = 0x0;
    static constexpr UINT MB_YESNO = 0x4;
    static constexpr int IDYES = 6;
    static constexpr int IDNO = 7;

    explicit CHttpDownloadDlg(CWnd* parent = nullptr);
    ~CHttpDownloadDlg() override;

    void SetMessageBoxProc(MessageBoxProc messageBox) { m_messageBox = std::move(messageBox); }
    void SetCredentialsProc(CredentialsProc credentials) { m_credentials = std::move(credentials); }
    void SetCertificateProc(CertificateProc certificate) { m_certificate = std::move(certificate); }
    // The millisecond clock the progress displays use (GetTickCount by default).
    void SetTickSource(std::function<DWORD()> ticks) { m_ticks = std::move(ticks); }

    // The display texts, from plain values.
    static QString ByteCountText(uint64_t bytes);
    static QString TimeText(DWORD seconds);
    static QString TimeLeftText(DWORD seconds, uint64_t copied, uint64_t total);
    static QString TransferRateText(double bytesPerMs);
    // The text of a status callback's information: UTF-16 when it reads as such, else 8-bit.
    static QString StatusInformationText(const void* information, DWORD length);

    virtual void RunDownload();
    virtual void ShowPercent(int percent);
    virtual void ShowTimeLeft(DWORD seconds, uint64_t copied, uint64_t total);
    virtual void ShowTransferRate(double bytesPerMs, DWORD elapsedMs);

    void OnItemStart() override;
    int SelectClientCertificate() override;
    void OnStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                          DWORD informationLength) override;
    void ReportSystemError(UINT messageId, DWORD error) override;
    void ReportError(UINT messageId, DWORD number) override;
    int OnAuthenticationFailed(DWORD& error, DWORD status) override;
    void SetStatusText(const QString& text) override;
    void OnContentLength(uint64_t length) override;
    void OnProgress(uint64_t bytesSoFar, int lengthKnown, uint64_t fullLength) override;

    const QString& ErrorText() const { return m_sError; }

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnClose() override;
    void OnDestroy() override;
    LRESULT OnDownloadComplete(WPARAM wParam, LPARAM lParam);

private:
    // Runs `ask` on the user-interface thread; the worker waits for its answer, or answers `fallback` on an abort.
    template <typename Result> Result AskOnUiThread(std::function<Result()> ask, Result fallback);
    // Hands a change of the controls to the user-interface thread.
    void PostToControls(std::function<void()> change);
    bool ConfirmOverwrite();
    bool StartWorker();
    DWORD Now() const;

    QLabel* m_ctrlStatus = nullptr;
    QLabel* m_ctrlTransferRate = nullptr;
    QLabel* m_ctrlTimeLeft = nullptr;
    QProgressBar* m_ctrlProgress = nullptr;
    QLabel* m_ctrlFileStatus = nullptr;
    QString m_sError;
    bool m_bFinished = false;
    std::unique_ptr<QThread> m_pThread;
    uint64_t m_nLastBytes = 0;
    int32_t m_nLastPercent = -1;
    DWORD m_dwLastTick = 0;
    DWORD m_dwStartTick = 0;
    QLabel* m_ctrlFileCount = nullptr;

    MessageBoxProc m_messageBox;
    CredentialsProc m_credentials;
    CertificateProc m_certificate;
    std::function<DWORD()> m_ticks;
};
