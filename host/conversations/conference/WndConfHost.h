#pragma once

#include "WndConfChat.h"
#include "WndConfLog.h"

#include "Dialog.h"
#include "TabCtrl.h"

#include "zaq/zaqConference.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// "Konferencja..." (dialog 161): one conference, a top-level window with a tab control holding its status page
// ("Status") and its chat page ("Chat"), each as its tab's item data. The window's pointer is the conference handle.
// Enter, Escape and the close box report event 2 to the procedure and then hide the window; only the manager
// destroys it. Its place is kept in "DC/X", "DC/Y", "DC/W" and "DC/H". User-interface thread only.
class CWndConfHost : public CDialog
{
public:
    static constexpr UINT IDD = 161;
    static constexpr UINT IDC_TABS = 1067;

    explicit CWndConfHost(const zaqConference& conference);
    ~CWndConfHost() override;

    // Makes the window and its pages as the record's flags ask, with the chat page selected, and shows it.
    BOOL Open();
    void SetTitle(const QString& title);
    // Shows a hidden window without activating it, then hands the line to its page: target 1 and 2 to the chat page,
    // target 0 to the status page; without that page nothing.
    void AddMessage(const zaqConfMessage& line);
    // Reports a typed line to the procedure (event 1): true when the procedure took it (answered 0).
    bool SendLine(const QString& text);
    // Drops the procedure when its code lies in `module`, which is being released.
    void ForgetProcedureOf(const void* module);
    // Marks the conference destroyed by its manager; a procedure call in progress then touches it no more.
    void MarkDestroyed() { m_bDestroyed = true; }
    // True while the procedure runs; the manager then leaves the object's deletion to the event loop.
    bool InProcedure() const { return m_nProcedureCalls > 0; }

    uintptr_t Owner() const { return m_owner; }
    const QString& Title() const { return m_strTitle; }
    zaqConfProc Procedure() const { return m_procedure; }
    CWndConfChat* ChatPage() const { return m_bHasChat ? m_pChat.get() : nullptr; }
    CWndConfLog* StatusPage() const { return m_bHasStatus ? m_pStatus.get() : nullptr; }

    CTabCtrl m_tabs;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnOK() override;
    void OnCancel() override;

private:
    template <typename Page> bool AddPage(std::unique_ptr<Page>& page, const QString& caption);
    void ShowPage(int index);
    void OnTabChange();
    // Calls the procedure, catching what it throws; nothing when the conference has none or it threw.
    std::optional<intptr_t> CallProcedure(int32_t event, void* data);
    void ReportClose(int result);

    uintptr_t m_owner = 0;
    QString m_strTitle;
    std::u16string m_title16; // the title as handed to the procedure
    zaqConfProc m_procedure = nullptr;
    uint32_t m_flags = 0;
    bool m_bHasChat = false;
    bool m_bHasStatus = false;
    std::unique_ptr<CWndConfLog> m_pStatus;
    std::unique_ptr<CWndConfChat> m_pChat;
    int m_nCurrentPage = -1;
    int m_nProcedureCalls = 0;
    bool m_bDestroyed = false;
};
