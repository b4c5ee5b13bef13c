#pragma once

#include "GsmLinkConfig.h"
#include "LongMessages.h"

#include "UIWin7Window.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CComboBox;
class CWndSmsDownload;

// An SMS profile of this transport as the user may pick it: its name and its link block in Base64.
struct SmsProfileChoice
{
    QString name;
    QString config;
};

// What one reading run works on: the chosen profile's link, the flag that ends it between exchanges, and what it
// found. The worker alone touches it while it runs.
struct SmsReadJob
{
    GsmLinkConfig link;
    std::atomic<bool> stop{false};
    std::vector<SmsListEntry> entries;
};

// "Ustawienia" (2004): the choice of the profile whose phone is read, and the reading. "&Pobierz" starts the worker,
// which reads the phone on a thread of its own; its status texts and its end reach this window as queued calls. While
// it runs, the profile list and both buttons are disabled and the window refuses to close. After a successful run the
// page gets the rows and the window ends with OK; after a failed one it stays open. Destroying the window ends the
// worker between two exchanges and waits for it. User-interface thread only.
class CWndModemConfig : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 2004;
    static constexpr UINT IDC_PROFILE = 2008;
    static constexpr UINT IDC_STATUS = 2009;

    CWndModemConfig(std::vector<SmsProfileChoice> profiles, CWndSmsDownload& page, CWnd* parent);
    ~CWndModemConfig() override;

    bool IsReading() const { return m_worker.joinable(); }
    // Ends a run under way between two exchanges and waits for the worker; its results are dropped.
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
    void FinishReading(bool successful);

    std::vector<SmsProfileChoice> m_profiles;
    CWndSmsDownload& m_page;
    std::unique_ptr<SmsReadJob> m_job;
    std::thread m_worker;
};
