#pragma once

#include "CrashDumpView.h"

#include <QDialog>

#include <future>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The window shown while a crash is reported: the apology, the status line, the progress bar, the question whether
// the report may be sent (Enter answers "Nie wysyłaj"), and the OK button, enabled when the work has ended. The job
// calls it from its own thread; every change is queued to the window's thread. With a preset answer (used by tests) the
// question answers itself and the window closes when the work has ended.
class CWndCrashDump : public QDialog, public ICrashDumpView
{
    Q_OBJECT

public:
    explicit CWndCrashDump(std::optional<bool> presetAnswer = std::nullopt, QWidget* parent = nullptr);
    ~CWndCrashDump() override;

    void SetStatus(const QString& text) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgress(int position) override;
    bool AskConsent() override;
    void Finished() override;

    // Closing is the OK button's business, once the work has ended.
    void reject() override;

    static constexpr int kStatusId = 1017;
    static constexpr int kProgressId = 3089;

private:
    void ShowQuestion();
    void Answer(bool send);
    void EnableOk();

    std::optional<bool> m_presetAnswer;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_question = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_dontSend = nullptr;
    QPushButton* m_ok = nullptr;
    std::mutex m_answerLock;
    std::optional<std::promise<bool>> m_answer;
    bool m_finished = false;
};
