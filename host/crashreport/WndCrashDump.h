#pragma once

#include "CrashDumpView.h"

#include "Dialog.h"

#include <future>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// The window shown while a crash is reported (dialog 172): the apology, the status line, the progress bar, the
// question whether the report may be sent (Enter answers "Nie wysyłaj"), and the OK button, enabled when the work
// has ended; OK ends the dialog, nothing else does. The job calls it from its own thread; every change is queued to the
// window's thread. With a preset answer (used by tests) the question answers itself and the dialog ends when the work
// has ended.
class CWndCrashDump : public CDialog, public ICrashDumpView
{
public:
    static constexpr UINT IDD = 172;
    static constexpr UINT IDC_STATUS = 1017;
    static constexpr UINT IDC_PROGRESS = 3089;
    static constexpr UINT IDC_QUESTION = 3090;
    static constexpr UINT IDC_SEND = 3091;
    static constexpr UINT IDC_DONT_SEND = 3092;

    explicit CWndCrashDump(std::optional<bool> presetAnswer = std::nullopt);
    ~CWndCrashDump() override;

    // Creates the modeless window, hidden, without a parent.
    BOOL Create();
    // A question still open when the dialog ends (the program's exit ends its event loop) is answered "Nie wysyłaj",
    // so that the job goes on to remove the dump and its thread ends.
    INT_PTR DoModal() override;

    void SetStatus(const QString& text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgress(int position) override;
    bool AskConsent() override;
    void Finished() override;

protected:
    void DoDataExchange(CDataExchange* dataExchange) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowQuestion(bool show);
    void AskQuestion();
    void Answer(bool send);
    void EnableOk();

    std::optional<bool> m_presetAnswer;
    QLabel* m_pStatus = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pDontSend = nullptr;
    QPushButton* m_pOk = nullptr;
    std::mutex m_answerLock;
    std::optional<std::promise<bool>> m_answer;
    bool m_bFinished = false;
};
