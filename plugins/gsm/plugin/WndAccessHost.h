#pragma once

#include "UIWin7Window.h"

#include <vector>

class CButton;
class CWndSmsDownload;
struct VLCSelectionNotice;

// "Komunikacja z telefonem GSM" (2002): the window of phone functions, a page per function in its navigation list
// ("SMS/Download", the page CWndSmsDownload). The object outlives its window: closing destroys the window and its
// pages, and the next opening makes them anew. User-interface thread only.
class CWndAccessHost : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 2002;

    CWndAccessHost();
    ~CWndAccessHost() override;

    // Makes the window when it has none, then shows it.
    void Open();
    // The pages, in the order of the navigation list.
    const std::vector<CWnd*>& Pages() const { return m_pages; }
    CWnd* ShownPage() const { return m_pPage; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    void WidenToShow(const CWndSmsDownload& page);
    void AddPage(CWnd* page, const QString& key, const QString& caption, const QString& description);
    void OnSelectionChanged(const VLCSelectionNotice& notice);
    void PlaceCloseButton(int cy);

    std::vector<CWnd*> m_pages;
};
