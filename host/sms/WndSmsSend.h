#pragma once

#include "Dialog.h"

class CWndSmsPage1;
class CTabCtrl;

// "Wyślij SMS" (178, modeless, owned by the desktop): one tab, "Wiadomość", holding the send page. Closing it while
// a send runs ends the send's retries and only hides it; it is destroyed, and its page freed, once the send has ended.
class CWndSmsSend : public CDialog
{
public:
    static constexpr UINT IDD = 178;
    static constexpr UINT IDC_TABS = 1011;

    CWndSmsSend();
    ~CWndSmsSend() override;

    // Creates the window with its page; the page is there from then until the window is destroyed.
    BOOL Create();
    CWndSmsPage1* Page() const { return m_pPage; }
    CTabCtrl* Tabs() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void PlacePage();
    void DestroyWhenIdle();

    CWndSmsPage1* m_pPage = nullptr;
    bool m_bClosing = false;
};
