#pragma once

#include "Dialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class CButton;
class CComboBox;
class CListBox;
class CSmsSendThread;
class CSmsTransportManager;
class QLineEdit;
class QPlainTextEdit;

// The page of the SMS window (179): recipients, the message, a transport and one of its profiles, and the log of the
// send. "&Wyślij" hands the work to a sending thread (CSmsSendThread); everything that thread reports comes back to
// this page on the user-interface thread. The page is freed only after its thread has ended.
class CWndSmsPage1 : public CDialog
{
public:
    static constexpr UINT IDD = 179;
    static constexpr UINT IDC_LOG = 1000;
    static constexpr UINT IDC_RECIPIENTS = 1004;
    static constexpr UINT IDC_MESSAGE = 1007;
    static constexpr UINT IDC_PHONE_BOOK = 1085;
    static constexpr UINT IDC_MORE = 1086;
    static constexpr UINT IDC_AUTO_TRANSPORT = 3090;
    static constexpr UINT IDC_CLOSE_AFTER = 3091;
    static constexpr UINT IDC_ARCHIVE = 3092;
    static constexpr UINT IDC_TRANSPORT = 3110;
    static constexpr UINT IDC_PROFILE = 3111;
    static constexpr UINT_PTR kCloseTimer = 9001;
    static constexpr UINT kCloseTimerMs = 100;

    explicit CWndSmsPage1(CWnd* parent = nullptr);
    ~CWndSmsPage1() override;

    void SetRecipients(const QString& text);
    bool IsSending() const;
    // Ends the retries of a running send; the thread then finishes on its own.
    void EndSend();

    QLineEdit* Recipients() const;
    QPlainTextEdit* Message() const;
    CComboBox* TransportList() const;
    CComboBox* ProfileList() const;
    CListBox* Log() const;

    // Called when a send has ended and the page is idle again.
    std::function<void()> onSendEnded;

    void OnSend();
    void OnTransportChosen();
    void AddLogLine(const QString& text, bool append);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

private:
    void FillTransports();
    void EnableControls(bool enable);
    void OnSendFinished(int result);
    void OnPhoneBook();
    QString ChosenProfileConfig() const;

    QString m_strTransportId;
    std::unique_ptr<CSmsSendThread> m_pSendThread;
    mutable std::mutex m_lock;
};
