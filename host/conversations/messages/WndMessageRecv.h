#pragma once

#include "ContactRef.h"

#include "Dialog.h"

#include "zaq/zaqMessage.h"

#include <QString>

#include <deque>

class ISendWindowHost;

// The received single messages (148, "Otrzymane wiadomości"): a window of the message router that archives each
// message it is given and queues it, showing the oldest; "&Następna" moves on, "&Odpisz..." opens a send window for
// the shown sender, and closing empties the queue and hides the window. User-interface thread only.
class CWndMessageRecv : public CDialog
{
public:
    static constexpr UINT IDD = 148;
    static constexpr UINT IDC_SUBJECT = 1005;
    static constexpr UINT IDC_TIME = 1006;
    static constexpr UINT IDC_ACCOUNT = 1007;
    static constexpr UINT IDC_TEXT = 1011;
    static constexpr UINT IDC_SENDER = 1045;
    static constexpr UINT IDC_NEXT = 1046;
    static constexpr UINT IDC_REPLY = 1047;

    explicit CWndMessageRecv(ISendWindowHost* host, CWnd* parent = nullptr);
    ~CWndMessageRecv() override;

    // Archives the message (unless "Main/DisableArch" is set), queues it and shows the oldest queued one.
    void AddMessage(const zaqMessage* message);
    int GetQueueLength() const { return static_cast<int>(m_queue.size()); }

    // The text of a control of the window.
    QString ControlText(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    struct Entry
    {
        QString subject;
        QString timeText;
        QString text;
        QString accountText;
        QString netClass;
        int32_t netId = 0;
        CContactRef sender;
    };

    static Entry MakeEntry(const zaqMessage& message);
    static void Archive(const zaqMessage& message);
    void ShowFirst();
    void UpdateNextButton();
    void OnNext();
    void OnReply();
    void CloseAndForget();

    ISendWindowHost* m_pHost;
    std::deque<Entry> m_queue;
};
