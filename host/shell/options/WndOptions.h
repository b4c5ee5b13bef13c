#pragma once

#include "UIWin7Window.h"

#include "Rect.h"
#include "sys/Module.h"
#include "zaq/zaqOptions.h"

#include <QString>

#include <memory>
#include <vector>

class CxImage;
class QProgressBar;

// The options window (dialog 133, "Opcje...", modeless): every settings page of the host and of the plug-ins,
// groups and pages as a two-level tree in the navigation list, the chosen page right of it. Pages are entries
// registered through the record plug-ins pass to "ZAQ/AddOptionsPage" and are driven only through their page
// procedure (CallPage). The object, with its entries, lives until shutdown; the window comes and goes.
// User-interface thread only.
class CWndOptions : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 133;
    static constexpr UINT IDC_APPLY = 1012;
    static constexpr UINT IDC_PROGRESS = 1030;

    // The host's copy of a registration.
    struct Entry
    {
        HMODULE owner = nullptr; // null for the host's own pages
        QString id;
        QString parent; // "ZAQ/Group/Plugz" when the record gave none
        QString caption;
        QString iconId;
        int32_t flags = 0;
        int32_t value = 0;
        std::shared_ptr<CxImage> image; // null when the record gave no usable icon
        zaqOptionsPageProc proc = nullptr;
        uintptr_t userData = 0;
    };

    CWndOptions();
    ~CWndOptions() override;

    void AddPage(const zaqOptionsPage& record, HMODULE owner);
    // Removes the pages `module` registered and those whose procedure lies in its code; a page that is shown is
    // first destroyed (action 5).
    void RemoveModulePages(HMODULE module);
    // Calls the procedure of the first entry with the id; 0 when there is none or it has no procedure. A procedure
    // that throws answers 0, or 1 for action 3 so that the saving stops.
    int CallPage(const QString& id, int action);
    // Hands the contact list its look and fires "ZAQ/OnSettingsSaved".
    void ApplyAll();

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    CVistaListControl& GetNavigation() { return m_wndNavigation; }
    PageArea GetPageArea() const { return m_rcPage; }
    QString GetHeadingTitle() const { return m_strTitle; }
    QString GetHeadingDescription() const { return m_strDescription; }
    const CxImage* GetHeadingIcon() const { return m_pIcon; }
    QProgressBar* GetProgress() const;

    // "Zastosuj": every page saves (action 4), then ApplyAll; the window stays.
    void OnApply();

    // The window's stored rectangle moved, with its size, into the monitor it overlaps most (the first, primary, when
    // it overlaps none).
    static CRect PlacementRect(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<CRect>& monitors);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dataExchange) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void RebuildList();
    void OnSelectionChanged(const VLCSelectionNotice& notice);
    void PlaceButtons(int cx, int cy);
    void PlaceFromSettings();
    void SavePlacement();
    void SetProgress(size_t done, size_t count);
    void UpdateHeading(const zaqOptionsPageEvent& event);

    std::vector<Entry> m_entries;
    QString m_strSelected;
};

// The host's procedure of its own pages: userData holds the page window, made on the first show.
int32_t HostOptionsPageProc(zaqOptionsPageEvent* event, intptr_t reserved);

// "ZAQ/AddOptionsPage": wParam the caller's module, lParam a zaqOptionsPage; 0 when either is null, else 1.
void RegisterAddOptionsPageService(CWndOptions& options);
