#pragma once

#include "Dialog.h"
#include "GlobalHotKey.h"
#include "HotKeyManager.h"
#include "MenuManager.h"
#include "Rect.h"
#include "TrayManager.h"
#include "TrayTooltip.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWndOptions;

// The main window (dialog 102): the menu bar "ZAQ/Menu/Main", the keys bound to the host's items, the command routing
// to the menu registry with the pending selection, power notices, and the position kept in the settings.
// User-interface thread only.
class CZAQDlg : public CDialog
{
public:
    static constexpr UINT IDD = 102;

    CZAQDlg();
    ~CZAQDlg() override;

    BOOL OnInitDialog() override;
    // Stores the position unless the window is minimised, removes the tray icon and releases the system-wide key.
    void SaveState();

    CTrayManager* TrayManager() const { return m_pTrayManager.get(); }
    CTrayTooltip* TrayTooltip() const { return m_pTrayTooltip.get(); }

    // Hidden: shown and brought to the front; visible: hidden.
    void ToggleVisible();
    void SetPendingSelection(MenuSelection selection) { m_pendingSelection = std::move(selection); }
    const MenuSelection& PendingSelection() const { return m_pendingSelection; }

    // The options window, made by the start-up and deleted at shutdown; null until then.
    CWndOptions* m_pWndOptions = nullptr;

    // The stored rectangle moved, with its size, into the nearest of the monitors.
    static CRect PlacementRect(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<CRect>& monitors);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void changeEvent(QEvent* event) override;

private:
    static int KeyProc(CHotKeyManager::HotKey* hotKey, UINT message);
    void BindKeys();
    void PlaceFromSettings();
    void ApplyWindowKind();
    LRESULT OnMenuCommand(WPARAM position, LPARAM menu);
    LRESULT OnPowerBroadcast(WPARAM event);

    void RegisterRecallKey();
    void AddTrayIcon();

    // The atom naming the system-wide key Win+W that brings the window back; 0 for none.
    ATOM m_nHotKeyAtom = 0;
    int32_t m_nStatusBeforeSuspend = 7;
    MenuSelection m_pendingSelection;
    std::unique_ptr<CTrayManager> m_pTrayManager;
    std::unique_ptr<CTrayTooltip> m_pTrayTooltip;
};

extern CZAQDlg* g_pMainWnd;
