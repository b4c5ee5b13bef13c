#pragma once

#include "GsmLinkConfig.h"
#include "LongMessages.h"
#include "ReadPhoneMessages.h"

#include "UIWin7Window.h"

#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CComboBox;
class CWndModemConfig;
class CWndSmsDownload;

// An SMS profile of this transport as the user may pick it: its name and its link block in Base64.
struct SmsProfileChoice
{
    QString name;
    QString config;
};

// What one reading run shares between the reading window and its worker: the chosen profile's link, the flag that
// ends the run, what it found and the window it reports to. Both hold it, so that a worker outliving its window
// touches nothing freed.
struct SmsReadJob
{
    GsmLinkConfig link;
    std::atomic<bool> stop{false};
    // The worker's until it reports its end.
    std::vector<SmsListEntry> entries;
    // Null once the window no longer waits for the run; the worker posts to it only under the lock.
    std::mutex reportLock;
    CWndModemConfig* window = nullptr;
    // Set by the worker as its last step.
    std::promise<void> ended;
};

// "Ustawienia" (2004): the choice of the profile whose phone is read, and the reading. "&Pobierz" starts the worker,
// which reads the phone on a thread of its own; its status texts and its end reach this window as queued calls. While
// it runs, the profile list and "&Pobierz" are disabled; "&Zamknij", Escape and closing the window stop it, whatever
// the phone does, and close the window, leaving the page's rows as they were. A run that listed the phone's messages
// gives the page its rows and ends the window with OK; one that reached the phone but could select no memory empties
// the page; one that did not reach the phone, or whose listing failed, says so and leaves the page's rows. Destroying
// the window stops the worker too. User-interface thread only.
class CWndModemConfig : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 2004;
    static constexpr UINT IDC_PROFILE = 2008;
    static constexpr UINT IDC_STATUS = 2009;

    CWndModemConfig(std::vector<SmsProfileChoice> profiles, CWndSmsDownload& page, CWnd* parent);
    ~CWndModemConfig() override;

    bool IsReading() const { return m_worker.joinable(); }
    // Ends a run under way and drops its results. The worker is waited for briefly; one still busy after that (a
    // link whose opening does not return) is left to end on its own.
    void StopReading();
    QString StatusText() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CComboBox* Profiles() const;
    void StartReading();
    void SetStatus(const QString& text);
    void EnableControls(bool enable);
    void FinishReading(PhoneReading outcome);

    std::vector<SmsProfileChoice> m_profiles;
    CWndSmsDownload& m_page;
    std::shared_ptr<SmsReadJob> m_job;
    std::future<void> m_workerEnded;
    std::thread m_worker;
};
